#include "platform/image/Image.h"

#include "CmykJpeg.h"
#include "FifoGuard.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using platform::image::Image;
using platform::image::PngLayout;
using platform::image::Status;

// A small picture whose pixels differ in every channel, alpha included.
std::unique_ptr<Image> Pattern(int32_t width, int32_t height)
{
    Status status;
    std::unique_ptr<Image> image = Image::Create(width, height, 0, status);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            *image->GetPixelAddress(x, y) = (uint32_t(x * 37 + y * 11) & 0xFF) << 24 | uint32_t(x * 40 & 0xFF) << 16 |
                                            uint32_t(y * 50 & 0xFF) << 8 | uint32_t((x + y) * 9 & 0xFF);
    return image;
}

uint32_t Expected(uint32_t p, PngLayout layout)
{
    const uint32_t g = (p >> 8) & 0xFF;
    switch (layout) {
    case PngLayout::Argb: return p;
    case PngLayout::Rgb: return p | 0xFF000000u;
    case PngLayout::Grey: return 0xFF000000u | g << 16 | g << 8 | g;
    case PngLayout::GreyAlpha: return (p & 0xFF000000u) | g << 16 | g << 8 | g;
    }
    return 0;
}

TEST(ImageDecode, PngLayoutsDecodeToStraightArgb)
{
    const std::unique_ptr<Image> source = Pattern(7, 5);
    for (PngLayout layout : {PngLayout::Argb, PngLayout::Rgb, PngLayout::Grey, PngLayout::GreyAlpha}) {
        SCOPED_TRACE(static_cast<int>(layout));
        std::vector<unsigned char> png;
        ASSERT_TRUE(EncodePng(*source, png, layout));
        Status status = Status::GenericError;
        const std::unique_ptr<Image> decoded = Image::Decode(png.data(), png.size(), status);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(status, Status::Ok);
        ASSERT_EQ(decoded->GetWidth(), 7);
        ASSERT_EQ(decoded->GetHeight(), 5);
        EXPECT_EQ(decoded->GetStride(), 28);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x)
                ASSERT_EQ(*decoded->GetPixelAddress(x, y), Expected(*source->GetPixelAddress(x, y), layout))
                    << x << "," << y;
    }
}

TEST(ImageDecode, HalfTransparentPixelsKeepTheirColour)
{
    // Premultiplying would turn 0x40FF8000 into 0x40402000.
    Status status;
    std::unique_ptr<Image> source = Image::Create(2, 2, 0x40FF8000u, status);
    std::vector<unsigned char> png;
    ASSERT_TRUE(EncodePng(*source, png));
    const std::unique_ptr<Image> decoded = Image::Decode(png.data(), png.size(), status);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(*decoded->GetPixelAddress(1, 1), 0x40FF8000u);
}

TEST(ImageDecode, JpegDecodesOpaqueWithinItsLoss)
{
    // The insides of flat 16 x 16 areas (the colour planes are halved)
    // survive JPEG almost unchanged; the transparent corner comes back opaque.
    Status status;
    std::unique_ptr<Image> source = Image::Create(32, 32, 0, status);
    const uint32_t colours[4] = {0xFFC83214u, 0xFF1E90FFu, 0xFF808080u, 0xFF10F010u};
    const auto colourAt = [&](int32_t x, int32_t y) { return colours[(y / 16) * 2 + x / 16]; };
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            *source->GetPixelAddress(x, y) = colourAt(x, y) & (x == 0 && y == 0 ? 0x00FFFFFFu : ~0u);
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(EncodeJpeg(*source, 100, jpeg));
    const std::unique_ptr<Image> decoded = Image::Decode(jpeg.data(), jpeg.size(), status);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->GetWidth(), 32);
    ASSERT_EQ(decoded->GetHeight(), 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const uint32_t got = *decoded->GetPixelAddress(x, y), want = colourAt(x, y);
            ASSERT_EQ(got >> 24, 0xFFu) << x << "," << y;
            // Colour is smoothed across the borders of the areas.
            if (x % 16 < 2 || x % 16 > 13 || y % 16 < 2 || y % 16 > 13)
                continue;
            for (int shift = 0; shift < 24; shift += 8)
                ASSERT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 4) << x << "," << y;
        }
}

