// The raw image: block counts and sizes, the order of its errors, the bytes
// held once it is sized, and the images too long to be numbered in 16 bits.
#include "Engine/USB_DFU/FirmwareImage.h"
#include "FifoGuard.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

QL::WString Wide(const std::string& path)
{
    return QL::WString(path.c_str());
}

TEST(FirmwareImage, BlocksAndTheirSizes)
{
    struct Case
    {
        size_t fileSize;
        uint16_t blockCount;
        uint16_t lastBlockBytes;
    };
    const Case cases[] = {{130, 3, 2}, {128, 2, 64}, {1, 1, 1}, {64, 1, 64}, {4194240, 65535, 64}};
    qltest::TempFolder folder;
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Pattern(c.fileSize);
        const auto image = LFirmwareImage::Create();
        ASSERT_EQ(image->Open(Wide(folder.Write("image.bin", bytes))), S_OK);
        ASSERT_EQ(image->SetBlockSize(64), S_OK);
        EXPECT_EQ(image->GetBlockCount(), c.blockCount) << c.fileSize;
        EXPECT_EQ(image->GetDataLength(), c.fileSize);
        uint8_t buffer[64];
        uint16_t count = 0;
        const uint16_t last = static_cast<uint16_t>(c.blockCount - 1);
        ASSERT_EQ(image->GetBlock(last, sizeof buffer, buffer, count), S_OK);
        EXPECT_EQ(count, c.lastBlockBytes) << c.fileSize;
        EXPECT_TRUE(std::equal(buffer, buffer + count, bytes.begin() + static_cast<long>(last) * 64)) << c.fileSize;
    }
}

TEST(FirmwareImage, BlockWithHeader)
{
    qltest::TempFolder folder;
    const std::vector<uint8_t> bytes = Pattern(130);
    const auto image = LFirmwareImage::Create();
    ASSERT_EQ(image->Open(Wide(folder.Write("image.bin", bytes))), S_OK);
    ASSERT_EQ(image->SetBlockSize(64), S_OK);
    uint16_t words[34];
    EXPECT_EQ(image->GetBlockWithHeader(2, 64, words), LFirmwareImage::kBadRequest);  // needs 68
    ASSERT_EQ(image->GetBlockWithHeader(2, 68, words), S_OK);
    const auto* raw = reinterpret_cast<const uint8_t*>(words);
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + 6), (std::vector<uint8_t>{2, 0, 2, 0, bytes[128], bytes[129]}));
}

TEST(FirmwareImage, ErrorsInTheirOrder)
{
    qltest::TempFolder folder;
    const std::string path = folder.Write("image.bin", Pattern(130));
    uint8_t buffer[64];
    uint16_t count = 0;

    const auto unsized = LFirmwareImage::Create();
    EXPECT_EQ(unsized->SetBlockSize(64), LFirmwareImage::kNotSized);  // nothing open
    EXPECT_EQ(unsized->GetBlock(0, 64, buffer, count), LFirmwareImage::kNotSized);
    ASSERT_EQ(unsized->Open(Wide(path)), S_OK);
    EXPECT_EQ(unsized->GetBlock(0, 64, buffer, count), LFirmwareImage::kNotSized);  // before SetBlockSize
    EXPECT_EQ(unsized->SetBlockSize(0), LFirmwareImage::kBadRequest);

    const auto image = LFirmwareImage::Create();
    ASSERT_EQ(image->Open(Wide(path)), S_OK);
    ASSERT_EQ(image->SetBlockSize(64), S_OK);
    EXPECT_EQ(image->GetBlock(3, 64, buffer, count), LFirmwareImage::kBadRequest);
    EXPECT_EQ(image->GetBlock(0, 63, buffer, count), LFirmwareImage::kBadRequest);
    EXPECT_EQ(image->GetBlock(0, 64, nullptr, count), LFirmwareImage::kBadRequest);

    // Sized, the image holds its bytes: the file shrinking under it changes
    // no block.
    std::filesystem::resize_file(path, 100);
    ASSERT_EQ(image->GetBlock(1, 64, buffer, count), S_OK);
    EXPECT_EQ(count, 64);
    const std::vector<uint8_t> bytes = Pattern(130);
    EXPECT_TRUE(std::equal(buffer, buffer + 64, bytes.begin() + 64));
    // Cut short between opening and sizing: it cannot be sized.
    const auto cut = LFirmwareImage::Create();
    ASSERT_EQ(cut->Open(Wide(folder.Write("cut.bin", Pattern(130)))), S_OK);
    std::filesystem::resize_file(folder / "cut.bin", 100);
    EXPECT_EQ(cut->SetBlockSize(64), LFirmwareImage::kShortRead);
    EXPECT_EQ(cut->GetBlock(0, 64, buffer, count), LFirmwareImage::kNotSized);

    EXPECT_EQ(LFirmwareImage::Create()->Open(Wide(folder / "missing.bin")), E_FAIL);
    const auto empty = LFirmwareImage::Create();
    ASSERT_EQ(empty->Open(Wide(folder.Write("empty.bin", {}))), S_OK);
    EXPECT_EQ(empty->SetBlockSize(64), LFirmwareImage::kNotSized);
}

TEST(FirmwareImage, APipeIsRefusedWithoutWaitingForAWriter)
{
    qltest::TempFolder folder;
    const std::string pipe = folder / "image.bin";
    ASSERT_TRUE(qltest::MakeFifo(pipe));
    const auto image = LFirmwareImage::Create();
    const auto result = qltest::ReadUnlessBlocked(pipe, [&] { return image->Open(Wide(pipe)); });
    ASSERT_TRUE(result.has_value()) << "opening the image waited for a writer";
    EXPECT_EQ(*result, E_FAIL);
    EXPECT_EQ(image->SetBlockSize(64), LFirmwareImage::kNotSized);
}

TEST(FirmwareImage, AnImageOfMoreThan65535BlocksCannotBeSized)
{
    qltest::TempFolder folder;
    const std::string path = folder / "big.bin";
    for (const uint64_t size : {4194241ull, 4194304ull, 4194304ull * 3 + 5}) {
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary).put('x');
        std::filesystem::resize_file(path, size);
        const auto image = LFirmwareImage::Create();
        ASSERT_EQ(image->Open(Wide(path)), S_OK);
        EXPECT_EQ(image->SetBlockSize(64), E_FAIL) << size;
        EXPECT_EQ(image->GetBlockCount(), 0) << size;
        uint8_t buffer[64];
        uint16_t count = 0;
        EXPECT_EQ(image->GetBlock(0, 64, buffer, count), LFirmwareImage::kNotSized) << size;
    }
    // Larger blocks make the same file fit.
    const auto image = LFirmwareImage::Create();
    ASSERT_EQ(image->Open(Wide(path)), S_OK);
    EXPECT_EQ(image->SetBlockSize(1024), S_OK);
}

} // namespace
