#pragma once
// A concrete engine for the tests (its devices and its transfer are scripted),
// the factory the update processor creates it through, a recorder of what the
// engine posts to the application center, and a temporary folder.
#include "TextHelpers.h"
#include "TempFolder.h"
#include "PostedRecorder.h"
#include "Engine/UpdateEngineInterface.h"

#include <ql/NotificationClient.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine_test {

using qltest::U8;
using qltest::W;
using qltest::CountOf;
using qltest::DeviceStateChanges;
using qltest::Posted;
using qltest::PostedRecorder;
using qltest::StateChanges;
using qltest::TempFolder;

using Engine = LUpdateEngineInterface;

// A one-way gate a job waits at until the test opens it.
class Gate
{
public:
    void Open();
    // false when the gate stayed shut for the whole (generous) time.
    bool WaitOpen(int milliseconds = 10000);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// One device as the fake finds it.
struct FakeDevice
{
    Engine::DeviceDefinition definition;
    bool inUpdateMode = false;
    Engine::FailureReason reason = Engine::NoReason;
    bool reasonQueryFails = false;
    Engine::FirmwareVersion version;
    bool versionQueryFails = false;
};

class FakeEngine : public Engine
{
public:
    static QL::RCPtr<FakeEngine> Make() { return QL::RCPtr<FakeEngine>(new FakeEngine()); }

    // Scripted behaviour; set before the engine is used.
    QLRESULT initializeResult = S_OK;
    DeviceState stateAfterInitialize = NoDeviceDefined;  // 4: cannot be updated
    std::vector<FakeDevice> devices;                     // what a scan finds
    QLRESULT enumerateResult = S_OK;
    DeviceState stateAfterEnterUpdateMode = TransitioningToUpdateMode;
    // The transfer, run on the job thread; the default marks the update
    // running and finishes it.
    std::function<QLRESULT(FakeEngine&)> perform;

    // What happened.
    std::atomic<int> enumerateCalls{0};
    std::atomic<int> performCalls{0};
    std::atomic<int> performsFinished{0};
    std::atomic<int> enterUpdateModeCalls{0};
    QL::WString initializeCommandLine;

    QLRESULT Initialize(const QL::WString& commandLine) override;
    QLRESULT GetFoundDevices(QL::IArray<DeviceDefinition>& out) override;
    QLRESULT RefreshSelectedDeviceState() override { return S_OK; }
    QLRESULT EnterUpdateMode() override;
    QLRESULT AbortUpdate() override { return Engine::AbortUpdate(); }
    QLRESULT EnumerateDevices() override;
    uint32_t GetFoundDeviceCount() override { return static_cast<uint32_t>(m_found.size()); }
    bool IsDeviceInUpdateMode(int32_t index) override;
    QLRESULT GetDeviceErrorReason(int32_t index, FailureReason& reason) override;
    QLRESULT GetDeviceFirmwareVersion(int32_t index, FirmwareVersion& version) override;
    QLRESULT PerformUpdate() override;
    // Runs `beforeDeviceStatePost` (when set) on the changing thread before
    // the change is posted.
    void PostDeviceStateChange(int32_t newState, int32_t oldState) override
    {
        if (beforeDeviceStatePost)
            beforeDeviceStatePost(newState);
        Engine::PostDeviceStateChange(newState, oldState);
    }
    std::function<void(int32_t newState)> beforeDeviceStatePost;

    // The protected helpers, for scripted transfers.
    using Engine::GetDeviceDefinitions;
    using Engine::IsAbortRequested;
    using Engine::SetUpdateState;

private:
    FakeEngine() = default;
    ~FakeEngine() override = default;

    const FakeDevice* Found(int32_t index) const;

    std::vector<FakeDevice> m_found;
};

// What LUpdateEngineInterface::Create makes in this test program: a fake
// engine, configured by the current test.
struct EngineFactory
{
    static inline std::function<void(FakeEngine&)> configure;
    // Every engine made so far (the processor replaces its engine).
    static inline std::vector<QL::RCPtr<FakeEngine>> made;

    static void Reset()
    {
        configure = nullptr;
        made.clear();
    }
};



// A device with the given version, found in normal or update mode.
FakeDevice MakeDevice(int32_t majorValue, int32_t minorValue, int32_t build, int32_t revision, bool inUpdateMode);

} // namespace engine_test