TEST(ImageDecode, GreyJpegDecodesToEqualChannels)
{
    Status status;
    std::unique_ptr<Image> source = Image::Create(16, 16, 0xFF5A5A5Au, status);
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(EncodeJpeg(*source, 100, jpeg, true));
    const std::unique_ptr<Image> decoded = Image::Decode(jpeg.data(), jpeg.size(), status);
    ASSERT_NE(decoded, nullptr);
    const uint32_t p = *decoded->GetPixelAddress(8, 8);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ(p >> 16 & 0xFF, p & 0xFF);
    EXPECT_EQ(p >> 8 & 0xFF, p & 0xFF);
    EXPECT_NEAR(int(p & 0xFF), 0x5A, 2);
}

bool HasAdobeMarker(const std::vector<unsigned char>& jpeg)
{
    static const unsigned char kAdobe[] = {0xFF, 0xEE};
    for (size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == kAdobe[0] && jpeg[i + 1] == kAdobe[1] && std::string(jpeg.begin() + long(i) + 4, jpeg.begin() + long(i) + 9) == "Adobe")
            return true;
    return false;
}

const char* StoreName(qltest::InkStore store)
{
    switch (store) {
    case qltest::InkStore::Plain: return "plain CMYK";
    case qltest::InkStore::Adobe: return "Adobe CMYK";
    case qltest::InkStore::AdobeYcck: return "Adobe YCCK";
    }
    return "?";
}

constexpr qltest::InkStore kInkStores[] = {qltest::InkStore::Plain, qltest::InkStore::Adobe, qltest::InkStore::AdobeYcck};

TEST(ImageDecode, FourInkJpegsDecodeToTheColoursOfTheirInks)
{
    // One flat 16 x 16 tile per colour, side by side; only the insides of the
    // tiles are compared, as colour is smoothed across their borders.
    struct Case {
        const char* what;
        qltest::Inks inks;
        uint32_t argb;
    };
    const Case cases[] = {
        {"white (no ink)", {0, 0, 0, 0}, 0xFFFFFFFFu},
        {"cyan", {255, 0, 0, 0}, 0xFF00FFFFu},
        {"magenta", {0, 255, 0, 0}, 0xFFFF00FFu},
        {"yellow", {0, 0, 255, 0}, 0xFFFFFF00u},
        {"black", {0, 0, 0, 255}, 0xFF000000u},
        {"half black", {0, 0, 0, 128}, 0xFF7F7F7Fu},
        {"cyan and magenta", {255, 255, 0, 0}, 0xFF0000FFu},
        // 215 * 195 / 255, 95 * 195 / 255, 35 * 195 / 255
        {"mixed", {40, 160, 220, 60}, 0xFFA4491Bu},
    };
    constexpr int kTile = 16, kCount = int(std::size(cases));
    std::vector<qltest::Inks> inks(size_t(kTile * kCount) * kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile * kCount; ++x)
            inks[size_t(y) * kTile * kCount + size_t(x)] = cases[x / kTile].inks;

    for (qltest::InkStore store : kInkStores) {
        SCOPED_TRACE(StoreName(store));
        const std::vector<unsigned char> jpeg = qltest::WriteCmykJpeg(kTile * kCount, kTile, inks, store);
        ASSERT_FALSE(jpeg.empty());
        ASSERT_EQ(HasAdobeMarker(jpeg), store != qltest::InkStore::Plain);
        Status status = Status::GenericError;
        const std::unique_ptr<Image> decoded = Image::Decode(jpeg.data(), jpeg.size(), status);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(status, Status::Ok);
        ASSERT_EQ(decoded->GetWidth(), kTile * kCount);
        ASSERT_EQ(decoded->GetHeight(), kTile);
        for (int i = 0; i < kCount; ++i)
            for (int y = 2; y < kTile - 2; ++y)
                for (int x = i * kTile + 2; x < (i + 1) * kTile - 2; ++x) {
                    const uint32_t got = *decoded->GetPixelAddress(x, y);
                    ASSERT_EQ(got >> 24, 0xFFu) << cases[i].what << " at " << x << "," << y;
                    for (int shift = 0; shift < 24; shift += 8)
                        ASSERT_NEAR(int(got >> shift & 0xFF), int(cases[i].argb >> shift & 0xFF), 4)
                            << cases[i].what << " at " << x << "," << y << std::hex << ": got " << got;
                }
    }
}

