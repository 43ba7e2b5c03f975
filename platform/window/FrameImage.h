#pragma once
// What a window shows, kept in memory as opaque 0x00RRGGBB pixels; both the
// real and the headless window compose presented rectangles into one.
#include <platform/window/Window.h>

#include <cstdint>
#include <span>
#include <vector>

namespace platform::window {

class FrameImage
{
public:
    FrameImage(int width, int height, uint32_t rgb = 0);
    ~FrameImage();
    FrameImage(const FrameImage&) = delete;
    FrameImage& operator=(const FrameImage&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsUsable() const { return m_surface != nullptr; }

    // Composes each rectangle of the frame over the image; gives the
    // rectangles as actually changed (cut to both images), in order.
    std::vector<PresentRect> Compose(const canvas::Surface& frame, std::span<const PresentRect> rects);

    uint32_t GetPixel(int x, int y) const;  // 0x00RRGGBB; 0 outside
    void Fill(uint32_t rgb);
    const uint8_t* Data() const;
    int Stride() const;

private:
    int m_width;
    int m_height;
    struct _cairo_surface* m_surface = nullptr;
};

} // namespace platform::window
