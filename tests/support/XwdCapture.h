#pragma once
// Reads a window's pixels back from the X server, as a user would see them,
// by running the standard `xwd` dump tool and decoding its output.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qltest {

struct XwdImage
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB, row by row

    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// The window's image, or an empty image with `error` set.
inline XwdImage CaptureWindow(uint64_t windowId, std::string* error)
{
    XwdImage image;
    const std::string command = "xwd -silent -id " + std::to_string(windowId);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *error = "cannot run xwd";
        return image;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    pclose(pipe);
    auto card = [&](size_t index) -> uint32_t {
        const size_t at = index * 4;
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
    };
    if (bytes.size() < 100) {
        *error = "xwd gave no image";
        return image;
    }
    const uint32_t headerSize = card(0), format = card(2), width = card(4), height = card(5), byteOrder = card(7),
                   bitsPerPixel = card(11), bytesPerLine = card(12), redMask = card(14), greenMask = card(15),
                   blueMask = card(16), colours = card(19);
    if (format != 2 || bitsPerPixel != 32 || width == 0 || height == 0) {
        *error = "unexpected xwd image format";
        return image;
    }
    const size_t data = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
    if (bytes.size() < data + static_cast<size_t>(bytesPerLine) * height) {
        *error = "short xwd image";
        return image;
    }
    auto channel = [](uint32_t pixel, uint32_t mask) {
        if (mask == 0)
            return 0u;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        return (pixel & mask) >> shift;
    };
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &bytes[data + static_cast<size_t>(y) * bytesPerLine + x * 4];
            const uint32_t pixel = byteOrder == 0 ? (p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24))
                                                  : ((uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
            image.rgb[static_cast<size_t>(y) * width + x] =
                (channel(pixel, redMask) << 16) | (channel(pixel, greenMask) << 8) | channel(pixel, blueMask);
        }
    return image;
}

} // namespace qltest
