#include <platform/window/sim/HeadlessWindowSystem.h>

namespace platform::window {

HeadlessTopWindow::HeadlessTopWindow(WindowSystemBase& system, const WindowOptions& options)
    : TopWindowBase(system, options), m_image(std::make_unique<FrameImage>(options.width, options.height))
{
    if (m_visible)
        InvalidateAll();
}

bool HeadlessTopWindow::Present(const canvas::Surface& frame, std::span<const PresentRect> rects)
{
    ApplyClientRect();  // a resize fed as input changes only the client size
    if (!m_image->IsUsable())
        return false;
    ++m_presents;
    m_image->Compose(frame, rects);
    return true;
}

void HeadlessTopWindow::ApplyClientRect()
{
    if (m_image->Width() != m_client.width || m_image->Height() != m_client.height)
        m_image = std::make_unique<FrameImage>(m_client.width, m_client.height);
}

bool HeadlessTopWindow::ApplyFocus()
{
    m_system.OnFocus(this, true);
    return true;
}

HeadlessWindowSystem::HeadlessWindowSystem()
{
    for (int i = 0; i < kCursorCount; ++i)
        m_cursors[i].index = i;
}

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

std::unique_ptr<ITopWindow> HeadlessWindowSystem::CreateTopWindow(const WindowOptions& options, std::string* error)
{
    if (options.width < 1 || options.height < 1 || options.width > canvas::kMaxSurfaceSide ||
        options.height > canvas::kMaxSurfaceSide) {
        if (error != nullptr)
            *error = "window size out of range";
        return nullptr;
    }
    return std::make_unique<HeadlessTopWindow>(*this, options);
}

bool HeadlessWindowSystem::SetCursorPos(int32_t x, int32_t y)
{
    m_screenPointerX = x;
    m_screenPointerY = y;
    return true;
}

void HeadlessWindowSystem::MovePointer(ITopWindow* window, int32_t x, int32_t y)
{
    OnPointerMotion(Base(window), x, y);
}

void HeadlessWindowSystem::PointerInside(ITopWindow* window, bool inside)
{
    OnPointerInside(Base(window), inside);
}

void HeadlessWindowSystem::Press(ITopWindow* window, int32_t button, int32_t x, int32_t y, int32_t clicks)
{
    OnButton(Base(window), button, true, clicks, x, y);
}

void HeadlessWindowSystem::Release(ITopWindow* window, int32_t button, int32_t x, int32_t y)
{
    OnButton(Base(window), button, false, 1, x, y);
}

void HeadlessWindowSystem::Wheel(ITopWindow* window, double dx, double dy)
{
    OnWheel(Base(window), dx, dy);
}

void HeadlessWindowSystem::KeyDown(ITopWindow* window, uint32_t virtualKey, bool repeat)
{
    OnKey(Base(window), virtualKey, true, repeat, false, 0);
}

void HeadlessWindowSystem::KeyUp(ITopWindow* window, uint32_t virtualKey)
{
    OnKey(Base(window), virtualKey, false, false, false, 0);
}

void HeadlessWindowSystem::Type(ITopWindow* window, const std::string& utf8)
{
    OnText(Base(window), utf8);
}

void HeadlessWindowSystem::Focus(ITopWindow* window, bool gained)
{
    OnFocus(Base(window), gained);
}

void HeadlessWindowSystem::CloseButton(ITopWindow* window)
{
    OnCloseButton(Base(window));
}

void HeadlessWindowSystem::Resize(ITopWindow* window, int32_t width, int32_t height, uint32_t sizeKind)
{
    OnResized(Base(window), width, height, sizeKind);
}

} // namespace platform::window
