/*
 * Stands in for the real update engine, so that a test decides what the device does. Create hands
 * the processor a scripted engine after the test's configure hook has set it up. Each scripted
 * step counts its call and then runs either the test's hook or a default that succeeds.
 */
#include "ScriptedEngine.h"

QL::RCPtr<LUpdateEngineInterface> LUpdateEngineInterface::Create()
{
    QL::RCPtr<ScriptedEngine> engine = ScriptedEngine::Make();
    if (ScriptedEngineFactory::configure)
        ScriptedEngineFactory::configure(*engine);
    // The extra reference lets a test inspect an engine even after the processor has let go of it.
    ScriptedEngineFactory::made.push_back(engine);
    return engine;
}

QLRESULT ScriptedEngine::GetFoundDevices(QL::IArray<DeviceDefinition>& out)
{
    out.RemoveAll();
    for (int32_t i = 0; i < found.load(); ++i)
        out.AddItem(DeviceDefinition());
    return S_OK;
}

void ScriptedEngine::SetStateFromDevice()
{
    // The order sets the priority: a missing device hides any failure reason, and a reason hides
    // the mode.
    if (found.load() == 0)
        SetDeviceState(NoDeviceFound);
    else if (reason != NoReason)
        SetDeviceState(CannotBeUpdated);
    else
        SetDeviceState(inUpdateMode ? InUpdateMode : NotInUpdateMode);
}

QLRESULT ScriptedEngine::RefreshSelectedDeviceState()
{
    ++refreshCalls;
    // A hook replaces the default entirely, so it has to set the device state itself.
    if (onRefresh)
        return onRefresh(*this);
    SetStateFromDevice();
    return S_OK;
}

QLRESULT ScriptedEngine::EnterUpdateMode()
{
    ++enterCalls;
    if (onEnterUpdateMode)
        return onEnterUpdateMode(*this);
    inUpdateMode = true;
    SetDeviceState(InUpdateMode);
    return S_OK;
}

QLRESULT ScriptedEngine::SelectDevice(int32_t index)
{
    ++selectCalls;
    return LUpdateEngineInterface::SelectDevice(index);
}

QLRESULT ScriptedEngine::GetDeviceErrorReason(int32_t, FailureReason& out)
{
    out = reason;
    return S_OK;
}

QLRESULT ScriptedEngine::GetDeviceFirmwareVersion(int32_t index, FirmwareVersion& version)
{
    if (index < 0 || index >= found.load())
        return E_FAIL;
    std::lock_guard<std::mutex> lock(m_versionLock);
    version = deviceVersion;
    return S_OK;
}

void ScriptedEngine::SetDeviceVersion(const FirmwareVersion& version)
{
    std::lock_guard<std::mutex> lock(m_versionLock);
    deviceVersion = version;
}

QLRESULT ScriptedEngine::PerformUpdate()
{
    ++performCalls;
    if (onPerform)
        return onPerform(*this);
    SetUpdateState(InProgress);
    PostUpdateProgress(0, 0.5, false, 7, false);
    // The device restarts with the version it now runs.
    inUpdateMode = false;
    // The new version is stored before Finished is announced, so whoever reacts to that state
    // reads the updated one.
    SetDeviceVersion(versionAfterUpdate);
    SetStateFromDevice();
    SetUpdateState(Finished);
    return S_OK;
}
