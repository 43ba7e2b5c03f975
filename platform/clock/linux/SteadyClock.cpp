// The real clock: CLOCK_MONOTONIC, a millisecond timer that never jumps with
// the wall-clock time.
#include <platform/clock/Clock.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>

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

    // At least `ms`, and as little more as the system allows: paced senders
    // (a slice, then its pause) add every oversleep to their run time. The
    // thread's timer slack goes down to the least, the sleep runs to an
    // absolute deadline (interruptions and late wake-ups do not add up), and
    // the last stretch is spent yielding rather than waiting for a timer
    // wake-up that may come late on a busy machine. That stretch is short
    // (a timer wake-up with the least slack is rarely later than it): a
    // longer one spends a core on every pause.
    void SleepMs(uint32_t ms) override
    {
        if (ms == 0) {
            sched_yield();
            return;
        }
        SleepMsSince(ms, MarkTime());
    }

    uint64_t MarkTime() override { return static_cast<uint64_t>(NowNs()); }

    void SleepMsSince(uint32_t ms, uint64_t mark) override
    {
        thread_local bool slackSet = false;
        if (!slackSet) {
            prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
            slackSet = true;
        }
        const int64_t deadline = static_cast<int64_t>(mark) + int64_t{ms} * 1000000;
        if (NowNs() >= deadline)
            return;
        const int64_t spinFrom = deadline - std::min<int64_t>(kYieldWindowNs, int64_t{ms} * 1000000 / 4);
        const timespec wake{static_cast<time_t>(spinFrom / 1000000000), static_cast<long>(spinFrom % 1000000000)};
        // A signal cuts a sleep short; sleep on to the same deadline.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
        }
        while (NowNs() < deadline)
            sched_yield();
    }

private:
    static constexpr int64_t kYieldWindowNs = 50000;

    static int64_t NowNs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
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
