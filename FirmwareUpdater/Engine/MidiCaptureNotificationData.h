#pragma once
// One MIDI message captured on an input port: the parameter of
// "NID_MIDI_DATA_CAPTURED". It is filled on the driver's callback thread and
// read on the MIDI layer's pool thread after it has been queued there, so it
// does not change once dispatched.
#include <ql/ArrayBuffer.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/ReuseAllocator.h>
#include <ql/StringT.h>

#include <cstddef>
#include <cstdint>

namespace QL {

class LMidiCaptureNotificationData : public virtual LRefCountedObject
{
public:
    // A short message fits in the four inline bytes; system-exclusive data
    // goes to the buffer.
    using ByteArray = ArrayBufferM<signed char, 4, 1, 0, 1, 8, &GetSystemAllocator>;

    // Empty bytes, from the port that opened `deviceName`.
    static RCPtr<LMidiCaptureNotificationData> Create(const WString& deviceName, int32_t timestamp = 0);

    const ByteArray& GetBytes() const noexcept { return m_bytes; }
    uint32_t GetByteCount() const noexcept { return m_bytes.GetCount(); }
    const WString& GetDeviceName() const noexcept { return m_deviceName; }
    // Milliseconds since the input was started, as the driver reports it; 0
    // for system-exclusive data.
    int32_t GetTimestamp() const noexcept { return m_timestamp; }
    void SetTimestamp(int32_t timestamp) noexcept { m_timestamp = timestamp; }

    // Appends `count` bytes: S_OK, or E_OUTOFMEMORY with the bytes unchanged.
    QLRESULT AppendBytes(const uint8_t* bytes, uint32_t count);

    // Objects are taken on the driver's callback thread and given back on
    // others, so they come from a locked pool of their own.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
    static ReuseAllocator<LMidiCaptureNotificationData, 4>& GetAllocator();

protected:
    LMidiCaptureNotificationData(const WString& deviceName, int32_t timestamp);
    ~LMidiCaptureNotificationData() override = default;

private:
    ByteArray m_bytes;
    WString m_deviceName;
    int32_t m_timestamp;
};

} // namespace QL
