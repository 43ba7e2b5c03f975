// Xlib reports a broken connection in two steps: the process-wide I/O error
// handler, then the connection's exit handler (libX11 1.8), whose default
// calls exit(). Ours tells the program and returns; the connection's exit
// handler, set on each connection as it opens, returns too, and Xlib then
// marks the connection dead so that later calls on it return at once.
#include <platform/window/DisplayLoss.h>
#include <platform/window/linux/X11Connection.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>

namespace platform::window {

namespace {

DisplayLostHandler& Handler()
{
    static DisplayLostHandler handler;
    return handler;
}

std::atomic<bool> g_watching{false};
std::atomic<bool> g_lost{false};

int OnConnectionBroken(Display* display)
{
    if (g_lost.exchange(true))
        return 0;  // another connection of ours went with the server: told once
    std::fprintf(stderr, "the connection to the display %s is lost: the program ends\n",
                 display != nullptr ? DisplayString(display) : "");
    std::fflush(stderr);
    Handler()();
    return 0;
}

// Where a break found inside ReadLeavingOnLoss goes, on that thread.
thread_local std::jmp_buf* t_leave = nullptr;

void StayDead(Display*, void*)
{
    if (std::jmp_buf* const leave = t_leave) {
        t_leave = nullptr;
        std::longjmp(*leave, 1);
    }
}

} // namespace

bool WatchDisplayLoss(DisplayLostHandler handler)
{
    if (!handler || g_watching.load())
        return false;
    Handler() = std::move(handler);
    XSetIOErrorHandler(&OnConnectionBroken);
    g_watching.store(true);
    return true;
}

bool IsDisplayLost()
{
    return g_lost.load();
}

bool IsConnectionClosed(Display* display)
{
    if (display == nullptr)
        return false;
    if (g_lost.load())
        return true;
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0)
        return false;
    bool closed = (ready.revents & (POLLHUP | POLLERR)) != 0;
    if (!closed) {
        char byte = 0;
        const ssize_t got = ::recv(ready.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
    if (closed && g_watching.load())
        OnConnectionBroken(display);
    return closed;
}

bool ReadLeavingOnLoss(void (*read)(void*), void* context)
{
    std::jmp_buf leave;
    std::jmp_buf* const outer = t_leave;
    if (setjmp(leave) != 0) {
        t_leave = outer;
        return false;
    }
    t_leave = &leave;
    read(context);
    t_leave = outer;
    return true;
}

void KeepOnLoss(Display* display)
{
    // Unwatched, Xlib's default stays: nobody would end the program.
    if (display != nullptr && g_watching.load())
        XSetIOErrorExitHandler(display, &StayDead, nullptr);
}

} // namespace platform::window
