#pragma once
// A raw firmware image: the file's bytes, downloaded unchanged in blocks of a
// fixed size. Sizing the image reads the whole file once and closes it; the
// blocks come from those bytes, so a file changed or cut short during the
// download cannot mix two images or end it half way. The block count is 16
// bits wide: an image of more than 65,535 blocks cannot be sized (and is
// never read), so it can never be downloaded in part.
#include <ql/QLFile.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>
#include <vector>

class LFirmwareImage : public virtual QL::LRefCountedObject
{
public:
    // Errors of the block operations.
    static constexpr QLRESULT kNotSized = -50;    // no length, block size or count
    static constexpr QLRESULT kBadRequest = -80;  // block past the end, buffer missing or too small
    static constexpr QLRESULT kShortRead = -10;   // the file gave less than its length when it was read
    static constexpr uint32_t kHeaderSize = 4;
    static constexpr uint32_t kMaxBlockCount = 0xFFFF;

    static QL::RCPtr<LFirmwareImage> Create();

    // 0, or E_FAIL when the file cannot be opened or its length read.
    QLRESULT Open(const QL::WString& path);
    // 0, with the file's bytes read and the file closed; kNotSized without
    // a file (or an empty one); E_FAIL for an image of more than 65,535
    // blocks of this size; kBadRequest for size 0; kShortRead when the file
    // gives less than its length (it was cut short since Open).
    QLRESULT SetBlockSize(uint16_t blockSize);

    // Word 0 the block number, word 1 the byte count (little-endian), then
    // the bytes; needs the block size + 4 bytes.
    virtual QLRESULT GetBlockWithHeader(uint16_t block, uint16_t bufferSize, uint16_t* buffer);
    // The block's bytes into `buffer` and their count.
    virtual QLRESULT GetBlock(uint16_t block, uint16_t bufferSize, uint8_t* buffer, uint16_t& count);

    uint32_t GetFileLength() const { return m_fileLength; }
    uint32_t GetDataLength() const { return m_dataLength; }
    uint16_t GetBlockSize() const { return m_blockSize; }
    uint16_t GetBlockCount() const { return m_blockCount; }

protected:
    LFirmwareImage() = default;
    ~LFirmwareImage() override = default;

private:
    // The checks shared by both block operations, then the copy into `to`.
    QLRESULT ReadBlock(uint16_t block, uint32_t bufferSize, uint32_t needed, uint8_t* to, uint16_t& count) const;
    // The whole file into m_bytes, then the file closed; false when it gave
    // less than its length.
    bool ReadWholeFile();

    QL::File m_file;
    std::vector<uint8_t> m_bytes;
    uint32_t m_fileLength = 0;
    uint32_t m_dataLength = 0;
    uint16_t m_blockSize = 0;
    uint16_t m_blockCount = 0;
};
