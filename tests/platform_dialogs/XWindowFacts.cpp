#include "XWindowFacts.h"

#include <platform/window/linux/SdlNativeId.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace boxtest {

XWindowFacts ReadXWindowFacts(uint64_t windowId)
{
    XWindowFacts facts;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return facts;
    const auto window = static_cast<Window>(windowId);
    Window parent = 0;
    if (XGetTransientForHint(display, window, &parent))
        facts.transientFor = parent;
    Window child = 0;
    facts.read = XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &facts.rootX, &facts.rootY,
                                       &child) != 0;
    XCloseDisplay(display);
    return facts;
}

uint64_t X11IdOf(SDL_Window* window)
{
    return platform::window::X11WindowIdOf(window);
}

} // namespace boxtest
