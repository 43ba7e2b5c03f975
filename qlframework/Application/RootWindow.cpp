#include <ql/Control.h>
#include <ql/InputParams.h>
#include <ql/KeyCode.h>
#include <ql/RootWindow.h>
#include <ql/StringT.h>
#include <ql/WindowOSServices.h>

namespace QL {

RCPtr<LRootWindow> LRootWindow::Create(IWindowOSServices* services)
{
    return RCPtr<LRootWindow>(new LRootWindow(services));
}

LRootWindow::~LRootWindow() = default;

QLRESULT LRootWindow::SetRootControl(const RCPtr<LControl>& control)
{
    if (control.Get() == m_rootControl.Get())
        return S_FALSE;
    const RCPtr<LRootWindow> self(this);
    const RCPtr<LControl> old = m_rootControl;
    m_rootControl = control;
    if (old)
        old->SetRootWindow(nullptr);
    m_mouseOver = nullptr;
    m_focus = nullptr;
    m_capture = nullptr;
    return control ? control->SetRootWindow(self) : S_OK;
}

QLRESULT LRootWindow::ReleaseInternalReferences()
{
    // Only the top-level control's link holds this window: let the tree go.
    if (m_rootControl) {
        const RCPtr<LControl> old = m_rootControl;
        m_rootControl = nullptr;
        m_mouseOver = nullptr;
        m_focus = nullptr;
        m_capture = nullptr;
        old->SetRootWindow(nullptr);
    }
    UnregisterAllClients();
    return LNotificationDistributor::ReleaseInternalReferences();
}

QLRESULT LRootWindow::InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return S_FALSE;
    {
        MutexLock lock(m_dirtyLock);
        m_dirty.AddRect(x, y, x + width, y + height);
    }
    if (m_services)
        m_services->InvalidateRect(x, y, width, height);
    return S_OK;
}

bool LRootWindow::TakeDirtyRegion(RectRegion& region)
{
    MutexLock lock(m_dirtyLock);
    region.Clear();
    if (m_dirty.IsEmpty())
        return false;
    region.Append(m_dirty);
    m_dirty.Clear();
    return true;
}

QLRESULT LRootWindow::ActivateNextWindow(const RCPtr<LKeyParam>&)
{
    return S_FALSE;
}

QLRESULT LRootWindow::SetTitle(const WString& text)
{
    return m_services ? m_services->SetTitle(text) : E_FAIL;
}

PointL LRootWindow::GetCursorPosition() const
{
    return m_services ? m_services->GetCursorPosition() : PointL{};
}

PointL LRootWindow::GetClientSize() const
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    if (m_services)
        m_services->GetClientRect(x, y, width, height);
    return PointL{width, height};
}

QLRESULT LRootWindow::ResizeClientArea(int32_t width, int32_t height)
{
    if (!m_services)
        return E_FAIL;
    const PointL origin = m_services->ClientToScreen(PointL{0, 0});
    return m_services->SetClientRect(origin.x, origin.y, width, height);
}

RCPtr<LControl> LRootWindow::HitTest(const PointL& point, PointL& local, bool updateMouseOver)
{
    RCPtr<LControl> found;
    local = PointL{};
    if (m_rootControl) {
        const RectD& rect = m_rootControl->GetRect();
        const PointL relative{point.x - Geometry::DoubleToInt(rect.x), point.y - Geometry::DoubleToInt(rect.y)};
        int32_t depth = kNoHitDepth;
        found = m_rootControl->GetControlAtPoint(relative, true, local, depth);
    }
    if (updateMouseOver && found.Get() != m_mouseOver.Get()) {
        const RCPtr<LControl> old = m_mouseOver;
        m_mouseOver = found;
        if (old && (old->GetParent() || old->GetRootWindow()))
            old->OnMouseLeave();
        if (found)
            found->OnMouseEnter();
    }
    return found;
}

QLRESULT LRootWindow::SetCaptureControl(const RCPtr<LControl>& control)
{
    if (!control)
        return E_INVALIDARG;
    const RCPtr<LRootWindow> self(this);
    const RCPtr<LControl> old = m_capture;
    m_capture = nullptr;
    if (old && old.Get() != control.Get())
        old->OnCaptureLost();
    m_capture = control;
    return S_OK;
}

QLRESULT LRootWindow::ReleaseCaptureControl()
{
    m_capture = nullptr;
    return S_OK;
}

int32_t LRootWindow::GetMouseButtons() const
{
    return m_services ? m_services->GetMouseButtons() : 0;
}

QLRESULT LRootWindow::RequestClose(int32_t result)
{
    if (!m_services)
        return E_FAIL;
    m_closePending = true;
    m_closeResult = result;
    return S_OK;
}

} // namespace QL
