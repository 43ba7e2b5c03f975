#pragma once
// A clock that only moves when told: a sleep advances it by the time slept and
// returns at once, so timed code runs instantly and its waits can be checked
// exactly. Safe to use from several threads.
#include <platform/clock/Clock.h>

#include <atomic>
#include <cstdint>

namespace platform::clock {

class VirtualClock final : public IClock
{
public:
    explicit VirtualClock(uint32_t startMs = 0) : m_now(startMs) {}

    uint32_t NowMs() override { return m_now.load(); }
    // Advances the time by `ms` and yields, so other threads may run.
    void SleepMs(uint32_t ms) override;

    // Moves the time forward (wrapping like the real 32-bit timer).
    void Advance(uint32_t ms) { m_now.fetch_add(ms); }
    void Set(uint32_t ms) { m_now.store(ms); }

    // Sleeps taken on this clock, and their total length.
    uint32_t GetSleepCount() const { return m_sleeps.load(); }
    uint64_t GetSleptMs() const { return m_slept.load(); }

private:
    std::atomic<uint32_t> m_now;
    std::atomic<uint32_t> m_sleeps{0};
    std::atomic<uint64_t> m_slept{0};
};

} // namespace platform::clock
