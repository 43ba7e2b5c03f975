// Threads on the standard library over pthreads. A thread cannot be created
// suspended here, so it starts and waits behind a gate that Resume opens.
// Priorities map to per-thread nice values; raising one usually needs
// privileges the program does not have, and a refusal is ignored, as the
// system's own priority changes may fail without consequence.
#include "EventRecord.h"

#include <ql/Exception.h>
#include <ql/Thread.h>

#include <condition_variable>
#include <mutex>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

namespace QL {

class ThreadRecord
{
public:
    enum class Gate { Suspended, Resumed, Abandoned };

    ThreadRecord(Thread::StartRoutine routine, void* argument) : routine(routine), argument(argument) {}

    const Thread::StartRoutine routine;
    void* const argument;

    std::mutex mutex;
    std::condition_variable changed;
    Gate gate = Gate::Suspended;
    bool finished = false;
    int priority = Thread::THREAD_PRIORITY_NORMAL;
    bool priorityChanged = false;
    bool boost = true;
    pid_t tid = 0;  // the kernel's id while the thread is alive, else 0
};

namespace {

ThreadsDetail::SimulatedFailures g_threadFailures;
thread_local ThreadRecord* t_current = nullptr;

bool IsValidPriority(int priority)
{
    switch (priority) {
    case Thread::THREAD_PRIORITY_IDLE:
    case Thread::THREAD_PRIORITY_LOWEST:
    case Thread::THREAD_PRIORITY_BELOW_NORMAL:
    case Thread::THREAD_PRIORITY_NORMAL:
    case Thread::THREAD_PRIORITY_ABOVE_NORMAL:
    case Thread::THREAD_PRIORITY_HIGHEST:
    case Thread::THREAD_PRIORITY_TIME_CRITICAL:
        return true;
    default:
        return false;
    }
}

int NiceValue(int priority)
{
    switch (priority) {
    case Thread::THREAD_PRIORITY_IDLE: return 19;
    case Thread::THREAD_PRIORITY_LOWEST: return 10;
    case Thread::THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case Thread::THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case Thread::THREAD_PRIORITY_HIGHEST: return -10;
    case Thread::THREAD_PRIORITY_TIME_CRITICAL: return -20;
    default: return 0;
    }
}

// Called with the record's mutex held, so the tid names a live thread.
void ApplyPriority(const ThreadRecord& record)
{
    if (record.tid != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(record.tid), NiceValue(record.priority));  // best effort
}

void Entry(std::shared_ptr<ThreadRecord> record)
{
    t_current = record.get();
    {
        std::unique_lock<std::mutex> lock(record->mutex);
        record->tid = gettid();
        if (record->priorityChanged)
            ApplyPriority(*record);
        record->changed.wait(lock, [&] { return record->gate != ThreadRecord::Gate::Suspended; });
        if (record->gate == ThreadRecord::Gate::Abandoned) {
            record->tid = 0;
            record->finished = true;
            record->changed.notify_all();
            return;
        }
    }
    record->routine(record->argument);
    std::lock_guard<std::mutex> lock(record->mutex);
    record->tid = 0;
    record->finished = true;
    record->changed.notify_all();
}

} // namespace

Thread::Thread(StartRoutine routine, void* argument)
{
    if (!routine)
        QL_THROW_INVALID_ARGUMENT("QL::Thread::Thread", "no start routine");
    if (g_threadFailures.Take())
        QL_THROW_RUNTIME_ERROR("QL::Thread::Thread", "thread creation failed");
    m_record = std::make_shared<ThreadRecord>(routine, argument);
    try {
        m_thread = std::thread(Entry, m_record);
    } catch (const std::system_error& error) {
        QL_THROW_RUNTIME_ERROR("QL::Thread::Thread", std::string("thread creation failed: ") + error.what());
    }
}

Thread::~Thread()
{
    bool finished;
    {
        std::lock_guard<std::mutex> lock(m_record->mutex);
        if (m_record->gate == ThreadRecord::Gate::Suspended) {
            m_record->gate = ThreadRecord::Gate::Abandoned;
            m_record->changed.notify_all();
        }
        finished = m_record->finished;
    }
    // A thread that has returned from its routine is only leaving: collect it.
    // Any other keeps running on its own (it shares the record).
    if (finished && !IsCurrentThread())
        m_thread.join();
    else
        m_thread.detach();
}

uint32_t Thread::Resume()
{
    std::lock_guard<std::mutex> lock(m_record->mutex);
    if (m_record->gate != ThreadRecord::Gate::Suspended)
        return 0;
    m_record->gate = ThreadRecord::Gate::Resumed;
    m_record->changed.notify_all();
    return 1;
}

bool Thread::SetPriority(int priority)
{
    if (!IsValidPriority(priority))
        return false;
    std::lock_guard<std::mutex> lock(m_record->mutex);
    m_record->priority = priority;
    m_record->priorityChanged = true;
    ApplyPriority(*m_record);
    return true;
}

bool Thread::SetPriorityBoost(bool enable)
{
    // Linux has no dynamic boost to switch; the wish is recorded.
    std::lock_guard<std::mutex> lock(m_record->mutex);
    m_record->boost = enable;
    return true;
}

bool Thread::IsFinished() const
{
    std::lock_guard<std::mutex> lock(m_record->mutex);
    return m_record->finished;
}

bool Thread::WaitForFinish(uint32_t milliseconds) const
{
    const auto deadline = ThreadsDetail::WaitDeadline(milliseconds);
    std::unique_lock<std::mutex> lock(m_record->mutex);
    const auto finished = [this] { return m_record->finished; };
    if (deadline)
        return m_record->changed.wait_until(lock, *deadline, finished);
    m_record->changed.wait(lock, finished);
    return true;
}

bool Thread::IsCurrentThread() const
{
    return t_current == m_record.get();
}

int Thread::GetPriority() const
{
    std::lock_guard<std::mutex> lock(m_record->mutex);
    return m_record->priority;
}

bool Thread::IsPriorityBoostEnabled() const
{
    std::lock_guard<std::mutex> lock(m_record->mutex);
    return m_record->boost;
}

int Thread::GetCurrentThreadPriority()
{
    if (!t_current)
        return THREAD_PRIORITY_NORMAL;
    std::lock_guard<std::mutex> lock(t_current->mutex);
    return t_current->priority;
}

void Thread::SimulateCreationFailures(uint32_t count, uint32_t after)
{
    g_threadFailures.Arm(count, after);
}

} // namespace QL
