#include "platform/image/Image.h"

#include <algorithm>
#include <new>

namespace platform::image {

std::unique_ptr<Image> MakeImage(int32_t width, int32_t height, Status& status)
{
    if (width < 1 || height < 1) {
        status = Status::InvalidParameter;
        return nullptr;
    }
    // In 64 bits: the product of two 32-bit sizes must not wrap into a
    // small allocation.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (pixels > Image::MaxPixels) {
        status = Status::OutOfMemory;
        return nullptr;
    }
    std::unique_ptr<uint32_t[]> store(new (std::nothrow) uint32_t[pixels]);
    if (!store) {
        status = Status::OutOfMemory;
        return nullptr;
    }
    status = Status::Ok;
    return std::unique_ptr<Image>(new Image(width, height, std::move(store)));
}

Image::Image(int32_t width, int32_t height, std::unique_ptr<uint32_t[]> pixels)
    : m_width(width), m_height(height), m_pixels(std::move(pixels))
{
}

std::unique_ptr<Image> Image::Create(int32_t width, int32_t height, uint32_t fill, Status& status)
{
    std::unique_ptr<Image> image = MakeImage(width, height, status);
    if (image)
        std::fill_n(image->m_pixels.get(), size_t(width) * size_t(height), fill);
    return image;
}

const uint32_t* Image::GetPixelAddress(int32_t x, int32_t y) const noexcept
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return nullptr;
    return m_pixels.get() + size_t(y) * size_t(m_width) + size_t(x);
}

uint32_t* Image::GetPixelAddress(int32_t x, int32_t y) noexcept
{
    return const_cast<uint32_t*>(static_cast<const Image*>(this)->GetPixelAddress(x, y));
}

std::unique_ptr<Image> Image::CloneArea(int32_t x, int32_t y, int32_t width, int32_t height, Status& status) const
{
    std::unique_ptr<Image> copy = Create(width, height, 0, status);
    if (!copy)
        return nullptr;
    // The part of the area that lies inside this image, in 64 bits so that
    // far-off areas cannot overflow.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, m_width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, m_height);
    for (int64_t row = top; row < bottom && left < right; ++row) {
        const uint32_t* from = m_pixels.get() + row * m_width + left;
        uint32_t* to = copy->m_pixels.get() + (row - y) * width + (left - x);
        std::copy(from, from + (right - left), to);
    }
    return copy;
}

} // namespace platform::image
