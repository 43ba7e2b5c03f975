// Splash windows straight on Xlib: each on a display connection of its own,
// so that the splash thread never shares one with the user-interface thread.
#include <platform/window/SplashWindow.h>
#include <platform/window/linux/X11Connection.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>

namespace platform::window {

namespace {

class X11SplashWindow final : public ISplashWindow
{
public:
    X11SplashWindow(Display* display, ::Window window, const Rect& area)
        : m_display(display), m_window(window), m_area(area)
    {
        m_gc = XCreateGC(m_display, m_window, 0, nullptr);
    }
    ~X11SplashWindow() override
    {
        XFreeGC(m_display, m_gc);
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }

    void Present(const std::vector<uint32_t>& pixels) override
    {
        if (pixels.size() != static_cast<size_t>(m_area.width) * static_cast<size_t>(m_area.height))
            return;
        // A 24-bit TrueColor visual takes the pixels as they are (alpha ignored).
        std::vector<uint32_t> copy(pixels);
        XImage* image = XCreateImage(m_display, DefaultVisual(m_display, DefaultScreen(m_display)), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(copy.data()), static_cast<unsigned>(m_area.width),
                                     static_cast<unsigned>(m_area.height), 32, m_area.width * 4);
        if (image == nullptr)
            return;
        XPutImage(m_display, m_window, m_gc, image, 0, 0, 0, 0, static_cast<unsigned>(m_area.width),
                  static_cast<unsigned>(m_area.height));
        image->data = nullptr;  // the vector owns the pixels
        XDestroyImage(image);
        XFlush(m_display);
    }

    uint64_t GetNativeId() const override { return m_window; }

private:
    Display* m_display;
    ::Window m_window;
    GC m_gc;
    Rect m_area;
};

// A connection of its own. The server may turn a connection away for a
// moment (its queue of new clients full while others start); the splash is
// asked for again a few times before it is given up.
Display* OpenDisplay()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            KeepOnLoss(display);
            return display;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

class X11SplashWindowFactory final : public ISplashWindowFactory
{
public:
    std::unique_ptr<ISplashWindow> Create(const Rect& area, std::string* error) override
    {
        Display* display = OpenDisplay();
        if (display == nullptr) {
            if (error)
                *error = "no X display";
            return nullptr;
        }
        const int screen = DefaultScreen(display);
        if (DefaultDepth(display, screen) != 24 && DefaultDepth(display, screen) != 32) {
            if (error)
                *error = "the display is not a true-colour one";
            XCloseDisplay(display);
            return nullptr;
        }
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;  // a pop-up: no frame, no task-bar entry, no focus
        attributes.background_pixel = WhitePixel(display, screen);
        const ::Window window = XCreateWindow(display, RootWindow(display, screen), area.x, area.y,
                                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), 0,
                                              CopyFromParent, InputOutput, CopyFromParent,
                                              CWOverrideRedirect | CWBackPixel, &attributes);
        XStoreName(display, window, "SplashWnd");
        XMapRaised(display, window);
        XSync(display, False);
        return std::make_unique<X11SplashWindow>(display, window, area);
    }

    Rect GetWorkArea() override
    {
        Display* display = OpenDisplay();
        if (display == nullptr)
            return Rect{0, 0, 0, 0};
        const int screen = DefaultScreen(display);
        const Rect area{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
        XCloseDisplay(display);
        return area;
    }
};

std::atomic<ISplashWindowFactory*> g_installed{nullptr};

} // namespace

ISplashWindowFactory& CurrentSplashWindowFactory()
{
    static X11SplashWindowFactory system;
    ISplashWindowFactory* installed = g_installed.load();
    return installed ? *installed : system;
}

ISplashWindowFactory* SetSplashWindowFactory(ISplashWindowFactory* factory)
{
    return g_installed.exchange(factory);
}

} // namespace platform::window
