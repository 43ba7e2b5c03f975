#include "platform/image/Image.h"

#include <png.h>

#include <cstring>

namespace platform::image {

bool EncodePng(const Image& image, std::vector<unsigned char>& out, PngLayout layout)
{
    out.clear();
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.GetWidth());
    png.height = static_cast<png_uint_32>(image.GetHeight());
    png.format = PNG_FORMAT_BGRA;

    // The writer takes its input in the layout it writes: convert first.
    std::vector<unsigned char> converted;
    const void* pixels = image.GetPixels();
    const size_t count = size_t(image.GetWidth()) * size_t(image.GetHeight());
    if (layout != PngLayout::Argb) {
        const uint32_t* from = image.GetPixels();
        const int channels = layout == PngLayout::Rgb ? 3 : layout == PngLayout::Grey ? 1 : 2;
        converted.resize(count * size_t(channels));
        unsigned char* to = converted.data();
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = from[i];
            const auto a = static_cast<unsigned char>(p >> 24), r = static_cast<unsigned char>(p >> 16),
                       g = static_cast<unsigned char>(p >> 8), b = static_cast<unsigned char>(p);
            if (layout == PngLayout::Rgb) {
                *to++ = b, *to++ = g, *to++ = r;
            } else {
                *to++ = g;
                if (layout == PngLayout::GreyAlpha)
                    *to++ = a;
            }
        }
        png.format = layout == PngLayout::Rgb ? PNG_FORMAT_BGR
                     : layout == PngLayout::Grey ? PNG_FORMAT_GRAY
                                                 : PNG_FORMAT_GA;
        pixels = converted.data();
    }
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels, 0, nullptr) || size == 0)
        return false;
    out.resize(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels, 0, nullptr)) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

} // namespace platform::image
