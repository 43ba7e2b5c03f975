// Another program on the display that owns the CLIPBOARD selection and
// answers each request for it only after a delay, in one piece: TARGETS and
// one text target (UTF8_STRING unless another is named, such as STRING for
// an older program's Latin-1). It writes its window id to a file once the
// selection is its own, and ends when another owner takes it, or after a
// minute. With "endless", the text goes in pieces (INCR) that never end:
// one byte of it each `delay` after the requestor took the last one. With
// "atoms", the text target is answered with a list of atoms instead of text;
// with "wide", in pieces of which the first holds the text's bytes as 32-bit
// items and the next one, empty, ends the transfer.
//
//   clipboard_slow_owner <text file> <delay in ms> <file for the window id> [target [endless|atoms|wide]]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace {

// A requestor that went away meanwhile is no reason to end.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// A requestor being sent pieces that never end (or, wide, two pieces).
struct Endless {
    Window requestor = None;
    Atom property = None;
    size_t sent = 0;
    bool wide = false;
};

void Answer(Display* display, const XSelectionRequestEvent& request, Atom targets, Atom offered,
            const std::string& text, Endless* endless, bool atoms)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property != None ? request.property : request.target;
    if (request.target == targets) {
        const Atom list[] = {targets, offered};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 2);
        reply.property = property;
    } else if (request.target == offered && atoms) {
        const Atom list[] = {targets, offered, XA_STRING};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 3);
        reply.property = property;
    } else if (request.target == offered && endless) {
        // Waits to hear when the requestor has taken each piece.
        XSelectInput(display, request.requestor, PropertyChangeMask);
        const long size = static_cast<long>(text.size());
        XChangeProperty(display, request.requestor, property, XInternAtom(display, "INCR", False), 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
        reply.property = property;
        *endless = Endless{request.requestor, property, 0, endless->wide};
    } else if (request.target == offered) {
        XChangeProperty(display, request.requestor, property, offered, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        reply.property = property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: %s <text file> <delay ms> <id file> [target [endless|atoms|wide]]\n", argv[0]);
        return 2;
    }
    std::ostringstream content;
    content << std::ifstream(argv[1], std::ios::binary).rdbuf();
    const std::string text = content.str();
    const int delayMs = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 3;
    XSetErrorHandler(IgnoreErrors);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom offered = XInternAtom(display, argc >= 5 ? argv[4] : "UTF8_STRING", False);
    const bool wide = argc == 6 && std::string(argv[5]) == "wide";
    const bool endlessPieces = wide || (argc == 6 && std::string(argv[5]) == "endless");
    const bool atoms = argc == 6 && std::string(argv[5]) == "atoms";
    Endless endless;
    endless.wide = wide;
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != window)
        return 4;
    {
        const std::string path = argv[3];
        std::ofstream(path + ".part") << window << "\n";
        std::rename((path + ".part").c_str(), path.c_str());
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        if (XPending(display) == 0) {
            pollfd ready{ConnectionNumber(display), POLLIN, 0};
            poll(&ready, 1, 200);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear)
            break;
        if (event.type == SelectionRequest) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            Answer(display, event.xselectionrequest, targets, offered, text, endlessPieces ? &endless : nullptr,
                   atoms);
        }
        // The requestor took the last piece: the next one, never the end.
        if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete &&
            event.xproperty.window == endless.requestor && event.xproperty.atom == endless.property &&
            !text.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            if (!endless.wide) {
                XChangeProperty(display, endless.requestor, endless.property, offered, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&text[endless.sent++ % text.size()]), 1);
            } else if (endless.sent++ == 0) {
                const std::vector<long> items(text.begin(), text.end());
                XChangeProperty(display, endless.requestor, endless.property, offered, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
            } else if (endless.sent == 2) {
                XChangeProperty(display, endless.requestor, endless.property, offered, 8, PropModeReplace, nullptr, 0);
            }
            XFlush(display);
        }
    }
    XCloseDisplay(display);
    return 0;
}