TEST(ImageDecode, TruncatedFourInkJpegFailsAsATruncatedRgbOneDoes)
{
    // Busy pixels, so that half the file ends inside the picture data.
    constexpr int kSide = 48;
    const std::unique_ptr<Image> source = Pattern(kSide, kSide);
    std::vector<qltest::Inks> inks;
    for (int i = 0; i < kSide * kSide; ++i)
        inks.push_back({uint8_t(i * 7), uint8_t(i * 13 + 5), uint8_t(i / 3), uint8_t(i * 29 % 200)});
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(EncodeJpeg(*source, 100, rgb));
    rgb.resize(rgb.size() / 2);
    Status rgbStatus = Status::Ok;
    ASSERT_EQ(Image::Decode(rgb.data(), rgb.size(), rgbStatus), nullptr);
    EXPECT_EQ(rgbStatus, Status::GenericError);

    for (qltest::InkStore store : kInkStores) {
        SCOPED_TRACE(StoreName(store));
        std::vector<unsigned char> jpeg = qltest::WriteCmykJpeg(kSide, kSide, inks, store);
        ASSERT_FALSE(jpeg.empty());
        Status status = Status::GenericError;
        ASSERT_NE(Image::Decode(jpeg.data(), jpeg.size(), status), nullptr);  // whole, it loads
        for (size_t keep : {jpeg.size() / 2, jpeg.size() - 2}) {
            const std::vector<unsigned char> cut(jpeg.begin(), jpeg.begin() + long(keep));
            status = Status::Ok;
            EXPECT_EQ(Image::Decode(cut.data(), cut.size(), status), nullptr) << keep << " of " << jpeg.size();
            EXPECT_EQ(status, rgbStatus) << keep << " of " << jpeg.size();
        }
    }
}

uint32_t Crc32(const unsigned char* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// A PNG that is only a header claiming width x height, with a valid CRC.
std::vector<unsigned char> HeaderOnlyPng(uint32_t width, uint32_t height)
{
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> chunk = {'I', 'H', 'D', 'R'};
    PutBig32(chunk, width);
    PutBig32(chunk, height);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    PutBig32(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    PutBig32(out, Crc32(chunk.data(), chunk.size()));
    return out;
}

TEST(ImageDecode, DamagedOrForeignDataGivesNoImage)
{
    const std::unique_ptr<Image> source = Pattern(9, 9);
    std::vector<unsigned char> png, jpeg;
    ASSERT_TRUE(EncodePng(*source, png));
    ASSERT_TRUE(EncodeJpeg(*source, 90, jpeg));
    std::vector<unsigned char> badCrc = png;
    badCrc[png.size() - 20] ^= 0x55;  // inside the image data
    // Cut inside the scan of a larger picture, then closed with an end marker
    // as if nothing were missing.
    std::vector<unsigned char> closedEarly;
    ASSERT_TRUE(EncodeJpeg(*Pattern(64, 64), 90, closedEarly));
    closedEarly.resize(closedEarly.size() - closedEarly.size() / 4);
    closedEarly.insert(closedEarly.end(), {0xFF, 0xD9});

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"one byte", {0x89}},
        {"PNG signature only", {png.begin(), png.begin() + 8}},
        {"PNG cut in half", {png.begin(), png.begin() + static_cast<long>(png.size() / 2)}},
        {"PNG cut inside its data", {png.begin(), png.end() - 30}},
        {"PNG with a damaged data chunk", badCrc},
        {"PNG header of 0 x 0", HeaderOnlyPng(0, 0)},
        {"PNG header of a huge picture and no data", HeaderOnlyPng(60000, 60000)},
        {"PNG header of a picture too wide and no data", HeaderOnlyPng(70000, 1)},
        {"JPEG start only", {jpeg.begin(), jpeg.begin() + 3}},
        {"JPEG cut in half", {jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)}},
        {"JPEG cut short with an end marker", closedEarly},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}},
        {"BMP", {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const Case& c : cases) {
        Status status = Status::Ok;
        EXPECT_EQ(Image::Decode(c.bytes.data(), c.bytes.size(), status), nullptr) << c.what;
        EXPECT_NE(status, Status::Ok) << c.what;
    }
    Status status = Status::Ok;
    EXPECT_EQ(Image::Decode(nullptr, 10, status), nullptr);
    EXPECT_EQ(status, Status::InvalidParameter);
    EXPECT_EQ(Image::Decode("GIF89a", 6, status), nullptr);
    EXPECT_EQ(status, Status::UnknownImageFormat);
}

