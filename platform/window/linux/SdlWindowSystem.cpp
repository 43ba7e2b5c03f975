// The window system on the display, through SDL2 (X11).
#include "SdlInput.h"
#include "SdlNativeId.h"
#include "SdlPresent.h"
#include "SdlVideo.h"

#include <platform/window/DisplayLoss.h>
#include <platform/window/Screen.h>

#include <platform/window/linux/X11Connection.h>

#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace platform::window {

namespace {

// Once the display is lost, nothing is asked of SDL's video any more: its
// X11 layer does not expect a dead connection (it takes the empty answers
// for real ones and crashes on them). The windows live on as memory until
// the program ends.
bool Dead()
{
    return IsDisplayLost();
}

// The X11 class (WM_CLASS) that desktops group and find the window by. SDL
// gives every window of the process one class, read once when its video
// starts; this one is the window's own.
void SetWindowClass(SDL_Window* window, const std::string& name)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (name.empty() || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    std::string text = name;
    XClassHint hint{text.data(), text.data()};
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
}

class SdlWindowSystem;

class SdlTopWindow final : public TopWindowBase
{
public:
    SdlTopWindow(WindowSystemBase& system, const WindowOptions& options, SDL_Window* window)
        : TopWindowBase(system, options), m_window(window), m_dpi(GetScreenLogicalDpi())
    {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        m_client.x = x;
        m_client.y = y;
        m_image = std::make_unique<FrameImage>(options.width, options.height);
        SDL_SetWindowData(window, "ql.window", this);
        if (options.visible)
            InvalidateAll();
    }
    ~SdlTopWindow() override
    {
        SDL_SetWindowData(m_window, "ql.window", nullptr);
        if (!Dead())
            SDL_DestroyWindow(m_window);
    }

    SDL_Window* Sdl() const { return m_window; }
    int GetLogicalDpi() const override { return m_dpi; }

    bool Present(const canvas::Surface& frame, std::span<const PresentRect> rects) override
    {
        // A server that went away is found here rather than inside the
        // presentation's own round trip.
        if (Dead() || IsConnectionClosed(SdlDisplay()))
            return false;
        if (m_image->Width() != m_client.width || m_image->Height() != m_client.height)
            m_image = std::make_unique<FrameImage>(m_client.width, m_client.height);
        if (!m_image->IsUsable())
            return false;
        return PresentImageRects(m_window, *m_image, m_image->Compose(frame, rects));
    }

    uint64_t GetNativeId() const override { return X11WindowIdOf(m_window); }

