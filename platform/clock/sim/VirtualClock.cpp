#include <platform/clock/sim/VirtualClock.h>

#include <thread>

namespace platform::clock {

void VirtualClock::SleepMs(uint32_t ms)
{
    m_slept.fetch_add(ms);
    m_sleeps.fetch_add(1);
    Advance(ms);
    std::this_thread::yield();
}

} // namespace platform::clock
