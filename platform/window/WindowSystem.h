#pragma once
// The window system: top-level windows that receive messages, the message
// queue with its pump, timers, pointer capture, cursors, and the desktop's
// key state, pointer and work area.
//
// Contract:
// - Everything runs on the user-interface thread (the one that created the
//   system's first window); PostMessage alone may be called from any thread.
// - Order: posted messages first, in the order posted (WM_QUIT only once the
//   messages posted before it are taken), then input in the order it arrived,
//   then WM_PAINT for a window with an invalid area, then WM_TIMER for a due
//   timer. A window's messages stop with its destruction: messages still
//   queued for it are dropped.
// - Capture is a flag of the window; the pointer is grabbed from the display
//   only while a button is held, so a capture kept without a button never
//   takes the pointer from other programs. Releasing it, or losing the
//   keyboard focus while holding it, sends WM_CAPTURECHANGED.
// - Input arrives as the Windows messages of Messages.h: presses with an even
//   click count are double clicks; wheel deltas are in 120ths of a notch with
//   the screen point; the close button is WM_SYSCOMMAND(SC_CLOSE); key
//   presses with Alt (or F10) are WM_SYSKEYDOWN; typed text and the control
//   characters of Ctrl+letter, Tab, Enter, Esc and Backspace are WM_CHAR.
#include <platform/window/Messages.h>
#include <platform/window/Window.h>

#include <cstdint>
#include <memory>
#include <string>

namespace platform::window {

struct Rect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Rect&) const = default;
};

// A cursor shape, owned by the window system (valid while it lives): its
// index in kCursorNames and the display's own cursor.
struct Cursor
{
    int index = 0;
    void* native = nullptr;
};

class IMessageHandler
{
public:
    // The window's procedure: what DispatchMessage and SendMessage call.
    virtual intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

protected:
    ~IMessageHandler() = default;
};

struct WindowOptions
{
    std::string title;     // UTF-8
    int32_t x = kAnyPosition;  // where the client area's top left goes
    int32_t y = kAnyPosition;
    int32_t width = 320;   // the client area
    int32_t height = 200;
    bool resizable = false;
    bool visible = false;  // shown at once
    // The class desktops know the window by (X11: WM_CLASS); empty: the
    // program file's name.
    std::string windowClass;
};

class ITopWindow : public IWindow
{
public:
    // The procedure messages are dispatched to (null: none, messages dropped).
    virtual void SetHandler(IMessageHandler* handler) = 0;
    virtual IMessageHandler* GetHandler() const = 0;

    virtual void SetTitle(const std::string& utf8) = 0;
    virtual std::string GetTitle() const = 0;
    // The client area on the screen.
    virtual Rect GetClientScreenRect() const = 0;
    // Moves and sizes the window so that its client area covers the rectangle.
    virtual bool SetClientScreenRect(const Rect& rect) = 0;
    // Limits of the client size the user may drag to (0: none).
    virtual void SetClientSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) = 0;
    // Returns whether it was visible.
    virtual bool Show(int32_t showCommand) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsMinimized() const = 0;
    virtual bool IsMaximized() const = 0;
    virtual void Enable(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    // Keyboard focus; the focused window is the active one.
    virtual bool SetFocus() = 0;
    virtual bool HasFocus() const = 0;
    virtual bool Raise() = 0;
    virtual bool SetTopMost(bool topMost) = 0;
    // Icon from 32-bit 0xAARRGGBB pixels.
    virtual bool SetIcon(const uint32_t* argb, int32_t width, int32_t height) = 0;

    // Invalid area (client pixels); WM_PAINT comes while it is not empty.
    virtual void Invalidate(const Rect& rect) = 0;
    virtual void InvalidateAll() = 0;
    // The bounding box of the invalid area; false when there is none.
    virtual bool GetUpdateRect(Rect& rect) const = 0;
    virtual void Validate() = 0;

    // Timer `id` sends WM_TIMER(id) every `periodMs` (replaces a timer of that id).
    virtual void SetTimer(uint32_t id, uint32_t periodMs) = 0;
    virtual void KillTimer(uint32_t id) = 0;

    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    // Whether the pointer is over this window's client area, as the display
    // last reported (a pointer over another window answers false).
    virtual bool IsPointerInside() const = 0;
    // The pointer in client coordinates.
    virtual void GetPointer(int32_t& x, int32_t& y) const = 0;
    // The cursor shown over the window (null: the arrow).
    virtual void SetCursor(Cursor* cursor) = 0;
};

