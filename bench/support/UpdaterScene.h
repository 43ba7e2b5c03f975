#pragma once
// The scene both renderer benchmarks draw, like the updater's window: a
// 640 x 480 background picture, six buttons cut from a sprite sheet, six
// labels and a progress bar.
#include <ql/Bitmap.h>
#include <ql/Rect.h>

#include <cstdint>

namespace benchscene {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 32;
constexpr int kButtons = 6;
const QL::RectL kBar{20, 420, 600, 20};

const char16_t* const kLabels[kButtons] = {u"Firmware update", u"Device: Valtro DJ T4500", u"Installed: 1.0",
                                           u"Available: 1.1", u"Status: ready", u"Do not unplug the mixer"};

uint32_t BackgroundPixel(int x, int y)
{
    return 0xFF000000u | (static_cast<uint32_t>(x * 255 / kWidth) << 16) | (static_cast<uint32_t>(y * 255 / kHeight) << 8) |
           0x60u;
}

uint32_t SheetPixel(int x, int y)
{
    const int button = y / kButtonHeight;
    const bool edge = x == 0 || y % kButtonHeight == 0 || x == kButtonWidth - 1 || y % kButtonHeight == kButtonHeight - 1;
    return edge ? 0xFF202020u : 0xF0000000u | (static_cast<uint32_t>(40 * button) << 16) | 0x8080u;
}

QL::RCPtr<QL::LBitmap> MakeBitmap(int w, int h, uint32_t (*pixel)(int, int))
{
    QL::RCPtr<QL::LBitmap> bitmap = QL::LBitmap::CreateFilledBitmap({w, h}, QL::Color());
    QL::RCPtr<QL::LBitmapData> lock(QL::ConstRCPtr<QL::LBitmapData>(new QL::LBitmapData(bitmap, QL::LBitmap::LockWrite)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *lock->GetPixelAddress(x, y) = pixel(x, y);
    return bitmap;
}

QL::RectL ButtonRect(int i)
{
    return {40 + (i % 3) * 200, 250 + (i / 3) * 60, kButtonWidth, kButtonHeight};
}

QL::PointL LabelPosition(int i)
{
    return {40, 30 + i * 30};
}

} // namespace benchscene
