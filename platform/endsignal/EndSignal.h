#pragma once
// Requests from outside to end the program (SIGINT, SIGTERM, SIGHUP) are not
// allowed to kill it where it stands: a program that is writing to a device
// must finish in order (abort, wait for its worker, report). Once watched,
// such a request calls the handler on a thread of the service's own; the
// program ends in its own time. A second request ends the process at once,
// with status 128 + the signal: the user insists.
//
// Threads: Watch must be called before the program starts any other thread
// (the signals are held back from every thread made afterwards), once.
#include <functional>

namespace platform::endsignal {

// The signal number of the request, on the watching thread.
using Handler = std::function<void(int signal)>;

// Starts watching; false when it cannot (the signals then act as before).
bool Watch(Handler handler);

// Whether a request has arrived since Watch: from any thread, for a wait
// that has no other way to learn it should end.
bool Requested();

} // namespace platform::endsignal
