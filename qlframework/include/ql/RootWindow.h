#pragma once
// The window a control tree lives in: it owns the top-level control, routes
// pointer and key input to the right control, keeps the focus, remembered
// focus, mouse-over, tool-tip and capture controls, collects the areas to
// repaint and paints the tree through the renderer, and closes its native
// window on request. Its notification queue, drained by the application at
// idle, delivers to the window itself.
//
// Threads: the user-interface thread, except the dirty region, which is
// locked (it is filled and handed to the paint under the lock).
#include <ql/Control.h>
#include <ql/KeyBindingMap.h>
#include <ql/InputParams.h>
#include <ql/Mutex.h>
#include <ql/NotificationDistributor.h>
#include <ql/NotificationQueue.h>
#include <ql/Point.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RectRegion.h>
#include <ql/Renderer.h>
#include <ql/StringFwd.h>

#include <cstdint>
#include <vector>

namespace QL {

class IWindowOSServices;
class LControl;
class LKeyParam;


class LRootWindow : public LNotificationDistributor, public LNotificationQueue
{
public:
    // A root window over the renderer and the services (either may be null:
    // a window without a native one, or one that does not paint).
    static RCPtr<LRootWindow> Create(const RCPtr<LRenderer>& renderer, IWindowOSServices* services);
    static RCPtr<LRootWindow> Create(IWindowOSServices* services) { return Create(RCPtr<LRenderer>(), services); }

    IWindowOSServices* GetWindowServices() const noexcept { return m_services; }
    // The native window went away: nothing more is asked of it.
    void ClearWindowServices() noexcept { m_services = nullptr; }
    const RCPtr<LRenderer>& GetRenderer() const noexcept { return m_renderer; }

    // --- Root control ---------------------------------------------------------
    // Makes the control the top-level control, filling the client area (null:
    // none), detaching the previous one.
    QLRESULT SetRootControl(const RCPtr<LControl>& control);
    const RCPtr<LControl>& GetRootControl() const noexcept { return m_rootControl; }
    // The factory's control of that name made the root control; null for an
    // empty name (the old one is only let go).
    RCPtr<LControl> AttachRootControlByName(const WString& name);
    const LKeyBindingMap& GetKeyBindings() const noexcept { return m_keyBindings; }

    // --- Input, from the native window ----------------------------------------
    // action: 0 press, 1 release, 2 double click. button: 1 left, 2 middle, 4 right.
    // Each press (and double click) is first sent as "NID_MOUSE_DOWN" with
    // its LMouseButtonParam (client coordinates) to the window's listeners.
    void RouteMouseButton(int32_t action, uint32_t button, uint32_t modifiers, const PointL& point, uint32_t index);
    void RouteMouseMove(const PointL& point, uint32_t modifiers, uint32_t index);
    // direction: 0 down, 1 up, 2 left, 3 right.
    void RouteMouseWheel(const PointL& point, uint32_t modifiers, uint32_t direction);
    void RouteKey(const RCPtr<LKeyParam>& key);
    void OnCaptureLost();
    void OnFocusLost();
    void RestoreFocus();
    QLRESULT OnWindowResized(int32_t width, int32_t height);
    // Fits a proposed client size to what the root control's layout allows
    // there: its rules measured against that size and the work area, then
    // its minimum and maximum; each side at least 1. 1 when the size changed.
    int32_t ConstrainClientSize(int32_t& width, int32_t& height);
    void CloseDialog();

    // --- Painting -------------------------------------------------------------
    // Adds the area (client pixels), cut to the client area, to the dirty
    // region and invalidates it in the native window; S_FALSE when nothing is left.
    QLRESULT InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height);
    QLRESULT RedrawNow();
    // The whole client area is invalidated before the next paint.
    void SetFullRepaint() noexcept { m_fullRepaint = true; }
    // Moves the dirty region to `region`; false when it was empty.
    bool TakeDirtyRegion(RectRegion& region);
    void Paint(const RectRegion& region);
    void PaintTree(const RCPtr<LControl>& control, const RectRegion& region, int32_t pass);

