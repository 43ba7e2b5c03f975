#include "Engine/MidiPort.h"
#include "Engine/MidiComm.h"

namespace QL {

LMidiPort::LMidiPort(const WString& requestedName, LMidiComm* owner) : m_requestedName(requestedName), m_owner(owner)
{
}

platform::midi::MidiApi& LMidiPort::Api() const
{
    return m_owner->GetMidiApi();
}

int32_t LMidiPort::Release() const
{
    // The owner's reference outlives the lock: the port may go here, and
    // with it its own reference to the owner.
    const RCPtr<LMidiComm> owner = m_owner;
    MutexLock open(owner->m_openLock);
    return LRefCountedObject::Release();
}

QLRESULT LMidiPort::ReleaseInternalReferences()
{
    LeaveOwner();
    return LRefCountedObject::ReleaseInternalReferences();
}

} // namespace QL
