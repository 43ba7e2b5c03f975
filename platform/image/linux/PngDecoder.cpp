#include "platform/image/linux/Decoders.h"

#include <png.h>

#include <cstring>

namespace platform::image::detail {

bool IsPng(const unsigned char* data, size_t size)
{
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

std::unique_ptr<Image> DecodePng(const unsigned char* data, size_t size, Status& status)
{
    // libpng's simplified reader: it handles every colour type, bit depth,
    // palette, transparency chunk and interlacing, and reports errors through
    // its own jump buffer, never across our frames.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        status = Status::GenericError;
        return nullptr;
    }
    // Deflate packs at most 1032 bytes into one, and a byte of a one-bit image
    // holds 8 pixels: a header promising more pixels than the data could hold
    // is damaged, and is refused before its store is allocated.
    const uint64_t mostPixels = uint64_t(size) * 8 * 1040 + 4096;
    if (!SizeAllowed(png.width, png.height) || uint64_t(png.width) * png.height > mostPixels) {
        png_image_free(&png);
        status = uint64_t(png.width) * png.height > mostPixels ? Status::GenericError : Status::OutOfMemory;
        return nullptr;
    }
    // 8-bit BGRA is straight alpha in sRGB; as a little-endian 32-bit value
    // each pixel is 0xAARRGGBB.
    png.format = PNG_FORMAT_BGRA;
    std::unique_ptr<Image> image = MakeImage(int32_t(png.width), int32_t(png.height), status);
    if (!image) {
        png_image_free(&png);
        return nullptr;
    }
    if (!png_image_finish_read(&png, nullptr, image->GetPixels(), 0, nullptr)) {
        png_image_free(&png);
        status = Status::GenericError;
        return nullptr;
    }
    png_image_free(&png);
    status = Status::Ok;
    return image;
}

} // namespace platform::image::detail
