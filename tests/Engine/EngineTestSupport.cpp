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
