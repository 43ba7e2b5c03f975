#include "Engine/UpdateEngineInterface.h"

#include "Engine/UpdateNotificationData.h"

#include <ql/DebugOutput.h>
#include <ql/Holder.h>
#include <ql/Notification.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/QLFile.h>
#include <ql/Thread.h>

#include <algorithm>
#include <chrono>

using QL::RCPtr;
using QL::WString;

namespace {

using TaskHolder = QL::LHolder<LUpdateEngineInterface::ThreadWorkerTask>;

// Whether the path names a file whose bytes can be sent. A pipe or a device
// is refused as soon as it is named, not when the update reads it (by then
// the device may be in update mode already).
bool IsUsableFirmwareFile(const WString& path)
{
    if (path.IsEmpty())
        return false;
    if (QL::File::IsRegularFile(path))
        return true;
    if (QL::File::Exists(path))
        QL::LDebugOutput::Get().Narrow() << "LUpdateEngineInterface: the firmware file \"" << QL::ToUTF8String(path)
                                         << "\" is not a regular file (a pipe, a socket or a device): refused" << std::endl;
    return false;
}

const char16_t kNotAvailable[] = u"N/A";

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The character at index, or 0 beyond the end.
char16_t CharAt(const WString& text, int32_t index)
{
    return index >= 0 && index < text.GetLength() ? text.GetAt(index) : u'\0';
}

} // namespace

