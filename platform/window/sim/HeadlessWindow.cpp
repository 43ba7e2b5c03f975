#include <platform/window/sim/HeadlessWindow.h>

namespace platform::window {

HeadlessWindow::HeadlessWindow(int width, int height, uint32_t background, int dpi)
    : m_image(width, height, background), m_dpi(dpi)
{
}

bool HeadlessWindow::Present(const canvas::Surface& frame, std::span<const PresentRect> rects)
{
    if (!m_image.IsUsable())
        return false;
    ++m_presents;
    m_lastRects = m_image.Compose(frame, rects);
    return true;
}

} // namespace platform::window
