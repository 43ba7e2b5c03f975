// The real clock: CLOCK_MONOTONIC, a millisecond timer that never jumps with
// the wall-clock time.
#include <platform/clock/Clock.h>

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace platform::clock {

namespace {

class SteadyClock final : public IClock
{
public:
    uint32_t NowMs() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
        return static_cast<uint32_t>(ms);  // wraps like a 32-bit millisecond timer
    }

    void SleepMs(uint32_t ms) override
    {
        if (ms == 0) {
            sched_yield();
            return;
        }
        timespec remaining{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
        // A signal cuts a sleep short; sleep the rest.
        while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
        }
    }
};

} // namespace

IClock& RealClock()
{
    // Never destroyed: threads may still ask for the time during exit.
    static SteadyClock* clock = new SteadyClock;
    return *clock;
}

} // namespace platform::clock
