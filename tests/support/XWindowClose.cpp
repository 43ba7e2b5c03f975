#include "XWindowClose.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>

namespace qltest {

namespace {

bool Property(Display* display, Window window, const char* name, const char* type, std::string& value)
{
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           XInternAtom(display, type, False), &actual, &format, &items, &after, &data) != Success ||
        data == nullptr)
        return false;
    const size_t bytes = format == 32 ? items * sizeof(long) : items * static_cast<size_t>(format / 8);
    value.assign(reinterpret_cast<const char*>(data), bytes);
    XFree(data);
    return true;
}

// Calls `act` with the first top-level window of the process; false when
// there is none.
bool WithWindowOf(pid_t process, const std::function<void(Display*, Window)>& act)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !found; ++i) {
            std::string pid;
            if (!Property(display, children[i], "_NET_WM_PID", "CARDINAL", pid) || pid.size() < sizeof(long) ||
                *reinterpret_cast<const long*>(pid.data()) != process)
                continue;
            act(display, children[i]);
            found = true;
        }
        if (children)
            XFree(children);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return found;
}

} // namespace

bool GetWindowTitleOf(pid_t process, std::string& title)
{
    return WithWindowOf(process, [&](Display* display, Window window) {
        Property(display, window, "_NET_WM_NAME", "UTF8_STRING", title);
    });
}

bool CloseWindowOf(pid_t process)
{
    return WithWindowOf(process, [](Display* display, Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    });
}

} // namespace qltest
