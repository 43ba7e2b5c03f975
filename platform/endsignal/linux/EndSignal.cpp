// sigwait on a thread of its own: the handler runs as ordinary code, not in a
// signal handler, so it may take locks and log.
#include <platform/endsignal/EndSignal.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace platform::endsignal {

namespace {

sigset_t EndSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

std::atomic<bool> g_requested{false};

} // namespace

bool Requested()
{
    return g_requested.load();
}

bool Watch(Handler handler)
{
    static std::atomic<bool> watching{false};
    if (!handler || watching.exchange(true))
        return false;
    const sigset_t set = EndSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return false;
    try {
        std::thread([set, handler = std::move(handler)] {
            bool handled = false;
            for (;;) {
                int signal = 0;
                if (sigwait(&set, &signal) != 0)
                    continue;
                if (handled)
                    std::_Exit(128 + signal);  // asked twice: no more waiting
                handled = true;
                g_requested.store(true);
                handler(signal);
            }
        }).detach();
    } catch (...) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return false;
    }
    return true;
}

} // namespace platform::endsignal
