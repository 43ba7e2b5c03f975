#pragma once
// What every window system shares: the message queue and its order, timers,
// invalid areas, capture and key state, and the translation of raw input
// (pointer, buttons with click counts, wheel, keys, text, focus, window
// changes) into messages. A backend feeds raw input from its display; the
// headless system takes it from tests.
#include <platform/window/FrameImage.h>
#include <platform/window/WindowSystem.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::window {

class WindowSystemBase;

class TopWindowBase : public ITopWindow
{
public:
    TopWindowBase(WindowSystemBase& system, const WindowOptions& options);
    ~TopWindowBase() override;

    // IWindow
    int GetClientWidth() const override { return m_client.width; }
    int GetClientHeight() const override { return m_client.height; }

    // ITopWindow: the state every backend keeps the same way.
    void SetHandler(IMessageHandler* handler) override { m_handler = handler; }
    IMessageHandler* GetHandler() const override { return m_handler; }
    void SetTitle(const std::string& utf8) override;
    std::string GetTitle() const override { return m_title; }
    Rect GetClientScreenRect() const override { return m_client; }
    bool SetClientScreenRect(const Rect& rect) override;
    void SetClientSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) override;
    bool Show(int32_t showCommand) override;
    bool IsVisible() const override { return m_visible; }
    bool IsMinimized() const override { return m_minimized; }
    bool IsMaximized() const override { return m_maximized; }
    void Enable(bool enabled) override { m_enabled = enabled; }
    bool IsEnabled() const override { return m_enabled; }
    bool SetFocus() override;
    bool HasFocus() const override;
    void Invalidate(const Rect& rect) override;
    void InvalidateAll() override;
    bool GetUpdateRect(Rect& rect) const override;
    void Validate() override { m_invalid = Rect{}; }
    void SetTimer(uint32_t id, uint32_t periodMs) override;
    void KillTimer(uint32_t id) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override;
    bool IsPointerInside() const override { return m_pointerInside; }
    void GetPointer(int32_t& x, int32_t& y) const override;
    void SetCursor(Cursor* cursor) override;

    uint64_t Serial() const noexcept { return m_serial; }
    Cursor* GetCursor() const noexcept { return m_cursor; }

protected:
    friend class WindowSystemBase;
    // What the backend does on the display; the base has already updated its state.
    virtual void ApplyTitle() {}
    virtual void ApplyClientRect() {}
    virtual void ApplyLimits() {}
    virtual void ApplyShow(int32_t /*showCommand*/) {}
    virtual bool ApplyFocus() { return true; }
    virtual void ApplyCursor() {}

    WindowSystemBase& m_system;
    IMessageHandler* m_handler = nullptr;
    std::string m_title;
    Rect m_client;
    int32_t m_minWidth = 0, m_minHeight = 0, m_maxWidth = 0, m_maxHeight = 0;
    bool m_visible = false;
    bool m_minimized = false;
    bool m_maximized = false;
    bool m_enabled = true;
    bool m_pointerInside = false;
    int32_t m_pointerX = 0;  // client coordinates
    int32_t m_pointerY = 0;
    Rect m_invalid;  // bounding box; empty: nothing to paint
    Cursor* m_cursor = nullptr;
    uint64_t m_serial;
    struct Timer
    {
        uint32_t period;
        uint32_t due;
    };
    std::map<uint32_t, Timer> m_timers;
};

class WindowSystemBase : public IWindowSystem
{
public:
    WindowSystemBase();
    ~WindowSystemBase() override;

