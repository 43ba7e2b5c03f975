#pragma once
// Bitmaps with known pixels for the OpenGL tests.
#include <ql/Bitmap.h>

#include <functional>

namespace gltest {

// A bitmap whose pixel (x, y) is pixel(x, y).
inline QL::RCPtr<QL::LBitmap> MakeBitmap(int w, int h, const std::function<uint32_t(int, int)>& pixel)
{
    QL::RCPtr<QL::LBitmap> bitmap = QL::LBitmap::CreateFilledBitmap({w, h}, QL::Color());
    QL::ConstRCPtr<QL::LBitmapData> data(new QL::LBitmapData(bitmap, QL::LBitmap::LockWrite));
    QL::RCPtr<QL::LBitmapData> lock(data);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *lock->GetPixelAddress(x, y) = pixel(x, y);
    return bitmap;
}

// Every pixel distinct and opaque (for x and y below 256).
inline uint32_t Pattern(int x, int y)
{
    return 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) | 0x40u;
}

} // namespace gltest