    // How a control paints itself and its subtree for a region in one pass,
    // collecting the unclipped controls it leaves for pass 1: the control's
    // own Draw unless another is installed (null: back to Draw).
    using DrawFunction = QLRESULT (*)(LControl& control, LRenderer& renderer, const RectRegion& region,
                                      std::vector<RCPtr<LControl>>& unclipped, int32_t pass);
    static DrawFunction SetDrawFunction(DrawFunction draw);

    // --- For controls -----------------------------------------------------------
    QLRESULT SetTitle(const WString& text);
    void SetFocusControl(const RCPtr<LControl>& control) { m_focus = control; }
    void ClearFocusControl();
    const RCPtr<LControl>& GetFocusControl() const noexcept { return m_focus; }
    const RCPtr<LControl>& GetRememberedFocusControl() const noexcept { return m_rememberedFocus; }
    QLRESULT SetCaptureControl(const RCPtr<LControl>& control);
    void ReleaseCaptureControl() { m_capture = nullptr; }
    const RCPtr<LControl>& GetCaptureControl() const noexcept { return m_capture; }
    void SetMouseOverControl(const RCPtr<LControl>& control);
    const RCPtr<LControl>& GetMouseOverControl() const noexcept { return m_mouseOver; }
    const RCPtr<LControl>& GetToolTipControl() const noexcept { return m_toolTip; }
    // Tab that left the top-level control: the next window (the previous one
    // with Shift) takes the focus; a window on its own wraps around inside.
    // S_FALSE when nothing could be done (inactive or modal window).
    virtual QLRESULT ActivateNextWindow(const RCPtr<LKeyParam>& key);
    // Shows the cursor (null: the application's arrow); returns the one
    // shown before, null without window services.
    void* SetCursor(void* cursor);
    // The application's cursor of that "UI_CURSOR_..." name.
    void* SetNamedCursor(const WString& name);
    // Client coordinates; (0, 0) without window services.
    PointL GetCursorPosition() const;
    uint32_t GetMouseButtons() const;
    QLRESULT SetTextInputActive(bool on, const RCPtr<LControl>& control, const RectL& area);
    QLRESULT SetClientRect(const RectL& screenRect);
    RectL GetScreenRect();
    // The client size; (0, 0) without window services.
    PointL GetClientSize() const;
    // The application's work area in client coordinates.
    RectD GetWorkAreaInClient();
    // Sizes the native window so that its client area is width x height,
    // keeping its place on the screen.
    QLRESULT ResizeClientArea(int32_t width, int32_t height);
    // The control under the point (client coordinates), the point relative
    // to it in `local`; null when none. With `updateMouseOver` the result
    // becomes the mouse-over control.
    virtual RCPtr<LControl> HitTest(const PointL& point, PointL& local, bool updateMouseOver);

    // --- For the application ------------------------------------------------------
    // E_FAIL without window services.
    QLRESULT RequestClose(int32_t result);
    bool IsClosePending() const noexcept { return m_closePending; }
    // Drains the queue, then carries out a pending close. true when more work waits.
    bool ProcessNotifications(bool idle);

    QLRESULT ReleaseInternalReferences() override;

private:
    LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* services);
    ~LRootWindow() override;

    bool IsActive() const;
    bool HidesInputFor(const RCPtr<LControl>& control) const;
    PointL RelativeTo(const RCPtr<LControl>& control, const PointL& point) const;
    RCPtr<LControl> ToolTipOwner(const RCPtr<LControl>& candidate) const;
    // The tool-tip control's tip goes away (input other than a move).
    void HideToolTip();

    RCPtr<LRenderer> m_renderer;
    IWindowOSServices* m_services;
    RectL m_screenRect{0, 0, 1024, 768};
    RCPtr<LControl> m_rootControl;
    mutable Mutex m_dirtyLock;
    RectRegion m_dirty;
    bool m_fullRepaint = false;
    uint32_t m_doubleClicks = 0;
    LKeyBindingMap m_keyBindings;
    RCPtr<LControl> m_focus;
    RCPtr<LControl> m_rememberedFocus;
    RCPtr<LControl> m_mouseOver;
    RCPtr<LControl> m_toolTip;
    RCPtr<LControl> m_capture;
    bool m_closePending = false;
    int32_t m_closeResult = 0;
    uint32_t m_pressed[10] = {};
    bool m_holdsSelf = false;
};

} // namespace QL
