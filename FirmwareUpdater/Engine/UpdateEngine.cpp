#include "Engine/UpdateEngine.h"

#include "Engine/MidiCaptureNotificationData.h"
#include "Engine/MidiCapturePort.h"
#include "Engine/MidiComm.h"
#include "Engine/MidiRenderPort.h"

#include <ql/DebugOutput.h>
#include <ql/NotificationIds.h>
#include <ql/QLFile.h>

#include <platform/clock/Clock.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using QL::RCPtr;
using QL::WString;

namespace {

constexpr auto kSysExStart = static_cast<signed char>(0xF0);
constexpr auto kSysExEnd = static_cast<signed char>(0xF7);
constexpr auto kCarriageReturn = static_cast<signed char>(0x0D);

// Reply bytes 11 to 14 hold the firmware version.
constexpr uint32_t kVersionOffset = 11;

const char16_t kUnknownVersion[] = u"Unknown";

std::atomic<uint32_t> g_defaultReplyTimeoutMs{LUpdateEngine::kDefaultReplyTimeoutMs};

uint8_t ByteAt(const QL::IArray<signed char>& bytes, uint32_t index)
{
    return static_cast<uint8_t>(bytes.GetAt(index));
}

const char* ReasonText(LUpdateEngineInterface::FailureReason reason)
{
    switch (reason) {
    case LUpdateEngineInterface::FileAccessFailure:
        return "the firmware file cannot be read";
    case LUpdateEngineInterface::DeviceAccessFailure:
        return "the device cannot be written";
    default:
        return "no reason given";
    }
}

} // namespace

// ----- creation and set-up -----

RCPtr<LUpdateEngine> LUpdateEngine::Create()
{
    return RCPtr<LUpdateEngine>(new LUpdateEngine());
}

LUpdateEngine::LUpdateEngine() : m_replyTimeoutMs(g_defaultReplyTimeoutMs.load())
{
}

LUpdateEngine::~LUpdateEngine() = default;

void LUpdateEngine::SetDefaultReplyTimeout(uint32_t milliseconds) noexcept
{
    g_defaultReplyTimeoutMs.store(milliseconds);
}

uint32_t LUpdateEngine::GetDefaultReplyTimeout() noexcept
{
    return g_defaultReplyTimeoutMs.load();
}

QLRESULT LUpdateEngine::Initialize(const WString& /*commandLine*/)
{
    m_sliceSize.store(kSliceSize);
    m_interMessageDelay.store(kInterMessageDelayMs);
    {
        QL::MutexLock lock(m_lock);
        if (!m_handlerTable)
            m_handlerTable = HandlerTable::Create(this);
    }
    return ReplaceMidiManager() ? S_OK : E_FAIL;
}

RCPtr<QL::LMidiCommInterface> LUpdateEngine::GetMidiManager() const
{
    QL::MutexLock lock(m_lock);
    return m_midiManager;
}

bool LUpdateEngine::ReplaceMidiManager()
{
    // The transfer sends through the current manager; replacing it would
    // also open the device a second time.
    if (IsTransferActive())
        return false;
    RCPtr<QL::LMidiCommInterface> old;
    {
        QL::MutexLock lock(m_lock);
        // From here on, what the old manager still delivers is ignored.
        old = std::move(m_midiManager);
        m_midiManager = nullptr;
    }
    if (old)
        LeaveMidiManager(old);

    const RCPtr<QL::LMidiCommInterface> fresh = QL::LMidiCommInterface::Create();
    QL::MutexLock lock(m_lock);
    if (!m_handlerTable)
        return false;
    // No port is open on the new manager yet, so nothing is delivered while
    // the registration is made.
    if (QL::Failed(m_handlerTable->AddHandler(&LUpdateEngine::OnMidiDataCaptured,
                                              RCPtr<QL::LNotificationDistributor>(fresh),
                                              QL::NID_MIDI_DATA_CAPTURED, 0)))
        return false;
    m_midiManager = fresh;
    return true;
}

void LUpdateEngine::LeaveMidiManager(const RCPtr<QL::LMidiCommInterface>& manager)
{
    // Its ports are closed (nobody holds one between operations), so once
    // the messages it queued are delivered none follows, and leaving its
    // client lists races with no delivery.
    if (auto* comm = dynamic_cast<QL::LMidiComm*>(manager.Get()))
        comm->FlushCapturedData(kManagerFlushTimeoutMs);
    UnregisterForNotification(RCPtr<QL::LNotificationDistributor>(manager), QL::NID_MIDI_DATA_CAPTURED);
}

