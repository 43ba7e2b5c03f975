#pragma once
// A window without a display: what is presented is kept in memory, so tests
// can read back exactly the pixels a real window would show and see which
// rectangles each frame presented.
#include <platform/window/FrameImage.h>
#include <platform/window/Window.h>

#include <vector>

namespace platform::window {

class HeadlessWindow final : public IWindow
{
public:
    // `background` is what the client area shows before anything is presented.
    HeadlessWindow(int width, int height, uint32_t background = 0, int dpi = 96);

    int GetClientWidth() const override { return m_image.Width(); }
    int GetClientHeight() const override { return m_image.Height(); }
    int GetLogicalDpi() const override { return m_dpi; }
    bool Present(const canvas::Surface& frame, std::span<const PresentRect> rects) override;
    uint64_t GetNativeId() const override { return 0; }

    // 0x00RRGGBB of a client pixel (0 outside).
    uint32_t GetPixel(int x, int y) const { return m_image.GetPixel(x, y); }
    void Fill(uint32_t rgb) { m_image.Fill(rgb); }
    int GetPresentCount() const { return m_presents; }
    // The rectangles the last Present changed, in the order drawn.
    const std::vector<PresentRect>& GetLastRects() const { return m_lastRects; }

private:
    FrameImage m_image;
    int m_dpi;
    int m_presents = 0;
    std::vector<PresentRect> m_lastRects;
};

} // namespace platform::window
