#include "EngineTestSupport.h"

#include "Engine/UpdateNotificationData.h"

#include <ql/Notification.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// The program's engine, as the update processor asks for it.
QL::RCPtr<LUpdateEngineInterface> LUpdateEngineInterface::Create()
{
    QL::RCPtr<engine_test::FakeEngine> engine = engine_test::FakeEngine::Make();
    if (engine_test::EngineFactory::configure)
        engine_test::EngineFactory::configure(*engine);
    engine_test::EngineFactory::made.push_back(engine);
    return engine;
}

namespace engine_test {

void Gate::Open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
}

bool Gate::WaitOpen(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_open; });
}

QLRESULT FakeEngine::Initialize(const QL::WString& commandLine)
{
    initializeCommandLine = commandLine;
    if (stateAfterInitialize != NoDeviceDefined)
        SetDeviceState(stateAfterInitialize);
    return initializeResult;
}

QLRESULT FakeEngine::GetFoundDevices(QL::IArray<DeviceDefinition>& out)
{
    out.RemoveAll();
    for (const FakeDevice& device : m_found)
        out.AddItem(device.definition);
    return S_OK;
}

QLRESULT FakeEngine::EnterUpdateMode()
{
    ++enterUpdateModeCalls;
    if (GetDeviceState() == InUpdateMode)
        return S_FALSE;
    if (GetDeviceState() != NotInUpdateMode)
        return E_FAIL;
    SetDeviceState(stateAfterEnterUpdateMode);
    return S_OK;
}

QLRESULT FakeEngine::EnumerateDevices()
{
    ++enumerateCalls;
    m_found = devices;
    return enumerateResult;
}

const FakeDevice* FakeEngine::Found(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_found.size())
        return nullptr;
    return &m_found[static_cast<size_t>(index)];
}

bool FakeEngine::IsDeviceInUpdateMode(int32_t index)
{
    const FakeDevice* device = Found(index);
    return device && device->inUpdateMode;
}

QLRESULT FakeEngine::GetDeviceErrorReason(int32_t index, FailureReason& reason)
{
    const FakeDevice* device = Found(index);
    reason = device ? device->reason : NoReason;
    return device && !device->reasonQueryFails ? S_OK : E_FAIL;
}

QLRESULT FakeEngine::GetDeviceFirmwareVersion(int32_t index, FirmwareVersion& version)
{
    const FakeDevice* device = Found(index);
    if (!device || device->versionQueryFails)
        return E_FAIL;
    version = device->version;
    return S_OK;
}

QLRESULT FakeEngine::PerformUpdate()
{
    ++performCalls;
    QLRESULT result = S_OK;
    if (perform) {
        result = perform(*this);
    } else {
        SetUpdateState(InProgress);
        SetUpdateState(Finished);
    }
    ++performsFinished;
    return result;
}

class PostedRecorder::Client : public QL::LNotificationClient
{
public:
    void Receive(const QL::RCPtr<QL::LNotificationDistributor>&, const QL::RCPtr<QL::LNotification>& notification) override
    {
        received.push_back({std::u16string(QL::LNotification::GetIdText(notification->GetId()).View()),
                            notification->GetData()});
    }
    std::vector<Posted> received;
};

PostedRecorder::PostedRecorder() : m_client(new Client())
{
    const QL::RCPtr<QL::LNotificationCenter> center = QL::LNotificationCenterManager::GetApplicationCenter();
    center->Flush();  // nothing left from earlier tests
    for (const char16_t* id : {QL::NID_DEVICE_STATE_CHANGE, QL::NID_FIRMWARE_FILE_STATE_CHANGE,
                               QL::NID_FIRMWARE_UPDATE_PROGRESS, QL::NID_FIRMWARE_UPDATE_COMPLETED,
                               QL::NID_FOUND_DEVICE_LIST_CHANGE})
        m_client->RegisterForNotification(QL::RCPtr<QL::LNotificationDistributor>(center), id);
}

PostedRecorder::~PostedRecorder()
{
    m_client->UnregisterFromAllDistributors();
    QL::LNotificationCenterManager::GetApplicationCenter()->Flush();
}

std::vector<Posted> PostedRecorder::Drain()
{
    QL::LNotificationCenterManager::GetApplicationCenter()->ProcessNotifications(false);
    std::vector<Posted> drained;
    drained.swap(m_client->received);
    return drained;
}

std::vector<std::pair<int, int>> PostedRecorder::DrainDeviceStateChanges()
{
    return StateChanges(Drain(), QL::NID_DEVICE_STATE_CHANGE);
}

std::vector<std::pair<int, int>> StateChanges(const std::vector<Posted>& posted, const char16_t* id)
{
    std::vector<std::pair<int, int>> changes;
    for (const Posted& p : posted) {
        if (p.id != id)
            continue;
        if (const auto device = QL::DynamicCast<QL::LDeviceStateChangeNotificationData>(p.data))
            changes.emplace_back(device->GetNewState(), device->GetOldState());
        else if (const auto file = QL::DynamicCast<QL::LFirmwareFileStateChangeNotificationData>(p.data))
            changes.emplace_back(file->GetNewState(), file->GetOldState());
        else
            changes.emplace_back(-1, -1);  // shows a change without its data
    }
    return changes;
}

int CountOf(const std::vector<Posted>& posted, const char16_t* id)
{
    int count = 0;
    for (const Posted& p : posted)
        count += p.id == id ? 1 : 0;
    return count;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ql-engine-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void TempFolder::WriteFile(const std::string& name, const std::string& bytes) const
{
    std::ofstream(*this / name, std::ios::binary) << bytes;
}

FakeDevice MakeDevice(int32_t majorValue, int32_t minorValue, int32_t build, int32_t revision, bool inUpdateMode)
{
    FakeDevice device;
    device.definition.normalModeCapturePortName = u"Fake Mixer";
    device.inUpdateMode = inUpdateMode;
    device.version = Engine::FirmwareVersion(majorValue, minorValue, build, revision,
                                             QL::WString::Format(u"%d.%d", majorValue, minorValue));
    return device;
}

} // namespace engine_test
