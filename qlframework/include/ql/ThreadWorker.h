#pragma once
// A job that runs on a thread: the update engine's task, the thread pool's
// dispatcher, the MIDI layer's captured-data handler.
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

namespace QL {

class LThreadWorker : public virtual LRefCountedObject
{
public:
    // Runs the job with its parameter object (which may be null).
    virtual QLRESULT DoWork(RCPtr<LRefCountedObject>& params) = 0;

protected:
    ~LThreadWorker() override = default;
};

} // namespace QL
