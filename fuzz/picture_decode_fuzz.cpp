// Skin pictures and any file a skin names are outside input. The first byte
// picks a signature to put in front, so that most inputs reach a decoder.
#include "platform/image/Image.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    std::vector<uint8_t> bytes;
    switch (data[0] % 3) {
    case 0: bytes.assign(kPng, kPng + sizeof kPng); break;
    case 1: bytes.assign(kJpeg, kJpeg + sizeof kJpeg); break;
    default: break;
    }
    bytes.insert(bytes.end(), data + 1, data + size);

    using platform::image::Image;
    platform::image::Status status = platform::image::Status::Ok;
    const std::unique_ptr<Image> image = Image::Decode(bytes.data(), bytes.size(), status);
    if (!image)
        return 0;
    // Every pixel must be readable, and a copy reaching past the edges must
    // stay inside the store.
    uint32_t sum = 0;
    for (int32_t y = 0; y < image->GetHeight(); ++y)
        for (int32_t x = 0; x < image->GetWidth(); ++x)
            sum += *image->GetPixelAddress(x, y);
    const std::unique_ptr<Image> part = image->CloneArea(-1, image->GetHeight() / 2, 3, image->GetHeight(), status);
    return part && sum == 1 ? 0 : 0;
}