TEST(ImageDecode, Files)
{
    qltest::TempFolder folder;
    std::vector<unsigned char> png;
    ASSERT_TRUE(EncodePng(*Pattern(3, 4), png));
    const std::string path = folder.Write("pic.png", std::vector<uint8_t>(png.begin(), png.end()));
    Status status = Status::GenericError;
    const std::unique_ptr<Image> decoded = Image::DecodeFile(path, status);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetHeight(), 4);

    EXPECT_EQ(Image::DecodeFile(folder / "missing.png", status), nullptr);
    EXPECT_EQ(status, Status::FileNotFound);
    EXPECT_EQ(Image::DecodeFile(folder.Path(), status), nullptr);  // a folder
    EXPECT_NE(status, Status::Ok);
    folder.WriteFile("empty.png", "");
    EXPECT_EQ(Image::DecodeFile(folder / "empty.png", status), nullptr);
    EXPECT_EQ(status, Status::InvalidParameter);
}

TEST(ImageDecode, NamedPipeIsRefusedWithoutWaitingForAWriter)
{
    qltest::TempFolder folder;
    const std::string pipe = folder / "pipe.png";
    ASSERT_TRUE(qltest::MakeFifo(pipe));
    const auto result = qltest::ReadUnlessBlocked(pipe, [&] {
        Status status = Status::Ok;
        const bool decoded = Image::DecodeFile(pipe, status) != nullptr;
        return std::make_pair(decoded, status);
    });
    ASSERT_TRUE(result.has_value()) << "opening the pipe waited for a writer";
    EXPECT_FALSE(result->first);
    EXPECT_EQ(result->second, Status::Win32Error);
}

TEST(ImageStore, CreateChecksItsSizeBeforeAllocating)
{
    struct Case {
        int32_t width, height;
        Status status;
    };
    const Case cases[] = {
        {0, 10, Status::InvalidParameter},
        {10, -1, Status::InvalidParameter},
        {2147483647, 2147483647, Status::OutOfMemory},  // the product wraps in 32 bits
        {65536, 65536, Status::OutOfMemory},            // exactly 2^32: wraps to 0
        {65536, 65537, Status::OutOfMemory},            // wraps to 65536
        {3, 2, Status::Ok},
    };
    for (const Case& c : cases) {
        Status status = Status::GenericError;
        const std::unique_ptr<Image> image = Image::Create(c.width, c.height, 0xFF123456u, status);
        EXPECT_EQ(status, c.status) << c.width << " x " << c.height;
        EXPECT_EQ(image != nullptr, c.status == Status::Ok);
        if (image) {
            EXPECT_EQ(*image->GetPixelAddress(c.width - 1, c.height - 1), 0xFF123456u);
            EXPECT_EQ(image->GetPixelAddress(c.width, 0), nullptr);
            EXPECT_EQ(image->GetPixelAddress(0, -1), nullptr);
        }
    }
}

TEST(ImageStore, CloneAreaCopiesTheInsideAndLeavesTheRestTransparent)
{
    const std::unique_ptr<Image> source = Pattern(6, 4);
    Status status;
    const std::unique_ptr<Image> copy = source->CloneArea(-2, 1, 5, 5, status);
    ASSERT_NE(copy, nullptr);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const int32_t sx = x - 2, sy = y + 1;
            const uint32_t want = (sx >= 0 && sy < 4) ? *source->GetPixelAddress(sx, sy) : 0u;
            ASSERT_EQ(*copy->GetPixelAddress(x, y), want) << x << "," << y;
        }
    const std::unique_ptr<Image> far = source->CloneArea(2147483000, -2147483000, 3, 3, status);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(*far->GetPixelAddress(1, 1), 0u);
}

} // namespace
