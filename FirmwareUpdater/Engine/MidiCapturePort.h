#pragma once
// A MIDI input device opened by the port manager (LMidiComm). It keeps three
// 256-byte buffers with the driver for system-exclusive data and joins a
// message that spans several of them; each complete message becomes one
// LMidiCaptureNotificationData, dispatched to the manager's pool thread.
//
// Its device is open and started from a successful LMidiComm::OpenCapturePort
// until the last reference from outside the manager goes.
#include "Engine/MidiCaptureNotificationData.h"
#include "Engine/MidiMessageJoiner.h"
#include "Engine/MidiPort.h"

#include <atomic>
#include <cstdint>

namespace QL {

class LMidiCapturePort : public LMidiPort
{
public:
    static constexpr uint32_t kBufferCount = 3;
    static constexpr uint32_t kBufferSize = 256;
    // The longest system-exclusive message joined from several buffers. A
    // device that never ends its message must not take memory without bound
    // on the driver's thread; such a message is dropped whole.
    static constexpr uint32_t kMaxMessageSize = 65536;

    // One input buffer: its header points at its own data area and carries
    // the buffer's own address as user value.
    struct InputBuffer {
        InputBuffer();
        InputBuffer(const InputBuffer&) = delete;
        InputBuffer& operator=(const InputBuffer&) = delete;

        platform::midi::MidiHeader header;
        uint8_t data[kBufferSize] = {};
        platform::midi::InHandle preparedWith = nullptr;  // null while unprepared
    };

    bool IsOpen() const noexcept { return m_handle.load() != nullptr; }

protected:
    LMidiCapturePort(const WString& requestedName, LMidiComm* owner);
    ~LMidiCapturePort() override;

private:
    friend class LMidiComm;

    // With the manager's open lock held. 0 or the driver's error (6: no
    // device of that name).
    platform::midi::Result OpenDevice();
    platform::midi::Result PrepareBuffers();
    platform::midi::Result Start();
    // Without the manager's list lock: stopping and resetting wait for the
    // driver's callbacks, which take it.
    void CloseDevice();

    // Driver callbacks, with the manager's list lock held.
    void OnShortData(uint32_t packed, int32_t timestamp);
    void OnLongData(const uint8_t* data, uint32_t count, bool complete);
    void OnLongError();
    platform::midi::Result ReAddBuffer(platform::midi::MidiHeader* header);

    // Gives a finished message to the manager's pool.
    void Dispatch(const RCPtr<LMidiCaptureNotificationData>& data);
    void LeaveOwner() override;

    // Written under the manager's list lock (and its open lock); the driver's
    // callbacks find the port by it.
    std::atomic<platform::midi::InHandle> m_handle{nullptr};
    InputBuffer m_buffers[kBufferCount];
    bool m_closing = false;
    // The system-exclusive message being joined from several buffers.
    MidiMessageJoiner<RCPtr<LMidiCaptureNotificationData>> m_joiner{kMaxMessageSize};
};

} // namespace QL
