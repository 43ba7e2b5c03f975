#pragma once
// A lost connection to the display (the session ends, the X server
// restarts, a forwarded connection drops) must not end the program where it
// stands. Xlib's own answer is exit(), which runs the process's destructors
// while job threads still write to a device. Once watched, a connection of
// the window service that breaks stays open but dead (its calls return at
// once, nothing waits on it), and the handler is called: the program then
// ends in its own time, as it does on an end signal.
//
// Threads: Watch once, before any connection to the display is opened. The
// handler runs once, on the thread whose call found the loss (any thread
// that talks to the display), and must not talk to the display itself.
#include <functional>

namespace platform::window {

using DisplayLostHandler = std::function<void()>;

// Starts watching; false when a watch runs already or the handler is empty.
bool WatchDisplayLoss(DisplayLostHandler handler);

// Whether a connection of the window service has been lost.
bool IsDisplayLost();

} // namespace platform::window