int LUpdateEngineInterface::FirmwareVersion::Compare(const FirmwareVersion& a, const FirmwareVersion& b,
                                                     bool withRevision)
{
    const int32_t left[] = {a.majorNumber, a.minorNumber, a.buildNumber, a.revisionNumber};
    const int32_t right[] = {b.majorNumber, b.minorNumber, b.buildNumber, b.revisionNumber};
    const int parts = withRevision ? 4 : 3;
    for (int i = 0; i < parts; ++i) {
        const auto x = static_cast<uint32_t>(left[i]);
        const auto y = static_cast<uint32_t>(right[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

LUpdateEngineInterface::LUpdateEngineInterface() : m_jobThread(WString()), m_doneEvent(QL::LEvent::Create())
{
}

LUpdateEngineInterface::~LUpdateEngineInterface() = default;

LUpdateEngineInterface::FirmwareVersion LUpdateEngineInterface::GetFixedFirmwareVersion() const
{
    return FirmwareVersion(1, 1, 5, 4, u"1.1");
}

QLRESULT LUpdateEngineInterface::DoWork(RCPtr<QL::LRefCountedObject>& params)
{
    const QL::ConstRCPtr<TaskHolder> task = QL::DynamicCast<TaskHolder>(params);
    if (!task || task->GetValue() != TaskPerformUpdate)
        return E_FAIL;
    const QLRESULT result = PerformUpdate();
    PostUpdateCompleted(QL::Succeeded(result));
    // Only now may a wait return: the completion is posted. (A job run
    // without StartUpdate has nothing to take back.)
    int32_t pending = m_pendingUpdates.load();
    while (pending > 0 && !m_pendingUpdates.compare_exchange_weak(pending, pending - 1)) {
    }
    return result;
}

QLRESULT LUpdateEngineInterface::Initialize(const WString& /*commandLine*/)
{
    return S_OK;
}

bool LUpdateEngineInterface::IsBusyState(DeviceState state)
{
    return state == Scanning || state == TransitioningToUpdateMode || state == Updating;
}

LUpdateEngineInterface::DeviceState LUpdateEngineInterface::GetDeviceState() const
{
    return m_deviceState.load();
}

QLRESULT LUpdateEngineInterface::SetDeviceDefinitions(const QL::IArray<DeviceDefinition>& definitions)
{
    if (IsBusyState(m_deviceState.load()))
        return E_FAIL;
    QL::Array<DeviceDefinition> copy;
    for (uint32_t i = 0; i < definitions.GetCount(); ++i)
        copy.AddItem(definitions.GetAt(i));
    m_deviceDefinitions = std::move(copy);
    m_selectedIndex.store(-1);
    SetDeviceState(NoDeviceFound);
    return S_OK;
}

QLRESULT LUpdateEngineInterface::ScanForDevices()
{
    if (IsBusyState(m_deviceState.load()))
        return E_FAIL;
    m_selectedIndex.store(-1);
    const QLRESULT result = EnumerateDevices();
    const uint32_t count = GetFoundDeviceCount();
    if (QL::Failed(result) || count == 0) {
        SetDeviceState(NoDeviceFound);
    } else if (count == 1) {
        // Silently: the selection below posts the change from 3 to its result.
        {
            QL::MutexLock lock(m_stateChangeLock);
            m_deviceState.store(DevicesAvailableNoneSelected);
        }
        SelectDevice(0);
    } else {
        SetDeviceState(DevicesAvailableNoneSelected);
    }
    return result;
}

QLRESULT LUpdateEngineInterface::SelectDevice(int32_t index)
{
    const DeviceState state = m_deviceState.load();
    if (state < DevicesAvailableNoneSelected || state == TransitioningToUpdateMode || state == Updating)
        return E_FAIL;
    m_selectedIndex.store(-1);
    if (static_cast<uint32_t>(index) >= GetFoundDeviceCount()) {
        SetDeviceState(DevicesAvailableNoneSelected);
        return E_INVALIDARG;
    }
    m_selectedIndex.store(index);
    FailureReason reason = NoReason;
    if (QL::Failed(GetDeviceErrorReason(index, reason)) || reason != NoReason)
        SetDeviceState(CannotBeUpdated);
    else
        SetDeviceState(IsDeviceInUpdateMode(index) ? InUpdateMode : NotInUpdateMode);
    return S_OK;
}

int32_t LUpdateEngineInterface::GetSelectedDeviceIndex() const
{
    return m_selectedIndex.load();
}

QLRESULT LUpdateEngineInterface::GetSelectedDeviceErrorReason(FailureReason& reason)
{
    if (m_deviceState.load() == CannotBeUpdated)
        return GetDeviceErrorReason(m_selectedIndex.load(), reason);
    reason = NoReason;
    return E_FAIL;
}

QLRESULT LUpdateEngineInterface::GetDeviceFirmwareVersionString(WString& text)
{
    text = kNotAvailable;
    if (m_deviceState.load() <= DevicesAvailableNoneSelected)
        return E_FAIL;
    FirmwareVersion version;
    if (QL::Failed(GetDeviceFirmwareVersion(m_selectedIndex.load(), version)))
        return E_FAIL;
    text = version.text;
    return S_OK;
}

int32_t LUpdateEngineInterface::GetUpdateModeEntryKind()
{
    return 0;
}

bool LUpdateEngineInterface::IsUpdateNeeded()
{
    return IsFileVersionNewer(false);
}

bool LUpdateEngineInterface::IsFileVersionNewer(bool withRevision)
{
    if (m_fileState.load() != FileFoundVersionKnown || m_deviceState.load() <= DevicesAvailableNoneSelected)
        return false;
    const int32_t selected = m_selectedIndex.load();
    if (selected < 0 || static_cast<uint32_t>(selected) >= GetFoundDeviceCount())
        return false;
    FirmwareVersion device;
    if (QL::Failed(GetDeviceFirmwareVersion(selected, device)))
        return false;
    FirmwareVersion file;
    GetFirmwareVersion(file);
    return FirmwareVersion::Compare(device, file, withRevision) < 0;
}

QLRESULT LUpdateEngineInterface::StartUpdate()
{
    if (m_fileState.load() < FileFoundVersionUnknown || m_deviceState.load() != InUpdateMode)
        return E_FAIL;
    m_abort.store(false);
    SetDeviceState(Updating);
    const RCPtr<QL::LRefCountedObject> task(TaskHolder::Create(TaskPerformUpdate));
    // A completion that nobody waited for must not release the next wait.
    m_doneEvent->Reset();
    m_pendingUpdates.fetch_add(1);
    const QLRESULT result = m_jobThread.Trigger(RCPtr<QL::LThreadWorker>(this), task,
                                                RCPtr<QL::LEvent>(m_doneEvent), QL::Thread::THREAD_PRIORITY_NORMAL);
    if (QL::Failed(result)) {
        // Nothing runs: the device is still ready, and must not look busy.
        m_pendingUpdates.fetch_sub(1);
        SetDeviceState(InUpdateMode);
    }
    return result;
}

QLRESULT LUpdateEngineInterface::WaitForUpdate(uint32_t milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    // A signal left from an earlier job wakes the wait once; it waits on
    // while the update it covers has not ended.
    while (m_pendingUpdates.load() > 0 || m_updateState.load() == InProgress) {
        uint32_t wait = milliseconds;
        if (milliseconds != INFINITE) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<uint32_t>(left) : 0;
        }
        if (m_doneEvent->Wait(wait) == WAIT_TIMEOUT)
            return E_FAIL;
    }
    return S_OK;
}

QLRESULT LUpdateEngineInterface::AbortUpdate()
{
    if (m_deviceState.load() != Updating)
        return E_FAIL;
    m_abort.store(true);
    return S_OK;
}

LUpdateEngineInterface::UpdateState LUpdateEngineInterface::GetUpdateState(bool resetFinished)
{
    UpdateState state = m_updateState.load();
    if (resetFinished) {
        // The job thread may write meanwhile; only a resolved state is reset.
        while (state >= Failed && !m_updateState.compare_exchange_weak(state, Idle)) {
        }
    }
    return state;
}

LUpdateEngineInterface::FirmwareFileState LUpdateEngineInterface::GetFirmwareFileState() const
{
    return m_fileState.load();
}

QLRESULT LUpdateEngineInterface::SetFirmwareFile(const WString& path, const FirmwareVersion& version)
{
    {
        QL::MutexLock lock(m_fileLock);
        m_firmwareFilePath = path;
        m_firmwareVersion = version;
    }
    if (IsUsableFirmwareFile(path)) {
        SetFirmwareFileState(FileFoundVersionKnown);
        return S_OK;
    }
    SetFirmwareFileState(FileInvalid);
    return E_FAIL;
}

QLRESULT LUpdateEngineInterface::SetFirmwareFilePath(const WString& path)
{
    const bool exists = IsUsableFirmwareFile(path);
    {
        QL::MutexLock lock(m_fileLock);
        m_firmwareFilePath = path;
        if (exists)
            m_firmwareVersion = GetFixedFirmwareVersion();
    }
    SetFirmwareFileState(exists ? FileFoundVersionKnown : FileInvalid);
    return exists ? S_OK : E_FAIL;
}

void LUpdateEngineInterface::SetFirmwareVersion(const FirmwareVersion& version)
{
    {
        QL::MutexLock lock(m_fileLock);
        m_firmwareVersion = version;
    }
    if (m_fileState.load() == FileFoundVersionUnknown)
        SetFirmwareFileState(FileFoundVersionKnown);
}

QLRESULT LUpdateEngineInterface::GetFirmwareFilePath(WString& path)
{
    QL::MutexLock lock(m_fileLock);
    path = m_firmwareFilePath;
    return path.IsEmpty() ? E_FAIL : S_OK;
}

QLRESULT LUpdateEngineInterface::GetFirmwareVersionString(WString& text)
{
    text = kNotAvailable;
    if (m_fileState.load() < FileFoundVersionKnown)
        return E_FAIL;
    QL::MutexLock lock(m_fileLock);
    text = m_firmwareVersion.text;
    return S_OK;
}

QLRESULT LUpdateEngineInterface::GetFirmwareVersion(FirmwareVersion& version)
{
    {
        QL::MutexLock lock(m_fileLock);
        version = m_firmwareVersion;
    }
    return m_fileState.load() >= FileFoundVersionKnown ? S_OK : E_FAIL;
}

bool LUpdateEngineInterface::ParseFirmwareVersionFromFileName()
{
    WString path;
    if (QL::Failed(GetFirmwareFilePath(path)))
        return false;
    FirmwareVersion version;
    if (!ParseVersionFromFileName(path, version))
        return false;
    SetFirmwareVersion(version);
    return true;
}

bool LUpdateEngineInterface::ParseVersionFromFileName(const WString& path, FirmwareVersion& version)
{
    const int32_t separator = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    const WString name = path.Mid(separator + 1);

    // "_V" then one or two digits, "_", and one digit each for minor and build.
    int32_t at = name.ToUpper().Find(WString(u"_V"));
    if (at < 0)
        return false;
    at += 2;
    if (!IsDigit(CharAt(name, at)))
        return false;
    int32_t majorValue = CharAt(name, at++) - u'0';
    if (IsDigit(CharAt(name, at)))
        majorValue = majorValue * 10 + (CharAt(name, at++) - u'0');
    if (CharAt(name, at++) != u'_')
        return false;
    if (!IsDigit(CharAt(name, at)) || !IsDigit(CharAt(name, at + 1)))
        return false;
    const int32_t minorValue = CharAt(name, at) - u'0';
    const int32_t buildValue = CharAt(name, at + 1) - u'0';
    version = FirmwareVersion(majorValue, minorValue, buildValue, 0,
                              WString::Format(u"%d.%d.%d", majorValue, minorValue, buildValue));
    return true;
}

void LUpdateEngineInterface::Post(const char16_t* id, const RCPtr<QL::LRefCountedObject>& data, bool switched)
{
    if (switched && !m_postingEnabled.load())
        return;
    const RCPtr<QL::LNotification> notification = QL::LNotification::Create(id, data);
    const RCPtr<QL::LNotificationCenter> center = QL::LNotificationCenterManager::GetApplicationCenter();
    if (notification && center)
        center->PostNotification(notification);  // a closed center simply drops it
}

void LUpdateEngineInterface::Report(const std::string& line)
{
    if (m_postingEnabled.load() && QL::LNotificationCenterManager::GetApplicationCenter()) {
        Post(QL::NID_ENGINE_REPORT, QL::LEngineReportNotificationData::Create(line), true);
        return;
    }
    QL::LDebugOutput::Get().Narrow() << line << std::endl;
}

void LUpdateEngineInterface::PostUpdateProgress(int32_t phase, double progress, bool estimateAutomatically,
                                                int32_t secondsRemaining, bool lastFlag)
{
    Post(QL::NID_FIRMWARE_UPDATE_PROGRESS,
         QL::LFirmwareUpdateProgressNotificationData::Create(phase, progress, secondsRemaining,
                                                             estimateAutomatically, lastFlag),
         false);
}

void LUpdateEngineInterface::PostDeviceStateChange(int32_t newState, int32_t oldState)
{
    if (!m_postingEnabled.load())
        return;
    // The device as it is now, with the change: readers see the notification
    // later, when the device may already report something else.
    WString version;
    const bool hasVersion = QL::Succeeded(GetDeviceFirmwareVersionString(version));
    FailureReason reason = NoReason;
    if (newState == CannotBeUpdated && QL::Failed(GetDeviceErrorReason(m_selectedIndex.load(), reason)))
        reason = NoReason;
    Post(QL::NID_DEVICE_STATE_CHANGE,
         QL::LDeviceStateChangeNotificationData::Create(newState, oldState, hasVersion ? &version : nullptr, reason),
         true);
}

void LUpdateEngineInterface::PostFirmwareFileStateChange(int32_t newState, int32_t oldState)
{
    Post(QL::NID_FIRMWARE_FILE_STATE_CHANGE, QL::LFirmwareFileStateChangeNotificationData::Create(newState, oldState),
         false);
}

void LUpdateEngineInterface::PostFoundDeviceListChange()
{
    Post(QL::NID_FOUND_DEVICE_LIST_CHANGE, RCPtr<QL::LRefCountedObject>(), false);
}

void LUpdateEngineInterface::PostUpdateCompleted(bool success)
{
    Post(QL::NID_FIRMWARE_UPDATE_COMPLETED, QL::LFirmwareUpdateCompletedNotificationData::Create(success), true);
}

void LUpdateEngineInterface::SetDeviceState(DeviceState state)
{
    // The change and its notification as one step: another thread's change
    // cannot be posted between them.
    QL::MutexLock lock(m_stateChangeLock);
    const DeviceState old = m_deviceState.exchange(state);
    if (old != state)
        PostDeviceStateChange(state, old);
}

void LUpdateEngineInterface::SetFirmwareFileState(FirmwareFileState state)
{
    QL::MutexLock lock(m_stateChangeLock);
    const FirmwareFileState old = m_fileState.exchange(state);
    if (old != state)
        PostFirmwareFileStateChange(state, old);
}
