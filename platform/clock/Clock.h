#pragma once
// The process's millisecond clock and sleep. Code that paces itself or times
// out (MIDI slices, device waits) asks this service rather than the system, so
// that a test can install a virtual clock and run those waits instantly.
#include <cstdint>

namespace platform::clock {

class IClock
{
public:
    // Milliseconds since an arbitrary start; wraps around after 2^32 ms, so
    // intervals are taken as unsigned differences.
    virtual uint32_t NowMs() = 0;
    // Blocks the caller for `ms` milliseconds (0: gives up the time slice).
    virtual void SleepMs(uint32_t ms) = 0;
    // A moment to measure a pause from, in the clock's own finest unit; and a
    // sleep that ends `ms` milliseconds after such a moment (never sooner),
    // so that work done since the moment counts towards the pause. A clock
    // without finer time than its sleeps sleeps the whole `ms`.
    virtual uint64_t MarkTime() { return 0; }
    virtual void SleepMsSince(uint32_t ms, uint64_t /*mark*/) { SleepMs(ms); }

protected:
    ~IClock() = default;
};

// The clock in force: the installed one, else the real monotonic clock.
uint32_t NowMs();
void SleepMs(uint32_t ms);
uint64_t MarkTime();
void SleepMsSince(uint32_t ms, uint64_t mark);

// The real clock (steady, unaffected by changes of the wall-clock time).
IClock& RealClock();

// Makes `clock` the process's clock and returns the one it replaces; null
// goes back to the real clock. The clock must outlive its installation.
IClock* InstallClock(IClock* clock);

// Installs a clock for the life of a scope, then puts the previous one back.
class ScopedClock
{
public:
    explicit ScopedClock(IClock& clock) : m_previous(InstallClock(&clock)) {}
    ~ScopedClock() { InstallClock(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    IClock* m_previous;
};

} // namespace platform::clock
