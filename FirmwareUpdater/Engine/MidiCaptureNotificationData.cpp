#include "Engine/MidiCaptureNotificationData.h"

#include <cstring>

namespace QL {

LMidiCaptureNotificationData::LMidiCaptureNotificationData(const WString& deviceName, int32_t timestamp)
    : m_deviceName(deviceName), m_timestamp(timestamp)
{
}

RCPtr<LMidiCaptureNotificationData> LMidiCaptureNotificationData::Create(const WString& deviceName, int32_t timestamp)
{
    return RCPtr<LMidiCaptureNotificationData>(new LMidiCaptureNotificationData(deviceName, timestamp));
}

QLRESULT LMidiCaptureNotificationData::AppendBytes(const uint8_t* bytes, uint32_t count)
{
    if (count == 0)
        return S_OK;
    if (!bytes)
        return E_INVALIDARG;
    const uint32_t before = m_bytes.GetCount();
    if (uint64_t{before} + count > ByteArray::MaxCount)
        return E_OUTOFMEMORY;
    const int32_t result = m_bytes.SetCount(before + count);
    if (result < 0)
        return result;
    std::memcpy(m_bytes.GetData() + before, bytes, count);
    return S_OK;
}

void* LMidiCaptureNotificationData::operator new(std::size_t size)
{
    return GetAllocator().Allocate(size);
}

void LMidiCaptureNotificationData::operator delete(void* pointer) noexcept
{
    GetAllocator().Free(pointer);
}

ReuseAllocator<LMidiCaptureNotificationData, 4>& LMidiCaptureNotificationData::GetAllocator()
{
    // Built on first use and never destroyed: a pool thread that outlives its
    // stop time-out may still give an object back while the program exits.
    static auto* allocator = new ReuseAllocator<LMidiCaptureNotificationData, 4>(true);
    return *allocator;
}

} // namespace QL
