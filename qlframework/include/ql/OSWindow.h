#pragma once
// The native top-level window under one root window: it turns the window
// system's messages into root-window calls, paints the dirty region between
// render start and finish, accumulates wheel notches, builds key codes, keeps
// the 33 ms wake-up timer and answers the root window's window services.
//
// Lifetime: the application owns it. A close destroys the native window at
// once but deletes the object only when the message being dispatched has
// returned (the window system's dispatch is the last user of `this`).
#include <ql/RCPtr.h>
#include <ql/RootWindow.h>
#include <ql/StringT.h>
#include <ql/WindowOSServices.h>

#include <platform/window/WindowSystem.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QL {

// What the window asks of the running application.
class IOSWindowApplication
{
public:
    virtual int32_t AddRootWindow(const RCPtr<LRootWindow>& window) = 0;
    virtual int32_t RemoveRootWindow(const RCPtr<LRootWindow>& window) = 0;
    // Whether the window holds the application's first root window.
    virtual bool IsFirstRootWindow(const LRootWindow* window) const = 0;
    virtual bool ProcessIdle(bool idle) = 0;
    virtual QLRESULT ProcessCommandLine(const WString& commandLine) = 0;
    virtual void* LoadCursorByName(const char16_t* name) = 0;
    // Keeps the main window's placement record in the program's profile.
    virtual bool SaveWindowPlacement(const std::vector<uint8_t>& record) = 0;
    // The main window's answer to a power event (suspend, resume, battery).
    virtual intptr_t OnPowerBroadcast(uintptr_t, intptr_t) { return 1; }

protected:
    ~IOSWindowApplication() = default;
};

class OSWindow final : public IWindowOSServices, public platform::window::IMessageHandler
{
public:
    // The handover identifier of WM_COPYDATA, and the largest text taken.
    static constexpr uintptr_t kCopyDataId = 1125;
    static constexpr uint32_t kMaxCopyData = 64 * 1024;

    // A window over a new native window of the window system in force;
    // null when none can be made.
    static OSWindow* Create(IOSWindowApplication& application, const platform::window::WindowOptions& options,
                            std::string* error = nullptr);

    // Renderer of the kind, the wake-up timer, the root window. 0 on success.
    QLRESULT InitializeRendering(int32_t rendererType);
    QLRESULT AttachRenderer(const RCPtr<LRenderer>& renderer);

    const RCPtr<LRootWindow>& GetRootWindow() const noexcept { return m_root; }
    platform::window::ITopWindow* GetTopWindow() const noexcept { return m_window.get(); }
    bool IsDestroyed() const noexcept { return !m_window; }
    int32_t GetWheelRemainder(int axis) const noexcept { return m_wheel[axis & 1]; }
    bool IsTracking() const noexcept { return m_tracking; }

    // Deletes the windows closed outside any dispatch into them (from the
    // application's idle drain); the message loop calls it between messages.
    static void DeleteClosedWindows();

    // The message procedure (through its table of handlers).
    intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // The messages with handlers of their own, for the table's owner.
    static int32_t GetHandledMessageCount();

    // IWindowOSServices
    QLRESULT SetTitle(const WString& text) override;
    QLRESULT InvalidateAll() override;
    QLRESULT InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    QLRESULT GetClientRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    PointL ScreenToClient(const PointL& point) override;
    PointL ClientToScreen(const PointL& point) override;
    QLRESULT SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool Show(int32_t showCommand) override;
    QLRESULT RedrawNow() override;
    QLRESULT BringToTop() override;
    QLRESULT SetTopMost(bool topMost) override;
    QLRESULT Close(int32_t result) override;
    int32_t RunModal() override;
    bool IsModal() override { return m_modal; }
    bool IsActive() override;
    bool HasFocus() override;
    QLRESULT SetFocus() override;
    void* SetCursor(void* cursor) override;
    PointL GetCursorPosition() override;
    int32_t GetMouseButtons() override;
    void* GetNativeHandle() override { return platform::window::ToHandle(m_window.get()); }
    QLRESULT SetTextInputActive(bool, int32_t, int32_t, int32_t, int32_t) override { return S_OK; }

private:
    OSWindow(IOSWindowApplication& application, std::unique_ptr<platform::window::ITopWindow> window);
    ~OSWindow();
    friend struct OSWindowHandlers;

    static std::vector<OSWindow*>& PendingDeletes();
    void DestroyWindow();
    uint32_t MouseModifiers(uintptr_t wParam) const;
    uint32_t KeyStateFlags(bool altDown) const;
    bool KeyDown(uint32_t key) const;

    intptr_t OnPaint();
    intptr_t OnButton(uint32_t button, int32_t action, uintptr_t wParam, intptr_t lParam);
    intptr_t OnButtonUp(uint32_t button, uintptr_t wParam, intptr_t lParam);
    intptr_t OnMouseMove(uintptr_t wParam, intptr_t lParam);
    intptr_t OnWheel(uintptr_t wParam, intptr_t lParam, int axis);
    intptr_t OnKey(uintptr_t wParam, intptr_t lParam, bool down);
    intptr_t OnChar(uintptr_t wParam, intptr_t lParam);
    intptr_t OnCopyData(intptr_t lParam);
    // The whole client area is painted again at the next paint.
    void InvalidateClientArea();

    IOSWindowApplication& m_application;
    std::unique_ptr<platform::window::ITopWindow> m_window;
    RCPtr<LRenderer> m_renderer;
    RCPtr<LRenderContextInfo> m_context;
    RCPtr<LRootWindow> m_root;
    PointL m_lastMouse;
    uint32_t m_buttons = 0;
    int32_t m_pressCount = 0;
    int32_t m_wheel[2] = {0, 0};
    bool m_tracking = false;
    bool m_modal = false;
    bool m_offscreen = false;
    int32_t m_modalResult = -1;
    int32_t m_dispatchDepth = 0;
    bool m_deletePending = false;
};

} // namespace QL
