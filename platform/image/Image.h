#pragma once
// A picture in memory: width x height pixels, each one 32-bit value
// 0xAARRGGBB with straight (not premultiplied) alpha, rows top to bottom and
// packed (the stride is width * 4 bytes). Read as bytes on this little-endian
// machine a pixel is blue, green, red, alpha.
//
// Bitmaps own their images; renderers read the pixels in place and may keep
// derived copies (textures, premultiplied surfaces) keyed by GetGeneration(),
// which changes whenever the pixels are written through a write lock.
//
// Decoding: PNG (libpng) and JPEG (libjpeg-turbo), recognised by their
// signatures; any other format cannot be loaded. Four-ink (CMYK and YCCK)
// JPEGs are converted to RGB, their inks read inverted when the picture
// carries Adobe's marker, as Adobe software writes them. Damaged, truncated or empty
// data, and pictures beyond the size limits, give no image and a status.
//
// Threads: an image is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::image {

// The outcome of an image call, numbered as the Windows imaging library numbers
// its own, since callers store and compare them as such.
enum class Status : int32_t {
    Ok = 0,
    GenericError = 1,        // damaged or truncated picture data
    InvalidParameter = 2,    // empty data, a bad size, a pixel or area outside the image
    OutOfMemory = 3,         // a size beyond the limits, or no memory for it
    Win32Error = 7,          // the file could not be read
    FileNotFound = 10,
    AccessDenied = 12,
    UnknownImageFormat = 13, // neither PNG nor JPEG
};

class Image
{
public:
    // Most pixels an image may have (1 GB of pixels).
    static constexpr uint64_t MaxPixels = uint64_t{1} << 28;
    // Most pixels a decoded picture may have, and its longest side.
    static constexpr uint64_t MaxDecodedPixels = uint64_t{1} << 26;
    static constexpr int32_t MaxDecodedSide = 65535;

    // An image of that size with every pixel `fill`. Null, with status
    // InvalidParameter for a size below 1, or OutOfMemory beyond MaxPixels or
    // when memory runs out.
    static std::unique_ptr<Image> Create(int32_t width, int32_t height, uint32_t fill, Status& status);

    // Decodes a picture from bytes (read, not kept).
    static std::unique_ptr<Image> Decode(const void* data, size_t size, Status& status);
    // Decodes the picture in a file (UTF-8 path, "/" separated).
    static std::unique_ptr<Image> DecodeFile(const std::string& path, Status& status);

    // A new image of width x height holding this image's pixels from (x, y);
    // the part of the area outside this image is transparent black (0).
    std::unique_ptr<Image> CloneArea(int32_t x, int32_t y, int32_t width, int32_t height, Status& status) const;

    int32_t GetWidth() const noexcept { return m_width; }
    int32_t GetHeight() const noexcept { return m_height; }
    int32_t GetStride() const noexcept { return m_width * 4; }
    const uint32_t* GetPixels() const noexcept { return m_pixels.get(); }
    uint32_t* GetPixels() noexcept { return m_pixels.get(); }
    // Null outside the image.
    const uint32_t* GetPixelAddress(int32_t x, int32_t y) const noexcept;
    uint32_t* GetPixelAddress(int32_t x, int32_t y) noexcept;

    // The status of the last failed call made on this image (Ok when none).
    Status GetLastStatus() const noexcept { return m_lastStatus; }
    void SetLastStatus(Status status) const noexcept { m_lastStatus = status; }

    uint32_t GetGeneration() const noexcept { return m_generation; }
    // Call after writing pixels.
    void Touch() noexcept { ++m_generation; }

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

private:
    Image(int32_t width, int32_t height, std::unique_ptr<uint32_t[]> pixels);
    friend std::unique_ptr<Image> MakeImage(int32_t width, int32_t height, Status& status);

    int32_t m_width;
    int32_t m_height;
    std::unique_ptr<uint32_t[]> m_pixels;
    mutable Status m_lastStatus = Status::Ok;
    uint32_t m_generation = 0;
};

// An image of that size with its pixels not yet set (for decoders); the
// checks and statuses of Image::Create.
std::unique_ptr<Image> MakeImage(int32_t width, int32_t height, Status& status);

// How EncodePng stores the pixels: all four channels, or fewer (dropping
// alpha, or keeping only the green channel as grey).
enum class PngLayout { Argb, Rgb, Grey, GreyAlpha };

// The image as PNG bytes (for saved pictures and pixel-test output); false
// when encoding fails.
bool EncodePng(const Image& image, std::vector<unsigned char>& out, PngLayout layout = PngLayout::Argb);
// The image as baseline JPEG bytes at that quality (1..100), in colour or in
// grey; alpha is dropped.
bool EncodeJpeg(const Image& image, int quality, std::vector<unsigned char>& out, bool grey = false);

} // namespace platform::image
