#include "Engine/MidiCapturePort.h"
#include "Engine/MidiComm.h"
#include "Engine/MidiPortSupport.h"

#include <new>

namespace QL {

using namespace platform::midi;

LMidiCapturePort::InputBuffer::InputBuffer()
{
    header.data = data;
    header.bufferLength = kBufferSize;
    header.user = reinterpret_cast<uintptr_t>(this);
}

LMidiCapturePort::LMidiCapturePort(const WString& requestedName, LMidiComm* owner)
    : LMidiPort(requestedName, owner)
{
}

LMidiCapturePort::~LMidiCapturePort()
{
    // Normally closed when it left the list; this covers a port that never
    // got there.
    if (m_handle.load()) {
        MutexLock open(m_owner->m_openLock);
        CloseDevice();
    }
    m_joiner.Reset(false);
}

void LMidiCapturePort::LeaveOwner()
{
    m_owner->ReleaseCapturePort(this);
}

Result LMidiCapturePort::OpenDevice()
{
    if (m_handle.load())
        CloseDevice();
    MidiApi& api = Api();
    return MidiPortSupport::OpenFirstMatchingDevice(
        api.InDeviceCount(), [&api](uint32_t id, std::u16string& name) { return api.InDeviceName(id, name); },
        [this, &api](uint32_t id) {
            InHandle handle = nullptr;
            Result result = api.InOpen(&handle, id, &LMidiComm::MidiInCallback,
                                       reinterpret_cast<uintptr_t>(m_owner.Get()), kOpenIoStatus);
            if (result != kOk)
                return result;
            {
                MutexLock lock(m_owner->m_lock);
                m_handle.store(handle);
                m_closing = false;
            }
            result = PrepareBuffers();
            if (result != kOk)
                CloseDevice();
            return result;
        },
        m_requestedName, m_deviceName);
}

Result LMidiCapturePort::PrepareBuffers()
{
    const InHandle handle = m_handle.load();
    if (!handle)
        return kErrGeneral;
    MidiApi& api = Api();
    for (InputBuffer& buffer : m_buffers) {
        buffer.preparedWith = handle;
        Result result = api.InPrepareHeader(handle, &buffer.header);
        if (result == kOk) {
            buffer.header.flags.fetch_and(~kHeaderDone);
            buffer.header.bytesRecorded = 0;
            result = api.InAddBuffer(handle, &buffer.header);
        }
        if (result != kOk) {
            // Buffers already queued come back when the device is closed.
            for (InputBuffer& other : m_buffers) {
                api.InUnprepareHeader(handle, &other.header);
                other.preparedWith = nullptr;
            }
            return result;
        }
    }
    return kOk;
}

Result LMidiCapturePort::Start()
{
    const InHandle handle = m_handle.load();
    return handle ? Api().InStart(handle) : kErrInvalidHandle;
}

void LMidiCapturePort::CloseDevice()
{
    InHandle handle;
    {
        // From here on the callbacks no longer find the device: what the
        // stop and reset give back is neither joined nor handed back.
        MutexLock lock(m_owner->m_lock);
        handle = m_handle.load();
        if (!handle)
            return;
        m_closing = true;
        m_handle.store(nullptr);
        m_joiner.Reset(false);  // a message cut short by the close is dropped
    }
    MidiApi& api = Api();
    api.InStop(handle);
    api.InReset(handle);
    for (InputBuffer& buffer : m_buffers) {
        api.InUnprepareHeader(handle, &buffer.header);
        buffer.preparedWith = nullptr;
    }
    api.InClose(handle);
}

// ----- callbacks, list lock held -----

void LMidiCapturePort::OnShortData(uint32_t packed, int32_t timestamp)
{
    const uint8_t bytes[3] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                              static_cast<uint8_t>(packed >> 16)};
    try {
        const RCPtr<LMidiCaptureNotificationData> data = LMidiCaptureNotificationData::Create(m_deviceName, timestamp);
        if (Succeeded(data->AppendBytes(bytes, MidiPortSupport::ShortMessageLength(bytes[0]))))
            Dispatch(data);
    } catch (const std::bad_alloc&) {
        // No memory on the driver's thread: the message is lost.
    }
}

void LMidiCapturePort::OnLongData(const uint8_t* data, uint32_t count, bool complete)
{
    try {
        m_joiner.OnLongData(
            data, count, complete, [this] { return LMidiCaptureNotificationData::Create(m_deviceName, 0); },
            [this](const RCPtr<LMidiCaptureNotificationData>& message) { Dispatch(message); });
    } catch (const std::bad_alloc&) {
        m_joiner.Reset(!complete);
    }
}

void LMidiCapturePort::OnLongError()
{
    // The message broke off: what was joined of it must not prefix the next.
    m_joiner.Reset(false);
}

Result LMidiCapturePort::ReAddBuffer(MidiHeader* header)
{
    const InHandle handle = m_handle.load();
    if (m_closing || !handle)
        return kErrHandleBusy;
    InputBuffer* buffer = nullptr;
    for (InputBuffer& candidate : m_buffers) {
        if (header->user == reinterpret_cast<uintptr_t>(&candidate) && header == &candidate.header)
            buffer = &candidate;
    }
    if (!buffer || !buffer->preparedWith)
        return kErrGeneral;
    header->flags.fetch_and(~kHeaderDone);
    header->bytesRecorded = 0;
    MidiApi& api = Api();
    const Result result = api.InPrepareHeader(handle, header);
    if (result != kOk)
        return result;
    return api.InAddBuffer(handle, header);
}

void LMidiCapturePort::Dispatch(const RCPtr<LMidiCaptureNotificationData>& data)
{
    m_owner->Dispatch(data);
}

} // namespace QL
