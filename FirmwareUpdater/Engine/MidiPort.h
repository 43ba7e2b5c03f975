#pragma once
// What the MIDI input and output ports share: the name asked for, the device
// opened, the manager (LMidiComm) that owns them, and their release, which
// takes them out of the manager's list, closing the device, once only the list
// and the releasing holder are left.
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <platform/midi/MidiApi.h>

namespace QL {

class LMidiComm;

class LMidiPort : public virtual LRefCountedObject
{
public:
    // The name given to OpenCapturePort / OpenRenderPort.
    const WString& GetRequestedName() const noexcept { return m_requestedName; }
    // The device opened (the last one examined when none matched).
    const WString& GetDeviceName() const noexcept { return m_deviceName; }

    // Releases under the manager's open lock: two holders letting go at once
    // must not both miss being the last one, which would leave the port in
    // the list with its device open and nobody to close it.
    int32_t Release() const override;
    // Leaves the manager's list, which closes the device, once only the list
    // and the caller hold the port.
    QLRESULT ReleaseInternalReferences() override;

protected:
    LMidiPort(const WString& requestedName, LMidiComm* owner);

    // Takes the port out of its manager's list.
    virtual void LeaveOwner() = 0;
    platform::midi::MidiApi& Api() const;

    WString m_requestedName;
    WString m_deviceName;
    RCPtr<LMidiComm> m_owner;

private:
    friend class LMidiComm;
};

} // namespace QL