    bool GetMessage(Message& message, uint32_t timeoutMs) override;
    bool HasMessage() override;
    intptr_t DispatchMessage(const Message& message) override;
    intptr_t SendMessage(ITopWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void PostMessage(ITopWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void PostQuitMessage(int32_t exitCode) override;
    void GetKeyState(uint32_t virtualKey, bool& down, bool& toggled) const override;
    bool GetCursorPos(int32_t& x, int32_t& y) const override;
    int32_t ShowCursor(bool show) override;
    ITopWindow* GetActiveWindow() const override { return m_active; }

    // --- Raw input, fed by the backend (or a test) -------------------------
    // Pointer at (x, y) in the window's client coordinates.
    void OnPointerMotion(TopWindowBase* window, int32_t x, int32_t y);
    // button: 1 left, 2 middle, 3 right; clicks: the display's click count.
    void OnButton(TopWindowBase* window, int32_t button, bool down, int32_t clicks, int32_t x, int32_t y);
    // Notches (fractions allowed); positive y away from the user, positive x right.
    void OnWheel(TopWindowBase* window, double dx, double dy);
    // vk is side-specific for modifiers (LSHIFT, RCONTROL, LMENU ...).
    void OnKey(TopWindowBase* window, uint32_t vk, bool down, bool repeat, bool extended, uint32_t scancode);
    void OnText(TopWindowBase* window, const std::string& utf8);
    void OnFocus(TopWindowBase* window, bool gained);
    void OnPointerInside(TopWindowBase* window, bool inside);
    void OnCloseButton(TopWindowBase* window);
    void OnResized(TopWindowBase* window, int32_t width, int32_t height, uint32_t sizeKind);
    // The client origin moved to (x, y) on the screen.
    void OnMoved(TopWindowBase* window, int32_t x, int32_t y);
    void OnExposed(TopWindowBase* window);
    void OnDisplayChanged();

    // --- For windows --------------------------------------------------------
    void Register(TopWindowBase* window);
    void Unregister(TopWindowBase* window);
    void SetCaptureWindow(TopWindowBase* window);  // null: release
    TopWindowBase* GetCaptureWindow() const noexcept { return m_capture; }
    void SetActive(TopWindowBase* window) { m_active = window; }
    uint32_t HeldButtons() const;  // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON
    bool IsPointerGrabbed() const noexcept { return m_grabbed; }

protected:
    // Waits at most `timeoutMs` for display events and feeds them (0: only
    // what is there). Returns whether anything was fed.
    virtual bool PumpBackend(uint32_t timeoutMs) = 0;
    // Wakes a PumpBackend blocked on another thread's post.
    virtual void Wake() {}
    virtual void GrabPointer(TopWindowBase* window, bool grab) = 0;
    // Whether waiting in PumpBackend lets time pass (false: a virtual clock
    // the test advances).
    virtual bool WaitsInRealTime() const { return true; }
    // The pointer's screen position, for backends that track it themselves.
    int32_t m_screenPointerX = 0;
    int32_t m_screenPointerY = 0;

private:
    using KeyStates = std::array<uint8_t, 256>;  // 0x80 down, 0x01 toggled
    struct Entry
    {
        Message message;
        uint64_t serial;
        KeyStates keys{};  // input: the keys as they were when it was queued
    };
    void QueueInput(TopWindowBase* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // `keys`, when given, gets the taken entry's key states.
    bool TakeQueued(std::deque<Entry>& queue, Message& message, KeyStates* keys = nullptr);
    bool TakePaintOrTimer(Message& message);
    uint32_t MouseKeys() const;
    void UpdateGrab();
    bool IsDown(uint32_t vk) const { return (m_keys[vk & 0xFF] & 0x80) != 0; }

    mutable std::mutex m_postLock;
    std::deque<Entry> m_posted;
    std::deque<Entry> m_input;
    // Keyed by the window's ITopWindow address, so that a message naming a
    // window already gone is recognised without touching the window.
    struct Live
    {
        TopWindowBase* window;
        uint64_t serial;
    };
    std::unordered_map<const ITopWindow*, Live> m_live;
    TopWindowBase* m_active = nullptr;
    TopWindowBase* m_capture = nullptr;
    bool m_grabbed = false;
    KeyStates m_keys{};  // as the latest input fed left them
    // What GetKeyState answers while input messages are handled: the keys as
    // they were when the message last taken was queued. A burst of input is
    // fed whole before its first message is handled, and a modifier released
    // late in the burst still counts for the keys pressed while it was held.
    KeyStates m_messageKeys{};
    bool m_keysOfMessage = false;  // false once the queue ran dry: m_keys
    int32_t m_cursorCount = 0;
};

// UTF-8 to UTF-16 code units; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);

} // namespace platform::window
