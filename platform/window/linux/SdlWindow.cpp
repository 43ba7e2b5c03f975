// A top-level window through SDL2 (X11), and the start of SDL's video. The client area is SDL's window
// surface; what it shows is also kept in a frame image, so that presenting a
// rectangle composes it exactly as the headless window does and then copies
// just that rectangle to the screen.
#include <platform/window/DisplayLoss.h>
#include <platform/window/FrameImage.h>
#include <platform/window/Screen.h>
#include <platform/window/Window.h>
#include <platform/window/linux/SdlNativeId.h>
#include <platform/window/linux/SdlPresent.h>
#include <platform/window/linux/SdlVideo.h>
#include <platform/window/linux/X11Connection.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::window {

namespace {

class SdlWindow final : public IWindow
{
public:
    SdlWindow(SDL_Window* window, int width, int height) : m_window(window), m_image(width, height), m_dpi(GetScreenLogicalDpi()) {}

    ~SdlWindow() override
    {
        // A lost display is not asked anything more (see SdlWindowSystem.cpp).
        if (!IsDisplayLost())
            SDL_DestroyWindow(m_window);
    }

    int GetClientWidth() const override { return m_image.Width(); }
    int GetClientHeight() const override { return m_image.Height(); }
    int GetLogicalDpi() const override { return m_dpi; }

    bool Present(const canvas::Surface& frame, std::span<const PresentRect> rects) override
    {
        if (IsDisplayLost() || SDL_GetWindowSurface(m_window) == nullptr || !m_image.IsUsable())
            return false;
        std::vector<PresentRect> done = m_image.Compose(frame, rects);
        // The server lost what the window showed (first mapping, uncovering):
        // it is shown again whole from the kept image.
        if (TakeExposure())
            done.assign(1, PresentRect{0, 0, m_image.Width(), m_image.Height()});
        return PresentImageRects(m_window, m_image, done);
    }

    uint64_t GetNativeId() const override { return X11WindowIdOf(m_window); }

    // Waits until the server has shown the window (at most `timeoutMs`).
    void WaitUntilShown(uint32_t timeoutMs)
    {
        const uint32_t start = SDL_GetTicks();
        while (!m_exposed && SDL_GetTicks() - start < timeoutMs) {
            TakeExposure();
            if (!m_exposed)
                SDL_Delay(5);
        }
    }

private:
    // True once for each time the server reported the window's content lost.
    // Until the window service has its own message loop, the window takes
    // its own window events from SDL's queue.
    bool TakeExposure()
    {
        SDL_PumpEvents();
        SDL_Event events[16];
        bool exposed = false;
        int n;
        while ((n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT)) > 0)
            for (int i = 0; i < n; ++i)
                if (events[i].window.windowID == SDL_GetWindowID(m_window) &&
                    (events[i].window.event == SDL_WINDOWEVENT_EXPOSED || events[i].window.event == SDL_WINDOWEVENT_SHOWN))
                    exposed = true;
        if (exposed)
            m_exposed = true;
        return exposed;
    }

    SDL_Window* m_window;
    bool m_exposed = false;
    FrameImage m_image;
    int m_dpi;
};

// SDL names its connection only through a window: a hidden one, made and
// destroyed at once, hands it over.
std::atomic<Display*> g_sdlDisplay{nullptr};

void KeepSdlConnectionOnLoss()
{
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (probe == nullptr)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(probe, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        KeepOnLoss(info.info.x11.display);
        g_sdlDisplay.store(info.info.x11.display);
    }
    SDL_DestroyWindow(probe);
}

} // namespace

Display* SdlDisplay()
{
    return g_sdlDisplay.load();
}

bool EnsureSdlVideo(std::string* error)
{
    // Video stays initialised for the life of the process once it worked:
    // shutting it down unloads the X libraries under the feet of anything that
    // still holds display resources, and a program with windows keeps it anyway.
    static std::mutex mutex;
    static bool videoReady = false;
    std::lock_guard lock(mutex);
    if (!videoReady) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Never the off-screen or dummy fallbacks (a hint gives way to the
        // user's SDL_VIDEODRIVER).
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (error != nullptr)
                *error = std::string("no display: ") + SDL_GetError();
            return false;
        }
        if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::strcmp(driver, "x11") == 0) {
            // SDL would otherwise show a window surface through an OpenGL
            // texture, loading a GL driver (with its threads and tens of
            // megabytes) to show frames drawn in software.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            KeepSdlConnectionOnLoss();
        }
        videoReady = true;
    }
    return true;
}

std::unique_ptr<IWindow> CreateSystemWindow(const std::string& title, int width, int height, std::string* error, int x,
                                            int y)
{
    auto fail = [error](const std::string& text) {
        if (error != nullptr)
            *error = text;
        return nullptr;
    };
    if (width < 1 || height < 1 || width > canvas::kMaxSurfaceSide || height > canvas::kMaxSurfaceSide)
        return fail("window size out of range");
    if (!EnsureSdlVideo(error))
        return nullptr;
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), x == kAnyPosition ? SDL_WINDOWPOS_UNDEFINED : x,
                         y == kAnyPosition ? SDL_WINDOWPOS_UNDEFINED : y, width, height, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        return fail(std::string("cannot create the window: ") + SDL_GetError());
    }
    auto result = std::make_unique<SdlWindow>(window, width, height);
    result->WaitUntilShown(2000);
    return result;
}

} // namespace platform::window
