#pragma once
// The framework's lock: a critical section that the thread holding it may
// enter again (the notification code takes some locks twice on one thread),
// and the scoped lock every locked block is written with.
#include <mutex>

namespace QL {

class Mutex
{
public:
    Mutex() = default;
    virtual ~Mutex() = default;

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Enters the critical section, waiting while another thread holds it.
    void Lock() { m_mutex.lock(); }
    // Leaves it; each Lock needs one Unlock on the same thread.
    void Unlock() { m_mutex.unlock(); }
    // Enters only when that needs no wait.
    bool TryLock() { return m_mutex.try_lock(); }

    // The standard names, so standard lock helpers work on a Mutex too.
    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a mutex for the life of a scope. A null mutex is allowed and locks
// nothing: owners whose lock is optional (pools used by one thread) pass it
// as they hold it.
class MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) : m_mutex(&mutex) { m_mutex->Lock(); }
    explicit MutexLock(Mutex* mutex) : m_mutex(mutex)
    {
        if (m_mutex)
            m_mutex->Lock();
    }
    ~MutexLock()
    {
        if (m_mutex)
            m_mutex->Unlock();
    }

    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* m_mutex;
};

} // namespace QL
