#include <platform/clock/Clock.h>

#include <atomic>

namespace platform::clock {

namespace {

// Null means the real clock; read on every call, from any thread.
std::atomic<IClock*> g_installed{nullptr};

IClock& Current()
{
    IClock* clock = g_installed.load(std::memory_order_acquire);
    return clock ? *clock : RealClock();
}

} // namespace

uint32_t NowMs()
{
    return Current().NowMs();
}

void SleepMs(uint32_t ms)
{
    Current().SleepMs(ms);
}

uint64_t MarkTime()
{
    return Current().MarkTime();
}

void SleepMsSince(uint32_t ms, uint64_t mark)
{
    Current().SleepMsSince(ms, mark);
}

IClock* InstallClock(IClock* clock)
{
    IClock* previous = g_installed.exchange(clock, std::memory_order_acq_rel);
    return previous ? previous : &RealClock();
}

} // namespace platform::clock
