#pragma once
// A MIDI output device opened by the port manager (LMidiComm). Messages go out
// through LMidiComm::Send: one short message, or one long message at a time
// that the device must take within the manager's send time-out.
//
// Its device is open from a successful LMidiComm::OpenRenderPort until the
// last reference from outside the manager goes.
#include "Engine/MidiPort.h"

#include <ql/Event.h>
#include <ql/Mutex.h>

#include <platform/clock/Clock.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace QL {

class LMidiRenderPort : public LMidiPort
{
public:
    bool IsOpen() const noexcept { return m_handle.load() != nullptr; }
    // When the driver was last done with a long message, as the platform
    // clock marks time (0 before the first): a pause after a message counts
    // from there, not from when the sender got to run again.
    uint64_t GetDoneMark() const noexcept { return m_doneMark.load(); }

protected:
    LMidiRenderPort(const WString& requestedName, LMidiComm* owner);
    ~LMidiRenderPort() override;

private:
    friend class LMidiComm;

    // With the manager's open lock held.
    platform::midi::Result OpenDevice();
    void CloseDevice();
    // The byte count, or E_FAIL; `count` is at least 1.
    int32_t SendBytes(const signed char* bytes, uint32_t count, uint32_t timeoutMs);
    int32_t SendLong(platform::midi::OutHandle handle, const signed char* bytes, uint32_t count, uint32_t timeoutMs);
    // The driver is done with a long message; list lock held.
    void OnDone() const
    {
        m_doneMark.store(platform::clock::MarkTime());
        m_doneLight.Set();
    }
    void LeaveOwner() override;

    // Written under the manager's list lock and this port's send lock.
    std::atomic<platform::midi::OutHandle> m_handle{nullptr};
    // Set while no long message is in the driver's hands.
    TrafficLight m_doneLight;
    mutable std::atomic<uint64_t> m_doneMark{0};
    // One sender at a time: waiting for the light and taking it must be one
    // step, and the message below is shared by all sends.
    Mutex m_sendLock;
    // The long message being sent. A member, not a local, so that its memory
    // lives as long as the driver could possibly touch it.
    platform::midi::MidiHeader m_message;
    std::vector<uint8_t> m_messageBytes;
};

} // namespace QL
