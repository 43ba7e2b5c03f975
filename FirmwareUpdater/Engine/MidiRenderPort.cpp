#include "Engine/MidiRenderPort.h"
#include "Engine/MidiComm.h"
#include "Engine/MidiPortSupport.h"

namespace QL {

using namespace platform::midi;

LMidiRenderPort::LMidiRenderPort(const WString& requestedName, LMidiComm* owner)
    : LMidiPort(requestedName, owner)
{
    m_doneLight.Set();
}

LMidiRenderPort::~LMidiRenderPort()
{
    if (m_handle.load()) {
        MutexLock open(m_owner->m_openLock);
        CloseDevice();
    }
}

void LMidiRenderPort::LeaveOwner()
{
    m_owner->ReleaseRenderPort(this);
}

Result LMidiRenderPort::OpenDevice()
{
    // A send in progress finishes first; none starts until the device is open.
    MutexLock send(m_sendLock);
    if (m_handle.load())
        CloseDevice();
    MidiApi& api = Api();
    return MidiPortSupport::OpenFirstMatchingDevice(
        api.OutDeviceCount(), [&api](uint32_t id, std::u16string& name) { return api.OutDeviceName(id, name); },
        [this, &api](uint32_t id) {
            OutHandle handle = nullptr;
            const Result result =
                api.OutOpen(&handle, id, &LMidiComm::MidiOutCallback, reinterpret_cast<uintptr_t>(m_owner.Get()));
            if (result == kOk) {
                MutexLock lock(m_owner->m_lock);
                m_handle.store(handle);
            }
            return result;
        },
        m_requestedName, m_deviceName);
}

void LMidiRenderPort::CloseDevice()
{
    MutexLock send(m_sendLock);
    OutHandle handle;
    {
        MutexLock lock(m_owner->m_lock);
        handle = m_handle.load();
        if (!handle)
            return;
        m_handle.store(nullptr);
    }
    // Sends leave nothing queued; the reset only makes sure of it, since the
    // device refuses to close while it holds a message.
    MidiApi& api = Api();
    api.OutReset(handle);
    api.OutClose(handle);
    m_doneLight.Set();
}

int32_t LMidiRenderPort::SendBytes(const signed char* bytes, uint32_t count, uint32_t timeoutMs)
{
    MutexLock send(m_sendLock);
    // The light is clear only while a long message is in the driver's hands.
    m_doneLight.Wait(timeoutMs);
    const OutHandle handle = m_handle.load();
    if (!handle)
        return E_FAIL;
    const auto status = static_cast<uint8_t>(bytes[0]);
    // Only a whole short message goes the short way. Anything else that starts
    // with a status byte (a firmware slice may, even a last slice of one or two
    // bytes) goes out whole and unchanged: the short way would cut or pad it.
    const bool isShort = (status & 0x80) != 0 && status != 0xF0 && status != 0xF7 &&
                         count == platform::midi::ShortMessageLength(status);
    if (!isShort)
        return SendLong(handle, bytes, count, timeoutMs);
    uint32_t packed = status;
    for (uint32_t i = 1; i < count; ++i)
        packed |= uint32_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
    return Api().OutShortMessage(handle, packed) == kOk ? static_cast<int32_t>(count) : E_FAIL;
}

int32_t LMidiRenderPort::SendLong(OutHandle handle, const signed char* bytes, uint32_t count, uint32_t timeoutMs)
{
    MidiApi& api = Api();
    m_messageBytes.assign(reinterpret_cast<const uint8_t*>(bytes), reinterpret_cast<const uint8_t*>(bytes) + count);
    m_message.data = m_messageBytes.data();
    m_message.bufferLength = count;
    m_message.bytesRecorded = count;
    m_message.flags.store(0);
    if (api.OutPrepareHeader(handle, &m_message) != kOk)
        return E_FAIL;
    bool sent = false;
    m_doneLight.Reset();
    if (api.OutLongMessage(handle, &m_message) == kOk) {
        if (m_doneLight.Wait(timeoutMs) == WAIT_OBJECT_0) {
            // Given back without all its bytes reaching the device: the
            // device went away, or the message was cut short.
            sent = (m_message.flags.load() & kHeaderFailed) == 0;
        } else {
            // The device still owns the buffer: take it back before the
            // header is unprepared and the bytes are reused.
            api.OutReset(handle);
        }
    }
    const Result unprepared = api.OutUnprepareHeader(handle, &m_message);
    m_doneLight.Set();
    return sent && unprepared == kOk ? static_cast<int32_t>(count) : E_FAIL;
}

} // namespace QL