bool LUpdateEngine::OpenMidiPorts(const WString& captureName, const WString& renderName)
{
    if (!ReplaceMidiManager())
        return false;
    const RCPtr<QL::LMidiCommInterface> manager = GetMidiManager();
    RCPtr<QL::LMidiCapturePort> capturePort;
    RCPtr<QL::LMidiRenderPort> renderPort;
    const bool captured = QL::Succeeded(manager->OpenCapturePort(captureName, capturePort));
    const bool rendered = QL::Succeeded(manager->OpenRenderPort(renderName, renderPort));
    // Both ports close again as they go out of scope: this only tests them.
    return captured && rendered;
}

// ----- notifications -----

void LUpdateEngine::Receive(const RCPtr<QL::LNotificationDistributor>& sender,
                            const RCPtr<QL::LNotification>& notification)
{
    QL::MutexLock lock(m_lock);
    if (m_handlerTable)
        m_handlerTable->HandleNotification(sender, notification);
}

QLRESULT LUpdateEngine::UnregisterForNotification(const RCPtr<QL::LNotificationDistributor>& distributor,
                                                  const char16_t* idText)
{
    {
        QL::MutexLock lock(m_lock);
        if (m_handlerTable)
            m_handlerTable->RemoveHandler(distributor, idText);
    }
    return RemoveNotificationRegistration(distributor, idText);
}

QLRESULT LUpdateEngine::ReleaseInternalReferences()
{
    // Only our registration with the manager holds us now. Whatever it still
    // has queued is delivered first, so that leaving it races with nothing.
    if (const RCPtr<QL::LMidiCommInterface> manager = GetMidiManager()) {
        if (auto* comm = dynamic_cast<QL::LMidiComm*>(manager.Get()))
            comm->FlushCapturedData(kManagerFlushTimeoutMs);
    }
    return LNotificationClient::ReleaseInternalReferences();
}

int32_t LUpdateEngine::OnMidiDataCaptured(const RCPtr<QL::LNotificationDistributor>& sender,
                                          const RCPtr<QL::LNotification>& notification)
{
    // On the MIDI layer's pool thread, with the engine's lock held (Receive).
    const QL::ConstRCPtr<QL::LMidiCaptureNotificationData> data =
        QL::DynamicCast<QL::LMidiCaptureNotificationData>(notification->GetData());
    const QL::LNotificationDistributor* current = m_midiManager.Get();
    if (!data || current == nullptr || sender.Get() != current)
        return 0;
    if (IsIdentityReply(data->GetBytes())) {
        ParseIdentityReply(data->GetBytes(), m_probedDevice.version);
        m_replyLight.Set();
    }
    return 0;
}

// ----- identity -----

