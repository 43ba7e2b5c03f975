#pragma once
// The format decoders behind Image::Decode. Each gets data that begins with
// its format's signature and either returns a whole image or none.
#include "platform/image/Image.h"

namespace platform::image::detail {

bool IsPng(const unsigned char* data, size_t size);
bool IsJpeg(const unsigned char* data, size_t size);

std::unique_ptr<Image> DecodePng(const unsigned char* data, size_t size, Status& status);
std::unique_ptr<Image> DecodeJpeg(const unsigned char* data, size_t size, Status& status);

// Whether a decoder may allocate a picture of that size.
bool SizeAllowed(uint32_t width, uint32_t height);

} // namespace platform::image::detail
