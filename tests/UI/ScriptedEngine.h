#pragma once
// An engine whose one device the test scripts: found or not, its version and
// mode, how it answers a refresh, entering update mode and the transfer. It
// is what the update processor creates in the window tests
// (LUpdateEngineInterface::Create), so the window runs on the real processor
// and engine base.
#include "Engine/UpdateEngineInterface.h"

#include <ql/RCPtr.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class ScriptedEngine : public LUpdateEngineInterface
{
public:
    static QL::RCPtr<ScriptedEngine> Make() { return QL::RCPtr<ScriptedEngine>(new ScriptedEngine()); }

    // The device a scan finds (none when `found` is 0). The job thread may
    // change it while the window reads it: the version goes through the lock.
    std::atomic<int32_t> found{1};
    std::atomic<bool> inUpdateMode{false};
    std::atomic<FailureReason> reason{NoReason};
    FirmwareVersion deviceVersion{1, 0, 0, 0, u"1.0.0"};  // set before the job runs, else through SetDeviceVersion
    // What the default transfer leaves the device running: by default the
    // firmware file's version (the MIDI updater's fixed 1.1.5.4).
    FirmwareVersion versionAfterUpdate{1, 1, 5, 4, u"1.1.5.4"};
    void SetDeviceVersion(const FirmwareVersion& version);
    int32_t entryKind = 0;
    // Each refresh of the selected device runs this (default: the scripted
    // mode); each EnterUpdateMode the next one (default: straight into 7).
    std::function<QLRESULT(ScriptedEngine&)> onRefresh;
    std::function<QLRESULT(ScriptedEngine&)> onEnterUpdateMode;
    // The transfer on the job thread (default: done at once, success).
    std::function<QLRESULT(ScriptedEngine&)> onPerform;

    // StartUpdate refuses the update (as an engine does whose last update
    // has not ended yet).
    std::atomic<bool> refuseStart{false};

    std::atomic<int> refreshCalls{0};
    std::atomic<int> enterCalls{0};
    std::atomic<int> selectCalls{0};
    std::atomic<int> performCalls{0};

    QLRESULT GetFoundDevices(QL::IArray<DeviceDefinition>& out) override;
    QLRESULT RefreshSelectedDeviceState() override;
    int32_t GetUpdateModeEntryKind() override { return entryKind; }
    QLRESULT EnterUpdateMode() override;
    QLRESULT AbortUpdate() override { return LUpdateEngineInterface::AbortUpdate(); }
    QLRESULT SelectDevice(int32_t index) override;
    QLRESULT EnumerateDevices() override { return S_OK; }
    uint32_t GetFoundDeviceCount() override { return static_cast<uint32_t>(found); }
    bool IsDeviceInUpdateMode(int32_t) override { return inUpdateMode; }
    QLRESULT GetDeviceErrorReason(int32_t, FailureReason& out) override;
    QLRESULT GetDeviceFirmwareVersion(int32_t index, FirmwareVersion& version) override;
    QLRESULT PerformUpdate() override;
    QLRESULT StartUpdate() override { return refuseStart ? E_FAIL : LUpdateEngineInterface::StartUpdate(); }

    // The state from the scripted device, as a probe finds it.
    void SetStateFromDevice();
    using LUpdateEngineInterface::SetUpdateState;

private:
    std::mutex m_versionLock;
    ScriptedEngine() = default;
    ~ScriptedEngine() override = default;
};

// What LUpdateEngineInterface::Create makes: a scripted engine, configured by
// the current test; every engine made is kept (a restart makes a new one).
struct ScriptedEngineFactory
{
    static inline std::function<void(ScriptedEngine&)> configure;
    static inline std::vector<QL::RCPtr<ScriptedEngine>> made;
};