    bool Raise() override
    {
        if (Dead())
            return false;
        SDL_RaiseWindow(m_window);
        return true;
    }
    bool SetTopMost(bool topMost) override
    {
        if (Dead())
            return false;
        SDL_SetWindowAlwaysOnTop(m_window, topMost ? SDL_TRUE : SDL_FALSE);
        return true;
    }
    bool SetIcon(const uint32_t* argb, int32_t width, int32_t height) override
    {
        if (argb == nullptr || width < 1 || height < 1 || Dead())
            return false;
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
        if (icon == nullptr)
            return false;
        SDL_SetWindowIcon(m_window, icon);
        SDL_FreeSurface(icon);
        return true;
    }

protected:
    void ApplyTitle() override
    {
        if (!Dead())
            SDL_SetWindowTitle(m_window, m_title.c_str());
    }
    void ApplyClientRect() override
    {
        if (Dead())
            return;
        SDL_SetWindowPosition(m_window, m_client.x, m_client.y);
        SDL_SetWindowSize(m_window, m_client.width, m_client.height);
    }
    void ApplyLimits() override
    {
        if (Dead())
            return;
        SDL_SetWindowMinimumSize(m_window, std::max(m_minWidth, 1), std::max(m_minHeight, 1));
        SDL_SetWindowMaximumSize(m_window, m_maxWidth > 0 ? m_maxWidth : canvas::kMaxSurfaceSide,
                                 m_maxHeight > 0 ? m_maxHeight : canvas::kMaxSurfaceSide);
        const bool fixed = m_minWidth > 0 && m_minWidth == m_maxWidth && m_minHeight > 0 && m_minHeight == m_maxHeight;
        SDL_SetWindowResizable(m_window, fixed ? SDL_FALSE : SDL_TRUE);
    }
    void ApplyShow(int32_t command) override
    {
        if (Dead())
            return;
        switch (command) {
        case msg::SW_HIDE: SDL_HideWindow(m_window); break;
        case msg::SW_SHOWMINIMIZED: SDL_MinimizeWindow(m_window); break;
        case msg::SW_SHOWMAXIMIZED: SDL_ShowWindow(m_window), SDL_MaximizeWindow(m_window); break;
        case msg::SW_RESTORE: SDL_RestoreWindow(m_window), SDL_ShowWindow(m_window); break;
        default: SDL_ShowWindow(m_window); break;
        }
    }
    bool ApplyFocus() override
    {
        if (Dead())
            return false;
        SDL_RaiseWindow(m_window);
        return SDL_SetWindowInputFocus(m_window) == 0;
    }
    void ApplyCursor() override
    {
        if (!Dead() && (m_pointerInside || HasFocus()))
        {
            auto* shape = static_cast<SDL_Cursor*>(m_cursor ? m_cursor->native : nullptr);
            SDL_SetCursor(shape ? shape : SDL_GetDefaultCursor());
        }
    }

private:
    SDL_Window* m_window;
    std::unique_ptr<FrameImage> m_image;
    int m_dpi;
};

class SdlWindowSystem final : public WindowSystemBase
{
public:
    SdlWindowSystem() = default;
    ~SdlWindowSystem() override
    {
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    std::unique_ptr<ITopWindow> CreateTopWindow(const WindowOptions& options, std::string* error) override
    {
        auto fail = [error](const std::string& text) {
            if (error != nullptr)
                *error = text;
            return nullptr;
        };
        if (options.width < 1 || options.height < 1 || options.width > canvas::kMaxSurfaceSide ||
            options.height > canvas::kMaxSurfaceSide)
            return fail("window size out of range");
        if (Dead())
            return fail("the display is lost");
        if (!EnsureSdlVideo(error))
            return nullptr;
        if (m_wakeEvent == 0)
            m_wakeEvent = SDL_RegisterEvents(1);
        // A press that gives a window the focus is a press too, as on other
        // desktops: SDL otherwise drops one read together with the focus, so
        // a window that opens under the pointer would lose the first click.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // Made hidden: the class is read when the window is mapped.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (options.resizable)
            flags |= SDL_WINDOW_RESIZABLE;
        SDL_Window* window =
            SDL_CreateWindow(options.title.c_str(), options.x == kAnyPosition ? SDL_WINDOWPOS_UNDEFINED : options.x,
                             options.y == kAnyPosition ? SDL_WINDOWPOS_UNDEFINED : options.y, options.width,
                             options.height, flags);
        if (window == nullptr)
            return fail(std::string("cannot create the window: ") + SDL_GetError());
        SetWindowClass(window, options.windowClass);
        if (options.visible)
            SDL_ShowWindow(window);
        return std::make_unique<SdlTopWindow>(*this, options, window);
    }

    bool SetCursorPos(int32_t x, int32_t y) override
    {
        if (Dead() || !EnsureSdlVideo(nullptr))
            return false;
        m_screenPointerX = x;
        m_screenPointerY = y;
        return SDL_WarpMouseGlobal(x, y) == 0;
    }

    bool GetCursorPos(int32_t& x, int32_t& y) const override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || Dead())
            return WindowSystemBase::GetCursorPos(x, y);
        SDL_GetGlobalMouseState(&x, &y);
        return true;
    }

    Rect GetWorkArea() const override
    {
        SDL_Rect r{0, 0, 0, 0};
        if (Dead() || !EnsureSdlVideo(nullptr) || SDL_GetDisplayUsableBounds(0, &r) != 0)
            return Rect{0, 0, 1024, 768};
        return Rect{r.x, r.y, r.w, r.h};
    }

    Cursor* LoadCursor(const std::string& name) override
    {
        const int index = CursorIndex(name);
        Cursor& cursor = m_cursors[index];
        cursor.index = index;
        if (cursor.native == nullptr && !Dead() && EnsureSdlVideo(nullptr)) {
            // The display has no up-arrow or help shape: those show the arrow.
            static constexpr SDL_SystemCursor kShapes[kCursorCount] = {
                SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_WAIT,
                SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_SIZEALL,
                SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZEWE,
                SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_NO,       SDL_SYSTEM_CURSOR_HAND,
                SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW};
            cursor.native = SDL_CreateSystemCursor(kShapes[index]);
        }
        return &cursor;
    }

    int32_t ShowCursor(bool show) override
    {
        const int32_t count = WindowSystemBase::ShowCursor(show);
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && !Dead())
            SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
        return count;
    }

