#include "Engine/USB_DFU/FirmwareImage.h"

#include <algorithm>
#include <cstddef>
#include <exception>

QL::RCPtr<LFirmwareImage> LFirmwareImage::Create()
{
    return QL::RCPtr<LFirmwareImage>(new LFirmwareImage());
}

QLRESULT LFirmwareImage::Open(const QL::WString& path)
{
    m_file.Close();
    m_bytes.clear();
    m_fileLength = 0;
    m_dataLength = 0;
    m_blockSize = 0;
    m_blockCount = 0;
    try {
        if (path.IsEmpty() || QL::Failed(m_file.Open(path, QL::WString(), QL::File::flagRead)))
            return E_FAIL;
        // A file too long to measure (beyond 2 GB here) is refused whole
        // rather than downloaded in part.
        m_fileLength = static_cast<uint32_t>(m_file.GetLength());
    } catch (const std::exception&) {
        m_file.Close();
        m_fileLength = 0;
        return E_FAIL;
    }
    return S_OK;
}

QLRESULT LFirmwareImage::SetBlockSize(uint16_t blockSize)
{
    if (m_fileLength == 0)
        return kNotSized;
    if (blockSize == 0)
        return kBadRequest;
    const uint32_t count = m_fileLength / blockSize + (m_fileLength % blockSize != 0 ? 1 : 0);
    // The block numbers are 16 bits: a longer image would wrap and be
    // downloaded only in part.
    if (count > kMaxBlockCount)
        return E_FAIL;
    if (m_bytes.size() != m_fileLength && !ReadWholeFile())
        return kShortRead;
    m_dataLength = m_fileLength;
    m_blockSize = blockSize;
    m_blockCount = static_cast<uint16_t>(count);
    return S_OK;
}

bool LFirmwareImage::ReadWholeFile()
{
    std::vector<uint8_t> bytes(m_fileLength);
    uint32_t have = 0;
    try {
        // A read may give less than asked; the end of the file gives 0.
        for (int32_t got = 1; have < m_fileLength && got > 0; have += static_cast<uint32_t>(got))
            got = m_file.Read(bytes.data() + have, static_cast<int32_t>(m_fileLength - have),
                              have == 0 ? 0 : -1);
    } catch (const std::exception&) {
        have = 0;
    }
    m_file.Close();
    if (have != m_fileLength)
        return false;
    m_bytes = std::move(bytes);
    return true;
}

QLRESULT LFirmwareImage::ReadBlock(uint16_t block, uint32_t bufferSize, uint32_t needed, uint8_t* to,
                                   uint16_t& count) const
{
    if (m_dataLength == 0 || m_blockSize == 0 || m_blockCount == 0)
        return kNotSized;
    if (block >= m_blockCount || to == nullptr || bufferSize < needed)
        return kBadRequest;
    uint32_t bytes = m_blockSize;
    if (block == m_blockCount - 1 && m_dataLength % m_blockSize != 0)
        bytes = m_dataLength % m_blockSize;
    const auto from = m_bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<uint32_t>(block) * m_blockSize);
    std::copy(from, from + bytes, to);
    count = static_cast<uint16_t>(bytes);
    return S_OK;
}

QLRESULT LFirmwareImage::GetBlock(uint16_t block, uint16_t bufferSize, uint8_t* buffer, uint16_t& count)
{
    return ReadBlock(block, bufferSize, m_blockSize, buffer, count);
}

QLRESULT LFirmwareImage::GetBlockWithHeader(uint16_t block, uint16_t bufferSize, uint16_t* buffer)
{
    auto* bytes = reinterpret_cast<uint8_t*>(buffer);
    uint16_t count = 0;
    const QLRESULT result = ReadBlock(block, bufferSize, static_cast<uint32_t>(m_blockSize) + kHeaderSize,
                                      bytes != nullptr ? bytes + kHeaderSize : nullptr, count);
    if (result != S_OK)
        return result;
    bytes[0] = static_cast<uint8_t>(block);
    bytes[1] = static_cast<uint8_t>(block >> 8);
    bytes[2] = static_cast<uint8_t>(count);
    bytes[3] = static_cast<uint8_t>(count >> 8);
    return S_OK;
}
