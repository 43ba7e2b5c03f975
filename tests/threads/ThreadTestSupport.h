#pragma once
// Helpers of the thread tests: bounded polling (never a fixed sleep as proof),
// a count of the process's threads, and shared objects that report their end.
#include <ql/Event.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/ThreadWorker.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <functional>
#include <thread>

namespace ThreadTest {

// Generous bound for anything that should happen "at once".
inline constexpr uint32_t kPatienceMs = 5000;

// Polls `condition` until it holds or `timeoutMs` passes.
inline bool WaitUntil(const std::function<bool()>& condition, uint32_t timeoutMs = kPatienceMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Threads of this process right now.
inline int CountThreads()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                ++count;
        }
        closedir(dir);
    }
    return count;
}

// The thread count a test starts from. The first thread a process makes can
// start helpers of the runtime (a sanitizer's background thread), so one
// thread is made and joined before the first count.
inline int ThreadBaseline()
{
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    // A joined thread can linger in the count for a moment; take the count
    // once it has held still for a while.
    int count = CountThreads();
    for (int still = 0; still < 20; ++still) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int now = CountThreads();
        if (now != count) {
            count = now;
            still = 0;
        }
    }
    return count;
}

// Waits until every thread started beyond `baseline` has ended. Tests that
// leave a thread to finish on its own end with this, so the next test
// counts from a quiet process.
inline bool ThreadsBackTo(int baseline)
{
    return WaitUntil([&] { return CountThreads() <= baseline; });
}

// Milliseconds an action takes.
inline int64_t ElapsedMs(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// A shared object that counts its own destruction.
class Tracked : public virtual QL::LRefCountedObject
{
public:
    explicit Tracked(std::atomic<int>* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Tracked() override
    {
        if (m_destroyed)
            m_destroyed->fetch_add(1);
    }

private:
    std::atomic<int>* m_destroyed;
};

// A worker that runs the test's function and can report its destruction.
class FunctionWorker : public QL::LThreadWorker
{
public:
    using Body = std::function<QLRESULT(QL::RCPtr<QL::LRefCountedObject>&)>;

    explicit FunctionWorker(Body body, std::atomic<int>* destroyed = nullptr) : m_body(std::move(body)), m_destroyed(destroyed) {}
    ~FunctionWorker() override
    {
        if (m_destroyed)
            m_destroyed->fetch_add(1);
    }

    QLRESULT DoWork(QL::RCPtr<QL::LRefCountedObject>& params) override
    {
        m_runs.fetch_add(1);
        return m_body ? m_body(params) : S_OK;
    }

    int GetRuns() const { return m_runs.load(); }

private:
    Body m_body;
    std::atomic<int>* m_destroyed;
    std::atomic<int> m_runs{0};
};

inline QL::RCPtr<QL::LEvent> NewEvent()
{
    return QL::RCPtr<QL::LEvent>(QL::LEvent::Create());
}

inline QL::RCPtr<FunctionWorker> NewWorker(FunctionWorker::Body body = {}, std::atomic<int>* destroyed = nullptr)
{
    return QL::RCPtr<FunctionWorker>(new FunctionWorker(std::move(body), destroyed));
}

} // namespace ThreadTest