protected:
    bool PumpBackend(uint32_t timeoutMs) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
            return false;
        Display* display = SdlDisplay();
        if (Dead() || IsConnectionClosed(display))
            return WaitForWake(timeoutMs);
        bool fed = false;
        SDL_Event event;
        if (timeoutMs > 0) {
            if (display != nullptr) {
                // The wait is ours, not SDL's: a server that goes away
                // during it is then found here, before SDL reads from the
                // connection (SDL takes a dead connection's empty answers
                // for real ones and crashes on them).
                WaitForInput(display, std::min<uint32_t>(timeoutMs, 1000));
                if (IsConnectionClosed(display))
                    return WaitForWake(0);
            } else {
                if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<uint32_t>(timeoutMs, 1000))) == 0)
                    return false;
                fed = Feed(event);
            }
        }
        // The display may still go away inside SDL's read: the read is then
        // left where the break is found.
        while (!Dead() && PollLeavingOnLoss(event))
            fed = Feed(event) || fed;
        return fed;
    }

    void Wake() override
    {
        if (m_wakeFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
        }
        if (m_wakeEvent == 0 || m_wakeEvent == static_cast<Uint32>(-1))
            return;
        SDL_Event event{};
        event.type = m_wakeEvent;
        SDL_PushEvent(&event);
    }

    void GrabPointer(TopWindowBase*, bool grab) override
    {
        if (!Dead())
            SDL_CaptureMouse(grab ? SDL_TRUE : SDL_FALSE);
    }

private:
    struct PollCall
    {
        SDL_Event* event;
        int got;
    };

    // SDL_PollEvent; false when the queue is empty or the display broke
    // inside it.
    static bool PollLeavingOnLoss(SDL_Event& event)
    {
        PollCall call{&event, 0};
        const bool whole = ReadLeavingOnLoss(
            [](void* context) {
                auto* c = static_cast<PollCall*>(context);
                c->got = SDL_PollEvent(c->event);
            },
            &call);
        return whole && call.got != 0;
    }

    // Until the server sends something, SDL's queue has an event or the
    // loop is woken (at most `timeoutMs`).
    void WaitForInput(Display* display, uint32_t timeoutMs)
    {
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || XEventsQueued(display, QueuedAlready) > 0)
            return;
        pollfd ready[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(ready, m_wakeFd >= 0 ? 2 : 1, static_cast<int>(timeoutMs));
        uint64_t count = 0;
        if (m_wakeFd >= 0 && (ready[1].revents & POLLIN) != 0)
            [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
    }

    // Without a display only the loop's own wake-ups come (SDL's queue is
    // read without asking the display).
    bool WaitForWake(uint32_t timeoutMs)
    {
        const Uint32 start = SDL_GetTicks();
        for (;;) {
            SDL_Event event;
            if (m_wakeEvent != 0 && m_wakeEvent != static_cast<Uint32>(-1) &&
                SDL_PeepEvents(&event, 1, SDL_GETEVENT, m_wakeEvent, m_wakeEvent) > 0)
                return true;
            if (SDL_GetTicks() - start >= std::min<uint32_t>(timeoutMs, 1000))
                return false;
            SDL_Delay(5);
        }
    }

    bool Feed(const SDL_Event& event)
    {
        if (event.type == m_wakeEvent)
            return true;
        Uint32 id = 0;
        switch (event.type) {
        case SDL_WINDOWEVENT: id = event.window.windowID; break;
        case SDL_MOUSEMOTION: id = event.motion.windowID; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: id = event.button.windowID; break;
        case SDL_MOUSEWHEEL: id = event.wheel.windowID; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: id = event.key.windowID; break;
        case SDL_TEXTINPUT: id = event.text.windowID; break;
        case SDL_DISPLAYEVENT: FeedSdlEvent(*this, nullptr, event); return true;
        default: return false;
        }
        SDL_Window* sdl = SDL_GetWindowFromID(id);
        if (sdl == nullptr)
            return false;
        auto* window = static_cast<SdlTopWindow*>(SDL_GetWindowData(sdl, "ql.window"));
        if (window == nullptr)
            return false;
        FeedSdlEvent(*this, window, event);
        return true;
    }

    Uint32 m_wakeEvent = 0;
    // Wakes the loop's own wait (see WaitForInput); any thread writes it.
    int m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    Cursor m_cursors[kCursorCount];
};

} // namespace

IWindowSystem& DisplayWindowSystem()
{
    static SdlWindowSystem system;
    return system;
}

} // namespace platform::window