class IWindowSystem
{
public:
    virtual ~IWindowSystem() = default;

    // A new top-level window; null with `error` set when none can be made.
    virtual std::unique_ptr<ITopWindow> CreateTopWindow(const WindowOptions& options, std::string* error) = 0;

    // Takes the next message, waiting at most `timeoutMs` (0: do not wait);
    // false when none came.
    virtual bool GetMessage(Message& message, uint32_t timeoutMs) = 0;
    // Whether a message is waiting (input is taken in first).
    virtual bool HasMessage() = 0;
    // Calls the target window's handler; 0 when it has none.
    virtual intptr_t DispatchMessage(const Message& message) = 0;
    virtual intptr_t SendMessage(ITopWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // Any thread.
    virtual void PostMessage(ITopWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void PostQuitMessage(int32_t exitCode) = 0;

    // Key state (Windows virtual keys, mouse buttons included) as of the
    // input taken so far.
    virtual void GetKeyState(uint32_t virtualKey, bool& down, bool& toggled) const = 0;
    // The pointer on the screen.
    virtual bool GetCursorPos(int32_t& x, int32_t& y) const = 0;
    virtual bool SetCursorPos(int32_t x, int32_t y) = 0;
    // The desktop without panels.
    virtual Rect GetWorkArea() const = 0;
    // A cursor by the framework's names ("UI_CURSOR_ARROW" ... "UI_CURSOR_HELP");
    // any other name gives the arrow. Never null.
    virtual Cursor* LoadCursor(const std::string& name) = 0;
    // The cursor's display counter (shown while >= 0); returns the new count.
    virtual int32_t ShowCursor(bool show) = 0;
    // The active (keyboard-focused) window of this system, null when none.
    virtual ITopWindow* GetActiveWindow() const = 0;
};

// The system in force: the installed one, else the display's (SDL2 on X11).
IWindowSystem& GetWindowSystem();
// Installs `system` (null: the display's again); returns the one replaced.
IWindowSystem* InstallWindowSystem(IWindowSystem* system);

class ScopedWindowSystem
{
public:
    explicit ScopedWindowSystem(IWindowSystem& system) : m_previous(InstallWindowSystem(&system)) {}
    ~ScopedWindowSystem() { InstallWindowSystem(m_previous); }
    ScopedWindowSystem(const ScopedWindowSystem&) = delete;
    ScopedWindowSystem& operator=(const ScopedWindowSystem&) = delete;

private:
    IWindowSystem* m_previous;
};

// The cursor names LoadCursor knows, in order; index 0 is the arrow.
inline constexpr const char* kCursorNames[] = {
    "UI_CURSOR_ARROW",     "UI_CURSOR_IBEAM",   "UI_CURSOR_WAIT",      "UI_CURSOR_CROSS",
    "UI_CURSOR_UP_ARROW",  "UI_CURSOR_SIZE_ALL", "UI_CURSOR_SIZE_NWSE", "UI_CURSOR_SIZE_NESW",
    "UI_CURSOR_SIZE_WE",   "UI_CURSOR_SIZE_NS", "UI_CURSOR_NO_DROP",   "UI_CURSOR_HAND",
    "UI_CURSOR_APP_STARTING", "UI_CURSOR_HELP"};
inline constexpr int kCursorCount = 14;
// The index of a cursor name; 0 (the arrow) for any other name.
int CursorIndex(const std::string& name);

} // namespace platform::window
