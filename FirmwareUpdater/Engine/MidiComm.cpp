#include "Engine/MidiComm.h"
#include "Engine/MidiPortSupport.h"

#include <ql/Notification.h>
#include <ql/Thread.h>

#include <platform/midi/MidiBackend.h>

#include <exception>

namespace QL {

using namespace platform::midi;

namespace {

std::atomic<uint32_t> g_defaultSendTimeoutMs{LMidiComm::kDefaultSendTimeoutMs};

// A pool job that only signals: queued behind the captured messages, it runs
// once they have all been distributed (the pool has one worker).
class LDistributionMarker : public LThreadWorker
{
public:
    LDistributionMarker() : m_done(LEvent::Create()) {}

    QLRESULT DoWork(RCPtr<LRefCountedObject>&) override
    {
        m_done->Set();
        return S_OK;
    }
    uint32_t Wait(uint32_t milliseconds) const { return m_done->Wait(milliseconds); }

protected:
    ~LDistributionMarker() override = default;

private:
    const ConstRCPtr<LEvent> m_done;
};

} // namespace

// ----- creation -----

RCPtr<LMidiCommInterface> LMidiCommInterface::Create()
{
    return RCPtr<LMidiCommInterface>(LMidiComm::Create());
}

RCPtr<LMidiComm> LMidiComm::Create()
{
    return Create(CurrentMidiApi());
}

RCPtr<LMidiComm> LMidiComm::Create(std::shared_ptr<MidiApi> api)
{
    if (!api)
        QL_THROW_NULL_POINTER("QL::LMidiComm::Create", "no MIDI backend");
    return RCPtr<LMidiComm>(new LMidiComm(std::move(api)));
}

LMidiComm::LMidiComm(std::shared_ptr<MidiApi> api)
    : m_api(std::move(api)),
      m_sendTimeoutMs(g_defaultSendTimeoutMs.load()),
      m_threadPool(LThreadPool::Create(1, Thread::THREAD_PRIORITY_HIGHEST))
{
}

LMidiComm::~LMidiComm() = default;

void LMidiComm::SetDefaultSendTimeout(uint32_t milliseconds) noexcept
{
    g_defaultSendTimeoutMs.store(milliseconds);
}

uint32_t LMidiComm::GetDefaultSendTimeout() noexcept
{
    return g_defaultSendTimeoutMs.load();
}

uint32_t LMidiComm::GetCapturePortCount() const
{
    MutexLock lock(m_lock);
    return m_capturePorts.GetCount();
}

uint32_t LMidiComm::GetRenderPortCount() const
{
    MutexLock lock(m_lock);
    return m_renderPorts.GetCount();
}

// ----- port lists -----

template <class Port>
RCPtr<Port> LMidiComm::FindPort(const RCPtrArray<Port, 1, 0>& list, const WString& name)
{
    MutexLock lock(m_lock);
    for (uint32_t i = list.GetCount(); i-- > 0;) {
        const RCPtr<Port>& port = list.GetAt(i);
        if (MidiPortSupport::MatchesName(port->m_deviceName, name))
            return port;
    }
    return RCPtr<Port>();
}

template <class Port>
void LMidiComm::AddPort(RCPtrArray<Port, 1, 0>& list, const RCPtr<Port>& port)
{
    MutexLock lock(m_lock);
    if (list.AddItem(port) < 0)
        ThrowBadAlloc();
    port->AddInternalReferences(1);
}

template <class Port>
bool LMidiComm::RemovePort(RCPtrArray<Port, 1, 0>& list, Port* port, bool onlyWhenUnheld)
{
    MutexLock lock(m_lock);
    // Someone may have opened the port again between the release that got us
    // here and this lock; new references are only made under it.
    if (onlyWhenUnheld && port->GetRefCount() != port->GetInternalRefCount() + 1)
        return false;
    for (uint32_t i = list.GetCount(); i-- > 0;) {
        if (list.GetAt(i).Get() != port)
            continue;
        // Not internal any more before the list lets go, so that letting go
        // only counts down.
        port->AddInternalReferences(-1);
        RCPtr<Port> removed;
        list.RemoveItem(i, removed);
        return true;
    }
    return false;
}

void LMidiComm::ReleaseCapturePort(LMidiCapturePort* port)
{
    MutexLock open(m_openLock);
    if (RemovePort(m_capturePorts, port, true))
        port->CloseDevice();
}

void LMidiComm::ReleaseRenderPort(LMidiRenderPort* port)
{
    MutexLock open(m_openLock);
    if (RemovePort(m_renderPorts, port, true))
        port->CloseDevice();
}

// ----- opening -----

QLRESULT LMidiComm::OpenCapturePort(const WString& name, RCPtr<LMidiCapturePort>& out)
{
    out = nullptr;
    if (name.IsEmpty())
        return E_FAIL;
    try {
        MutexLock open(m_openLock);
        RCPtr<LMidiCapturePort> port = FindPort(m_capturePorts, name);
        if (port) {
            std::u16string deviceName;
            const InHandle handle = port->m_handle.load();
            if (!handle || m_api->InDeviceNameByHandle(handle, deviceName) != kOk) {
                // The device went away: open it (or its successor) anew.
                if (port->OpenDevice() != kOk)
                    return E_FAIL;
                if (port->Start() != kOk) {
                    port->CloseDevice();
                    return E_FAIL;
                }
            }
            out = port;
            return S_OK;
        }

        port = RCPtr<LMidiCapturePort>(new LMidiCapturePort(name, this));
        if (port->OpenDevice() != kOk)
            return E_FAIL;
        // Listed before it starts, so that its first input finds it.
        AddPort(m_capturePorts, port);
        if (port->Start() != kOk) {
            RemovePort(m_capturePorts, port.Get(), false);
            port->CloseDevice();
            return E_FAIL;
        }
        out = port;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
}

QLRESULT LMidiComm::OpenRenderPort(const WString& name, RCPtr<LMidiRenderPort>& out)
{
    out = nullptr;
    if (name.IsEmpty())
        return E_FAIL;
    try {
        MutexLock open(m_openLock);
        RCPtr<LMidiRenderPort> port = FindPort(m_renderPorts, name);
        if (port) {
            std::u16string deviceName;
            const OutHandle handle = port->m_handle.load();
            if (!handle || m_api->OutDeviceNameByHandle(handle, deviceName) != kOk) {
                if (port->OpenDevice() != kOk)
                    return E_FAIL;
            }
            out = port;
            return S_OK;
        }

        port = RCPtr<LMidiRenderPort>(new LMidiRenderPort(name, this));
        if (port->OpenDevice() != kOk)
            return E_FAIL;
        AddPort(m_renderPorts, port);
        out = port;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
}

// ----- sending -----

int32_t LMidiComm::Send(const RCPtr<LMidiRenderPort>& port, const IArray<signed char>& bytes)
{
    const uint32_t count = bytes.GetCount();
    if (!port || count == 0)
        return E_INVALIDARG;
    return port->SendBytes(bytes.GetData(), count, GetSendTimeout());
}

// ----- driver callbacks -----

void LMidiComm::MidiInCallback(InHandle handle, Message message, uintptr_t instance, uintptr_t param1,
                               uintptr_t param2)
{
    // Every device of the manager holds it, so it lives through the callback.
    reinterpret_cast<LMidiComm*>(instance)->OnMidiInput(handle, message, param1, param2);
}

void LMidiComm::MidiOutCallback(OutHandle handle, Message message, uintptr_t instance, uintptr_t, uintptr_t)
{
    reinterpret_cast<LMidiComm*>(instance)->OnMidiOutput(handle, message);
}

void LMidiComm::OnMidiInput(InHandle handle, Message message, uintptr_t param1, uintptr_t param2)
{
    MutexLock lock(m_lock);
    LMidiCapturePort* port = nullptr;
    for (uint32_t i = m_capturePorts.GetCount(); i-- > 0;) {
        if (m_capturePorts.GetAt(i)->m_handle.load() == handle) {
            port = m_capturePorts.GetAt(i).Get();
            break;
        }
    }
    // A handle that no listed port holds belongs to a device being closed.
    if (!port)
        return;
    auto* header = reinterpret_cast<MidiHeader*>(param1);
    switch (message) {
    case Message::kInData:
    case Message::kInMoreData:
        port->OnShortData(static_cast<uint32_t>(param1), static_cast<int32_t>(param2));
        break;
    case Message::kInLongData:
        if (!header)
            break;
        if (header->data && header->bytesRecorded > 0) {
            const uint32_t count =
                header->bytesRecorded < header->bufferLength ? header->bytesRecorded : header->bufferLength;
            const bool complete = count < header->bufferLength || header->data[count - 1] == 0xF7;
            port->OnLongData(header->data, count, complete);
        }
        // An empty buffer (a reset gives every queued one back) carries nothing.
        port->ReAddBuffer(header);
        break;
    case Message::kInLongError:
        if (!header)
            break;
        port->OnLongError();
        port->ReAddBuffer(header);
        break;
    default:
        break;
    }
}

void LMidiComm::OnMidiOutput(OutHandle handle, Message message)
{
    if (message != Message::kOutDone)
        return;
    MutexLock lock(m_lock);
    for (uint32_t i = m_renderPorts.GetCount(); i-- > 0;) {
        const RCPtr<LMidiRenderPort>& port = m_renderPorts.GetAt(i);
        if (port->m_handle.load() == handle) {
            port->OnDone();
            return;
        }
    }
}

// ----- distribution -----

void LMidiComm::Dispatch(const RCPtr<LMidiCaptureNotificationData>& data)
{
    m_threadPool->QueueWorker(RCPtr<LThreadWorker>(this), RCPtr<LRefCountedObject>(data),
                              Thread::THREAD_PRIORITY_NORMAL);
}

QLRESULT LMidiComm::FlushCapturedData(uint32_t timeoutMs)
{
    if (m_poolThread.load() == std::this_thread::get_id())
        return S_FALSE;
    const RCPtr<LDistributionMarker> marker(new LDistributionMarker);
    m_threadPool->QueueWorker(RCPtr<LThreadWorker>(marker), RCPtr<LRefCountedObject>(), Thread::THREAD_PRIORITY_NORMAL);
    return marker->Wait(timeoutMs) == WAIT_OBJECT_0 ? S_OK : E_FAIL;
}

QLRESULT LMidiComm::DoWork(RCPtr<LRefCountedObject>& params)
{
    m_poolThread.store(std::this_thread::get_id());
    try {
        const RCPtr<LNotification> notification = LNotification::Create(NID_MIDI_DATA_CAPTURED, params);
        if (!notification)
            return E_FAIL;
        return DistributeNotification(notification);
    } catch (...) {
        // A client's failure must not end the pool's thread, and with it the
        // program.
        return E_FAIL;
    }
}

} // namespace QL
