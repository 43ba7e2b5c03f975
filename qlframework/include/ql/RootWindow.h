#pragma once
// The window a control tree lives in: it owns the top-level control, is the
// distributor of the idle notification, collects the areas to repaint and
// speaks to the native window through its services.
//
// This is the part the control base relies on: attachment of the top-level
// control, invalidation, the title, the pointer position, the client size and
// hit testing. Input routing, painting and focus bookkeeping build on it.
//
// Threads: the user-interface thread, except the dirty region, which is
// locked (the paint may take it from the window's side).
#include <ql/InputParams.h>
#include <ql/Mutex.h>
#include <ql/NotificationDistributor.h>
#include <ql/Point.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RectRegion.h>
#include <ql/StringFwd.h>

#include <cstdint>

namespace QL {

class IWindowOSServices;
class LControl;

class LRootWindow : public LNotificationDistributor
{
public:
    // A root window over the services (null: a window without a native one).
    static RCPtr<LRootWindow> Create(IWindowOSServices* services);

    IWindowOSServices* GetWindowServices() const noexcept { return m_services; }
    // The native window went away: nothing more is asked of it.
    void ClearWindowServices() noexcept { m_services = nullptr; }

    // Makes the control the top-level control (null: none), detaching the
    // previous one from this window. The control's SetRootWindow result.
    QLRESULT SetRootControl(const RCPtr<LControl>& control);
    const RCPtr<LControl>& GetRootControl() const noexcept { return m_rootControl; }

    // Adds the area (client pixels) to the dirty region and invalidates it in
    // the native window; an empty area is ignored (S_FALSE).
    QLRESULT InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // Moves the dirty region to `region`; false when it was empty.
    bool TakeDirtyRegion(RectRegion& region);

    // E_FAIL without window services.
    QLRESULT SetTitle(const WString& text);
    // The pointer in client coordinates; (0, 0) without window services.
    PointL GetCursorPosition() const;
    // The client size; (0, 0) without window services.
    PointL GetClientSize() const;
    // Sizes the native window so that its client area is width x height,
    // keeping its place on the screen.
    QLRESULT ResizeClientArea(int32_t width, int32_t height);

    // The control under the point (client coordinates), the point relative
    // to it in `local`; null when none. With `updateMouseOver` the result
    // becomes the mouse-over control.
    RCPtr<LControl> HitTest(const PointL& point, PointL& local, bool updateMouseOver);
    const RCPtr<LControl>& GetMouseOverControl() const noexcept { return m_mouseOver; }

    // Tab that left the top-level control: the application moves to its next
    // window. A window on its own has nowhere to go: S_FALSE.
    virtual QLRESULT ActivateNextWindow(const RCPtr<LKeyParam>& key);

    // The control that holds the keyboard focus, as the controls report it.
    void SetFocusControl(const RCPtr<LControl>& control) { m_focus = control; }
    void ClearFocusControl() { m_focus = nullptr; }
    const RCPtr<LControl>& GetFocusControl() const noexcept { return m_focus; }
    // The control holding the mouse capture (null: none).
    const RCPtr<LControl>& GetCaptureControl() const noexcept { return m_capture; }

    // --- Capture, buttons, closing and Tab at the top (what the controls'
    // input asks of the window) ---------------------------------------------
    // Tells the previous holder (another control) that it lost the capture,
    // then stores the new one. E_INVALIDARG for null.
    QLRESULT SetCaptureControl(const RCPtr<LControl>& control);
    // Forgets the capture holder without telling it.
    QLRESULT ReleaseCaptureControl();
    // The mouse buttons held down (1 left, 2 middle, 4 right); 0 without
    // window services.
    int32_t GetMouseButtons() const;
    // Marks a close with that result as pending (it happens at the next idle
    // pass); E_FAIL without window services.
    QLRESULT RequestClose(int32_t result);
    bool IsClosePending() const noexcept { return m_closePending; }
    int32_t GetCloseResult() const noexcept { return m_closeResult; }

    // The top-level control's link back to this window counts as an internal
    // reference: when only that link holds the window, the tree is let go.
    QLRESULT ReleaseInternalReferences() override;

private:
    explicit LRootWindow(IWindowOSServices* services) : m_services(services) {}
    ~LRootWindow() override;

    IWindowOSServices* m_services;
    RCPtr<LControl> m_rootControl;
    RCPtr<LControl> m_mouseOver;
    RCPtr<LControl> m_focus;
    RCPtr<LControl> m_capture;
    bool m_closePending = false;
    int32_t m_closeResult = 0;
    mutable Mutex m_dirtyLock;
    RectRegion m_dirty;
};

} // namespace QL
