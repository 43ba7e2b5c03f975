#include <ql/RetriggerableThreader.h>
#include <ql/Thread.h>

#include <atomic>

namespace QL {

// Everything the thread's loop touches. The threader and its thread each hold
// it, so a thread that outlives a timed-out stop (or whose threader is
// destroyed from inside its own job) still finds it intact.
struct RetriggerableThreader::Shared {
    Event wake{true};
    // Written by Trigger only while busy is false, cleared by the thread after
    // the job; the wake event and the busy flag order the two.
    RCPtr<LEvent> done;
    RCPtr<LThreadWorker> worker;
    RCPtr<LRefCountedObject> params;
    std::atomic<bool> busy{false};
    std::atomic<bool> stopping{false};
    // Orders a Trigger and a Stop that meet (the thread pool stops its
    // workers while other threads may still hand them jobs): either the job
    // is stored before stopping is set, and the thread's last pass releases
    // and signals it, or the Trigger sees stopping and fails. Never is a job
    // left behind a thread that has gone.
    std::mutex handOver;
};

RetriggerableThreader::RetriggerableThreader(const WString& name) : m_shared(std::make_shared<Shared>()), m_name(name)
{
    // The thread owns a reference of its own, handed over through its argument.
    auto* threadReference = new std::shared_ptr<Shared>(m_shared);
    try {
        m_thread = std::make_unique<Thread>(&Run, threadReference);
    } catch (...) {
        delete threadReference;
        throw;
    }
    m_thread->SetPriorityBoost(false);
    m_thread->Resume();
}

RetriggerableThreader::~RetriggerableThreader()
{
    Stop();
    // The members go with the last holder of the shared state: here when the
    // thread has ended, else when it ends.
}

uint32_t RetriggerableThreader::Run(void* argument)
{
    const std::unique_ptr<std::shared_ptr<Shared>> reference(static_cast<std::shared_ptr<Shared>*>(argument));
    Shared& shared = **reference;
    while (!shared.stopping.load()) {
        shared.wake.Wait(INFINITE);
        if (!shared.stopping.load() && shared.worker)
            shared.worker->DoWork(shared.params);  // the result is the worker's business
        FinishJob(shared);
    }
    // A job handed over between the last pass and the stop is not run, but is
    // released and signalled like any other. (Stop sets stopping after such a
    // Trigger has stored it, so seeing stopping means seeing the job.)
    FinishJob(shared);
    return 0;
}

void RetriggerableThreader::FinishJob(Shared& shared)
{
    // Each field is emptied before its object is released: a release may run
    // code that triggers this threader again or destroys its owner.
    { const RCPtr<LRefCountedObject> params = std::move(shared.params); }
    { const RCPtr<LThreadWorker> worker = std::move(shared.worker); }
    const RCPtr<LEvent> done = std::move(shared.done);
    // Free before the signal: whoever wakes may trigger the next job at once.
    shared.busy.store(false);
    if (done)
        done->Set();
}

void RetriggerableThreader::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->handOver);
        m_shared->stopping.store(true);
    }
    m_shared->wake.Set();
    // On its own thread (an owner released by its own job) a wait would only
    // wait for itself; the loop ends after the current pass.
    if (m_thread->IsCurrentThread())
        return;
    m_thread->WaitForFinish(m_stopTimeoutMs.load());
}

bool RetriggerableThreader::IsBusy()
{
    if (m_shared->busy.load() && m_thread->IsFinished())
        m_shared->busy.store(false);
    return m_shared->busy.load();
}

QLRESULT RetriggerableThreader::Trigger(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& params,
                                        const RCPtr<LEvent>& doneEvent, int priority)
{
    if (!doneEvent)
        return E_INVALIDARG;
    Shared& shared = *m_shared;
    std::lock_guard<std::mutex> lock(shared.handOver);
    if (shared.stopping.load())
        return E_FAIL;
    if (IsBusy())
        return E_FAIL;
    m_thread->SetPriority(priority);  // a refused priority does not stop the job
    shared.worker = worker;
    shared.params = params;
    shared.done = doneEvent;
    doneEvent->Reset();
    shared.busy.store(true);
    return shared.wake.Set() ? S_OK : E_FAIL;
}

WString RetriggerableThreader::ToString() const
{
    std::lock_guard<std::mutex> lock(m_nameLock);
    return m_name;
}

void RetriggerableThreader::SetName(const WString& name)
{
    std::lock_guard<std::mutex> lock(m_nameLock);
    m_name = name;
}

int RetriggerableThreader::GetPriority() const
{
    return m_thread->GetPriority();
}

} // namespace QL