const QL::SimpleFixedArray<signed char, 6>& LUpdateEngine::GetIdentityRequest()
{
    static const QL::SimpleFixedArray<signed char, 6> request = [] {
        QL::SimpleFixedArray<signed char, 6> bytes;
        const uint8_t values[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
        for (const uint8_t value : values)
            bytes.AddItem(static_cast<signed char>(value));
        return bytes;
    }();
    return request;
}

bool LUpdateEngine::IsIdentityReply(const QL::IArray<signed char>& bytes)
{
    return bytes.GetCount() == kIdentityReplyLength && ByteAt(bytes, 0) == 0xF0 && ByteAt(bytes, 1) == 0x7E &&
           ByteAt(bytes, 3) == 0x06 && ByteAt(bytes, 4) == 0x02;
}

void LUpdateEngine::ParseIdentityReply(const QL::IArray<signed char>& bytes, FirmwareVersion& version)
{
    if (bytes.GetCount() < kVersionOffset + 4)
        return;
    version.majorNumber = bytes.GetAt(kVersionOffset);
    version.minorNumber = bytes.GetAt(kVersionOffset + 1);
    version.buildNumber = bytes.GetAt(kVersionOffset + 2);
    version.revisionNumber = bytes.GetAt(kVersionOffset + 3);
    // Every 1.1.0 build up to revision 7 is shown as "1.0".
    if (version.majorNumber == 1 && version.minorNumber == 1 && version.buildNumber == 0 &&
        static_cast<uint32_t>(version.revisionNumber) <= 7)
        version.text = u"1.0";
    else
        version.text = WString::Format(u"%d.%d", version.majorNumber, version.minorNumber);
}

QLRESULT LUpdateEngine::SendIdentityRequest(const RCPtr<QL::LMidiRenderPort>& port)
{
    const RCPtr<QL::LMidiCommInterface> manager = GetMidiManager();
    if (!port || !manager)
        return E_FAIL;
    return manager->Send(port, GetIdentityRequest());
}

QLRESULT LUpdateEngine::QueryDeviceIdentity(DeviceDefinitionEx& /*record*/,
                                            const RCPtr<QL::LMidiCapturePort>& /*capturePort*/,
                                            const RCPtr<QL::LMidiRenderPort>& renderPort)
{
    // A reply to an earlier query may have set the light after its wait.
    m_replyLight.Reset();
    SendIdentityRequest(renderPort);
    if (!HasWaitCancellation())
        return m_replyLight.Wait(m_replyTimeoutMs) == WAIT_OBJECT_0 ? S_OK : E_FAIL;
    // In slices: a program asked to end does not wait out the time-out.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_replyTimeoutMs);
    for (;;) {
        if (IsWaitCancelled())
            return E_ABORT;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const auto slice = static_cast<uint32_t>(std::clamp<long long>(left, 0, kCancellableWaitSliceMs));
        if (m_replyLight.Wait(slice) == WAIT_OBJECT_0)
            return S_OK;
        if (left <= 0)
            return E_FAIL;
    }
}

QLRESULT LUpdateEngine::ProbeDevice(DeviceDefinitionEx& record)
{
    const DeviceDefinition& names = record.definition;
    if (OpenMidiPorts(names.normalModeCapturePortName, names.normalModeRenderPortName)) {
        record.inUpdateMode = false;
        record.failureReason = NoReason;
        {
            QL::MutexLock lock(m_lock);
            m_probedDevice = record;
        }
        const RCPtr<QL::LMidiCommInterface> manager = GetMidiManager();
        RCPtr<QL::LMidiCapturePort> capturePort;
        RCPtr<QL::LMidiRenderPort> renderPort;
        if (manager) {
            manager->OpenCapturePort(names.normalModeCapturePortName, capturePort);
            manager->OpenRenderPort(names.normalModeRenderPortName, renderPort);
        }
        const QLRESULT queried = QueryDeviceIdentity(record, capturePort, renderPort);
        {
            // The reply wrote the version into the probed copy.
            QL::MutexLock lock(m_lock);
            record = m_probedDevice;
        }
        capturePort = nullptr;
        renderPort = nullptr;
        if (queried == E_ABORT) {
            // Neither an answer nor silence: nothing is known of the device.
            QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: the program ends: \""
                                             << QL::ToUTF8String(names.normalModeCapturePortName)
                                             << "\" was not waited for" << std::endl;
            return E_ABORT;
        }
        if (QL::Succeeded(queried)) {
            QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: \"" << QL::ToUTF8String(names.normalModeCapturePortName)
                                             << "\" answers, firmware version " << record.version.majorNumber << "."
                                             << record.version.minorNumber << "." << record.version.buildNumber << "."
                                             << record.version.revisionNumber << std::endl;
            return queried;
        }
    }
    // Ports that exist but stay silent: the device waits in update mode.
    if (OpenMidiPorts(names.updateModeCapturePortName, names.updateModeRenderPortName)) {
        record.version.text = kUnknownVersion;
        record.inUpdateMode = true;
        record.failureReason = NoReason;
        QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: \"" << QL::ToUTF8String(names.updateModeCapturePortName)
                                         << "\" is silent: taken to be in update mode" << std::endl;
        return S_OK;
    }
    QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: no MIDI ports named \"" << QL::ToUTF8String(names.normalModeCapturePortName)
                                     << "\"" << std::endl;
    return E_FAIL;
}

// ----- found devices -----

QLRESULT LUpdateEngine::EnumerateDevices()
{
    if (IsTransferActive())
        return E_FAIL;
    m_foundDevices.RemoveAll();
    const QL::Array<DeviceDefinition>& definitions = GetDeviceDefinitions();
    for (uint32_t i = 0; i < definitions.GetCount(); ++i) {
        DeviceDefinitionEx record(definitions.GetAt(i));
        if (QL::Succeeded(ProbeDevice(record)))
            m_foundDevices.Add(record);
    }
    return S_OK;
}

QLRESULT LUpdateEngine::GetFoundDevices(QL::IArray<DeviceDefinition>& out)
{
    m_foundDevices.GetDefinitions(out);
    return S_OK;
}

uint32_t LUpdateEngine::GetFoundDeviceCount()
{
    return m_foundDevices.GetCount();
}

bool LUpdateEngine::IsDeviceInUpdateMode(int32_t index)
{
    return m_foundDevices.IsInUpdateMode(index);
}

QLRESULT LUpdateEngine::GetDeviceErrorReason(int32_t index, FailureReason& reason)
{
    return m_foundDevices.GetReason(index, reason) ? S_OK : E_FAIL;
}

QLRESULT LUpdateEngine::GetDeviceFirmwareVersion(int32_t index, FirmwareVersion& version)
{
    return m_foundDevices.GetVersion(index, version) ? S_OK : E_FAIL;
}

bool LUpdateEngine::IsUpdateNeeded()
{
    return IsFileVersionNewer(true);
}

// ----- device state -----

QLRESULT LUpdateEngine::RefreshSelectedDeviceState()
{
    const int32_t index = GetSelectedDeviceIndex();
    if (GetDeviceState() <= DevicesAvailableNoneSelected || static_cast<uint32_t>(index) >= GetFoundDeviceCount())
        return E_FAIL;
    // A probe would replace the manager the running transfer sends through.
    if (IsTransferActive())
        return E_FAIL;
    DeviceDefinitionEx record;
    if (!m_foundDevices.Get(index, record))
        return E_FAIL;
    const QLRESULT probed = ProbeDevice(record);
    if (probed == E_ABORT)
        return E_ABORT;  // the program ends; what was known stays
    if (QL::Succeeded(probed)) {
        m_foundDevices.Store(index, record);
        if (record.inUpdateMode)
            SetDeviceState(InUpdateMode);
        else
            SetDeviceState(GetDeviceState() == TransitioningToUpdateMode ? TransitioningToUpdateMode : NotInUpdateMode);
    } else if (GetDeviceState() != TransitioningToUpdateMode) {
        m_foundDevices.SetReason(index, DeviceAccessFailure);
        SetDeviceState(CannotBeUpdated);
    }
    return S_OK;
}

QLRESULT LUpdateEngine::EnterUpdateMode()
{
    const DeviceState state = GetDeviceState();
    if (state == InUpdateMode)
        return S_FALSE;
    if (state != NotInUpdateMode)
        return E_FAIL;
    SetDeviceState(TransitioningToUpdateMode);
    // Nothing is sent: the user switches the mixer into update mode, and a
    // refresh notices. Opening the ports only touches them.
    DeviceDefinitionEx record;
    const RCPtr<QL::LMidiCommInterface> manager = GetMidiManager();
    if (manager && m_foundDevices.Get(GetSelectedDeviceIndex(), record)) {
        RCPtr<QL::LMidiCapturePort> capturePort;
        RCPtr<QL::LMidiRenderPort> renderPort;
        manager->OpenCapturePort(record.definition.normalModeCapturePortName, capturePort);
        manager->OpenRenderPort(record.definition.normalModeRenderPortName, renderPort);
    }
    return S_OK;
}

// ----- update -----

QLRESULT LUpdateEngine::StartUpdate()
{
    // Counted before the job can begin, so that no probe replaces the manager
    // from the hand-over on. A count, not a flag: the job of an aborted update
    // may still be ending (the device is back in state 7 by then) while the
    // next update is handed over, and its end must not unmark the new one.
    m_transfers.fetch_add(1);
    const QLRESULT result = LUpdateEngineInterface::StartUpdate();
    if (QL::Failed(result))
        EndTransfer();
    return result;
}

bool LUpdateEngine::IsTransferActive() const
{
    return m_transfers.load() > 0;
}

void LUpdateEngine::EndTransfer()
{
    // A job run without StartUpdate has nothing to take back.
    int32_t count = m_transfers.load();
    while (count > 0 && !m_transfers.compare_exchange_weak(count, count - 1)) {
    }
}

QLRESULT LUpdateEngine::AbortUpdate()
{
    return LUpdateEngineInterface::AbortUpdate();
}

QLRESULT LUpdateEngine::PerformUpdate()
{
    struct TransferMark {
        LUpdateEngine& engine;
        ~TransferMark() { engine.EndTransfer(); }
    } const mark{*this};

    SetUpdateState(InProgress);
    const int32_t index = GetSelectedDeviceIndex();
    DeviceDefinitionEx record;
    if (!m_foundDevices.Get(index, record))
        return FailBeforeTransfer(index, DeviceAccessFailure);
    const WString captureName = record.definition.updateModeCapturePortName;
    const WString renderName = record.definition.updateModeRenderPortName;
    // Held to the end of the transfer, whatever happens to the engine's own.
    const RCPtr<QL::LMidiCommInterface> manager = GetMidiManager();

    ByteArray bytes;
    FailureReason failure = NoReason;
    {
        RCPtr<QL::LMidiCapturePort> capturePort;
        RCPtr<QL::LMidiRenderPort> renderPort;
        if (!manager || QL::Failed(manager->OpenCapturePort(captureName, capturePort)) ||
            QL::Failed(manager->OpenRenderPort(renderName, renderPort)))
            failure = DeviceAccessFailure;
        else if (!ReadFirmwareFile(bytes))
            failure = FileAccessFailure;
    } // both ports close here
    if (failure != NoReason)
        return FailBeforeTransfer(index, failure);

    const QLRESULT result = SendFirmwareSlices(bytes, captureName, renderName);
    if (result == E_ABORT) {
        SetUpdateState(Aborted);
        SetDeviceState(InUpdateMode);
        PostUpdateCompleted(false);
        QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: update aborted after " << m_bytesSent.load() << " of "
                                         << bytes.GetCount() << " bytes" << std::endl;
        return E_ABORT;
    }
    if (QL::Failed(result))
        return FailTransfer(index, result);
    SetUpdateState(Finished);
    QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: update finished, " << bytes.GetCount() << " bytes sent"
                                     << std::endl;
    return S_OK;
}

QLRESULT LUpdateEngine::FailBeforeTransfer(int32_t index, FailureReason reason)
{
    // The device first, then the update, then why.
    SetDeviceState(CannotBeUpdated);
    SetUpdateState(Failed);
    m_foundDevices.SetReason(index, reason);
    QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: update failed: " << ReasonText(reason) << std::endl;
    return E_FAIL;
}

QLRESULT LUpdateEngine::FailTransfer(int32_t index, QLRESULT result)
{
    // The update and why first; the device's change comes last.
    SetUpdateState(Failed);
    m_foundDevices.SetReason(index, DeviceAccessFailure);
    SetDeviceState(CannotBeUpdated);
    QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: update failed: " << ReasonText(DeviceAccessFailure)
                                     << std::endl;
    return result;
}

bool LUpdateEngine::ReadFirmwareFile(ByteArray& bytes)
{
    WString path;
    if (QL::Failed(GetFirmwareFilePath(path)))
        return false;
    const WString folder = QL::File::GetDirectory(path);
    const WString name = QL::File::GetFileName(path);
    if (folder.IsEmpty() || name.IsEmpty())
        return false;
    try {
        QL::File file;
        if (QL::Failed(file.Open(folder, name, QL::File::flagRead)))
            return false;
        const int32_t length = file.GetLength();
        // An empty file would end as a finished update with nothing sent.
        if (length <= 0)
            return false;
        if (bytes.SetCount(static_cast<uint32_t>(length)) != length)
            return false;
        int32_t done = 0;
        while (done < length) {
            const int32_t read = file.Read(bytes.GetData() + done, length - done, done);
            if (read <= 0)
                return false;  // shorter than it was a moment ago
            done += read;
        }
        return true;
    } catch (const std::exception& error) {
        QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: " << error.what() << std::endl;
        return false;
    }
}

void LUpdateEngine::PostTransferProgress(uint64_t sent, uint64_t size)
{
    const double progress = size == 0 ? 1.0 : std::min(1.0, static_cast<double>(sent) / static_cast<double>(size));
    PostUpdateProgress(0, progress, true, -1, false);
}

QLRESULT LUpdateEngine::SendFirmwareSlices(const QL::IArray<signed char>& file, const WString& /*captureName*/,
                                           const WString& renderName)
{
    const RCPtr<QL::LMidiCommInterface> manager = GetMidiManager();
    RCPtr<QL::LMidiRenderPort> port;
    if (!manager || QL::Failed(manager->OpenRenderPort(renderName, port)))
        return E_FAIL;

    const uint32_t size = file.GetCount();
    const uint32_t sliceSize = std::max<uint32_t>(1, m_sliceSize.load());
    const uint32_t count = size / sliceSize + (size % sliceSize != 0 ? 1 : 0);
    const uint32_t delay = m_interMessageDelay.load();
    QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: sending " << size << " bytes in " << count << " slices to \""
                                     << QL::ToUTF8String(port->GetDeviceName()) << "\"" << std::endl;

    ByteArray slice;
    uint32_t sent = 0;
    m_bytesSent.store(0);
    for (uint32_t k = 0; k < count; ++k) {
        if (IsAbortRequested())
            break;
        const uint32_t length = std::min(sliceSize, size - sent);
        if (slice.SetCount(length) != static_cast<int32_t>(length))
            return E_OUTOFMEMORY;
        std::memcpy(slice.GetData(), file.GetData() + sent, length);
        const uint64_t before = port->GetDoneMark();
        const QLRESULT sentResult = manager->Send(port, slice);
        // The pause runs from the moment the device had taken the slice (the
        // driver's done, when this send brought one).
        const uint64_t done = port->GetDoneMark();
        const uint64_t takenAt = done != before && done != 0 ? done : platform::clock::MarkTime();
        if (sentResult < 0) {
            QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: slice " << k + 1 << " of " << count
                                             << " was not taken" << std::endl;
            return E_FAIL;
        }
        sent += length;
        m_bytesSent.store(sent);
        PostTransferProgress(sent, size);
        platform::clock::SleepMsSince(delay, takenAt);
    }
    return IsAbortRequested() ? E_ABORT : S_OK;
}

QLRESULT LUpdateEngine::SendSysExMessage(const QL::IArray<signed char>& bytes, const RCPtr<QL::LMidiRenderPort>& port)
{
    const RCPtr<QL::LMidiCommInterface> manager = GetMidiManager();
    if (!port || !manager)
        return E_FAIL;
    const uint32_t count = bytes.GetCount();
    ByteArray framed;
    if (framed.SetCount(count + 2) != static_cast<int32_t>(count + 2))
        return E_OUTOFMEMORY;
    framed.GetAt(0) = kSysExStart;
    if (count > 0)
        std::memcpy(framed.GetData() + 1, bytes.GetData(), count);
    framed.GetAt(count + 1) = kSysExEnd;
    return manager->Send(port, framed);  // the byte count, or the send's failure
}

QLRESULT LUpdateEngine::SendFirmwareMessages(const QL::IArray<signed char>& file, const WString& /*captureName*/,
                                             const WString& renderName)
{
    const RCPtr<QL::LMidiCommInterface> manager = GetMidiManager();
    RCPtr<QL::LMidiRenderPort> port;
    if (!manager || QL::Failed(manager->OpenRenderPort(renderName, port)))
        return E_FAIL;

    const uint32_t size = file.GetCount();
    const uint32_t delay = m_interMessageDelay.load();
    const QLRESULT result = SplitFirmwareMessages(
        file,
        [&](const QL::IArray<signed char>& message, uint32_t end) {
            if (QL::Failed(SendSysExMessage(message, port)))
                return E_FAIL;
            PostTransferProgress(end, size);
            platform::clock::SleepMs(delay);
            return S_OK;
        },
        [this] { return IsAbortRequested(); });
    if (QL::Failed(result))
        return result;
    return IsAbortRequested() ? E_ABORT : S_OK;
}

QLRESULT LUpdateEngine::SplitFirmwareMessages(
    const QL::IArray<signed char>& file,
    const std::function<QLRESULT(const QL::IArray<signed char>& message, uint32_t end)>& handle,
    const std::function<bool()>& stop)
{
    const uint32_t size = file.GetCount();
    // Collected where growth is cheap; handed over as the engine's array.
    std::vector<signed char> collected;
    ByteArray message;
    for (uint32_t position = 0; position < size && !(stop && stop()); ++position) {
        const signed char byte = file.GetAt(position);
        if (byte != kSysExEnd && byte != kCarriageReturn) {
            if (byte != kSysExStart)
                collected.push_back(byte);
            continue;
        }
        if (collected.empty())
            return E_FAIL;
        const auto count = static_cast<uint32_t>(collected.size());
        if (message.SetCount(count) != static_cast<int32_t>(count))
            return E_OUTOFMEMORY;
        std::memcpy(message.GetData(), collected.data(), count);
        if (QL::Failed(handle(message, position + 1)))
            return E_FAIL;
        collected.clear();
        if (byte == kCarriageReturn)
            collected.push_back(byte);
    }
    return S_OK;
}
