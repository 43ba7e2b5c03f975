// The engine interface's device-state machine: definitions, scanning,
// selection and the queries that depend on the selection.
#include "EngineTestSupport.h"

#include <ql/NotificationIds.h>

#include <gtest/gtest.h>

using namespace engine_test;
using Pairs = std::vector<std::pair<int, int>>;

namespace {

// Drives a FakeEngine through its device states and checks the state, the selected index and the
// posted changes after each call. The usual path runs from definitions to NoDeviceFound, then
// through a scan to a selection, whose result depends on the device. Many tests jump into a state
// with ForceState instead, which leaves the found devices and the selection alone, so a refused
// call can be seen to change nothing. Expected posts are pairs of new state and old state, for
// example {5, 3} for a device in normal mode selected from DevicesAvailableNoneSelected.
class EngineStatesTest : public ::testing::Test
{
protected:
    // Puts the engine into a state and forgets what that posted.
    void ForceState(Engine::DeviceState state)
    {
        engine->SetDeviceState(state);
        recorder.Drain();
    }

    // Scans for the given devices from state 1 and forgets the posts.
    void ScanFor(std::vector<FakeDevice> devices)
    {
        // Has to come before the scan, which finds what the fake holds at that moment.
        engine->devices = std::move(devices);
        // A scan is refused in a busy state, so the engine is first put into one that allows it.
        ForceState(Engine::NoDeviceFound);
        // A single device ends up selected, with the state following from it. Several devices
        // leave state 3 and no selection, and the test must call SelectDevice itself.
        engine->ScanForDevices();
        recorder.Drain();
    }

    // Stays the same when a test replaces its engine, so posts of the old engine remain in it
    // until they are drained.
    PostedRecorder recorder;
    QL::RCPtr<FakeEngine> engine = FakeEngine::Make();
};

// Kept by hand: a state added to the engine is not tested by the loops over this list until it is
// added here.
constexpr Engine::DeviceState kAllStates[] = {
    Engine::NoDeviceDefined, Engine::NoDeviceFound, Engine::Scanning,
    Engine::DevicesAvailableNoneSelected, Engine::CannotBeUpdated, Engine::NotInUpdateMode,
    Engine::TransitioningToUpdateMode, Engine::InUpdateMode, Engine::Updating};

// The expected answer for SetDeviceDefinitions. The tests for scanning and selecting spell out the
// same three states themselves, so a new busy state has to be added there too.
bool IsBusy(Engine::DeviceState state)
{
    return state == Engine::Scanning || state == Engine::TransitioningToUpdateMode || state == Engine::Updating;
}

} // namespace

TEST_F(EngineStatesTest, StartsWithNothingDefinedOrSelected)
{
    EXPECT_EQ(engine->GetDeviceState(), Engine::NoDeviceDefined);
    EXPECT_EQ(engine->GetSelectedDeviceIndex(), -1);
    EXPECT_EQ(engine->GetUpdateState(false), Engine::Idle);
    EXPECT_EQ(engine->GetFirmwareFileState(), Engine::NoFileDefined);
    EXPECT_EQ(engine->GetUpdateModeEntryKind(), 0);
    // The recorder was there before the engine, so this also shows that creating an engine posts
    // nothing.
    EXPECT_TRUE(recorder.Drain().empty());
}

TEST_F(EngineStatesTest, SetDeviceDefinitionsIsRefusedOnlyWhileBusy)
{
    // The list holds one definition with a different value in each field set, so that a field
    // dropped or mixed up in the copy would show.
    QL::Array<Engine::DeviceDefinition> definitions;
    Engine::DeviceDefinition definition;
    definition.normalModeVendorId = 0x1234;
    definition.updateModeProductId = 0x9007;
    definition.normalModeCapturePortName = u"in";
    definition.updateModeRenderPortName = u"out";
    definition.extraName = u"extra";
    definitions.AddItem(definition);

    for (Engine::DeviceState from : kAllStates) {
        SCOPED_TRACE(testing::Message() << "from state " << from);
        engine = FakeEngine::Make();
        // Two devices and index 1, so that a kept selection differs from both "none" (-1) and the
        // first device (0).
        ScanFor({MakeDevice(1, 0, 0, 0, false), MakeDevice(1, 0, 0, 0, false)});
        engine->SelectDevice(1);
        ForceState(from);

        const QLRESULT result = engine->SetDeviceDefinitions(definitions);
        const Pairs posted = DeviceStateChanges(recorder.Drain());
        if (IsBusy(from)) {
            EXPECT_EQ(result, E_FAIL);
            EXPECT_EQ(engine->GetDeviceState(), from);
            EXPECT_EQ(engine->GetSelectedDeviceIndex(), 1);
            // A refused call stores nothing: the new engine still has its empty list.
            EXPECT_EQ(engine->GetDeviceDefinitions().GetCount(), 0u);
            EXPECT_TRUE(posted.empty());
        } else {
            EXPECT_EQ(result, S_OK);
            EXPECT_EQ(engine->GetDeviceState(), Engine::NoDeviceFound);
            EXPECT_EQ(engine->GetSelectedDeviceIndex(), -1);
            ASSERT_EQ(engine->GetDeviceDefinitions().GetCount(), 1u);
            const Engine::DeviceDefinition& stored = engine->GetDeviceDefinitions().GetAt(0);
            EXPECT_EQ(stored.normalModeVendorId, 0x1234);
            EXPECT_EQ(stored.updateModeProductId, 0x9007);
            EXPECT_EQ(stored.normalModeCapturePortName, u"in");
            EXPECT_EQ(stored.updateModeRenderPortName, u"out");
            EXPECT_EQ(stored.extraName, u"extra");
            // Coming from NoDeviceFound the state does not change, so nothing is posted. From
            // InUpdateMode, for example, the pair is {1, 7}.
            EXPECT_EQ(posted, (from == Engine::NoDeviceFound ? Pairs{} : Pairs{{1, from}}));
            // The found devices are left as they were.
            EXPECT_EQ(engine->GetFoundDeviceCount(), 2u);
        }
    }
}

TEST_F(EngineStatesTest, ScanSetsTheStateFromWhatItFinds)
{
    struct Case {
        const char* name;
        std::vector<FakeDevice> devices;
        QLRESULT enumerateResult;
        Engine::DeviceState expected;
        int32_t selected;
        Pairs posted;  // from state 1
    };
    // In normal mode, but with a reason against updating, which the scan's own selection must turn
    // into CannotBeUpdated.
    FakeDevice refusing = MakeDevice(1, 0, 0, 0, false);
    refusing.reason = Engine::DeviceAccessFailure;
    // The row with the failed enumeration still supplies a device, yet expects none to be
    // selected. It and the empty row end in the state they started from, so they expect no post.
    const Case cases[] = {
        {"none found", {}, S_OK, Engine::NoDeviceFound, -1, {}},
        {"enumeration failed", {MakeDevice(1, 0, 0, 0, false)}, E_FAIL, Engine::NoDeviceFound, -1, {}},
        // One device: 3 silently, then the selection posts the change from 3.
        {"one in normal mode", {MakeDevice(1, 0, 0, 0, false)}, S_OK, Engine::NotInUpdateMode, 0, {{5, 3}}},
        {"one in update mode", {MakeDevice(1, 0, 0, 0, true)}, S_OK, Engine::InUpdateMode, 0, {{7, 3}}},
        {"one that cannot be updated", {refusing}, S_OK, Engine::CannotBeUpdated, 0, {{4, 3}}},
        {"several", {MakeDevice(1, 0, 0, 0, false), MakeDevice(2, 0, 0, 0, true)}, S_OK,
         Engine::DevicesAvailableNoneSelected, -1, {{3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = FakeEngine::Make();
        engine->devices = c.devices;
        engine->enumerateResult = c.enumerateResult;
        ForceState(Engine::NoDeviceFound);

        // The scan hands back the result of the enumeration, while finding no devices is still a
        // success.
        EXPECT_EQ(engine->ScanForDevices(), c.enumerateResult);
        EXPECT_EQ(engine->GetDeviceState(), c.expected);
        EXPECT_EQ(engine->GetSelectedDeviceIndex(), c.selected);
        EXPECT_EQ(DeviceStateChanges(recorder.Drain()), c.posted);
    }
}

TEST_F(EngineStatesTest, ScanClearsTheSelectionAndIsRefusedWhileBusy)
{
    ScanFor({MakeDevice(1, 0, 0, 0, false), MakeDevice(1, 0, 0, 0, false)});
    ASSERT_EQ(engine->SelectDevice(1), S_OK);

    for (Engine::DeviceState busy : {Engine::Scanning, Engine::TransitioningToUpdateMode, Engine::Updating}) {
        ForceState(busy);
        // The call count shows that a refused scan stops before it enumerates anything.
        const int calls = engine->enumerateCalls;
        EXPECT_EQ(engine->ScanForDevices(), E_FAIL);
        EXPECT_EQ(engine->enumerateCalls, calls);
        EXPECT_EQ(engine->GetDeviceState(), busy);
        EXPECT_EQ(engine->GetSelectedDeviceIndex(), 1);
    }

    ForceState(Engine::NotInUpdateMode);
    // With no devices to find, the scan cannot select one by itself, so the -1 below comes from
    // clearing the old index 1.
    engine->devices = {};
    EXPECT_EQ(engine->ScanForDevices(), S_OK);
    EXPECT_EQ(engine->GetSelectedDeviceIndex(), -1);
    EXPECT_EQ(engine->GetDeviceState(), Engine::NoDeviceFound);
}

TEST_F(EngineStatesTest, SelectDeviceFollowsTheDevicesReasonAndMode)
{
    // This device and the next are in update mode. That they still end in CannotBeUpdated shows
    // that the reason is weighed before the mode, and that a failed query for the reason counts as
    // a refusal.
    FakeDevice reasonFails = MakeDevice(1, 0, 0, 0, true);
    reasonFails.reasonQueryFails = true;
    FakeDevice driverTooOld = MakeDevice(1, 0, 0, 0, true);
    driverTooOld.reason = Engine::DriverTooOld;
    const std::vector<FakeDevice> devices = {MakeDevice(1, 0, 0, 0, false), MakeDevice(1, 0, 0, 0, true),
                                             reasonFails, driverTooOld};
    struct Case {
        int32_t index;
        QLRESULT result;
        Engine::DeviceState expected;
        int32_t selected;
    };
    // Index 4 is one past the last of the four devices, and -1 becomes 4294967295 as an unsigned
    // number, so one bounds check catches both. A bad index also drops the state back to 3 with
    // nothing selected.
    const Case cases[] = {
        {0, S_OK, Engine::NotInUpdateMode, 0},
        {1, S_OK, Engine::InUpdateMode, 1},
        {2, S_OK, Engine::CannotBeUpdated, 2},
        {3, S_OK, Engine::CannotBeUpdated, 3},
        {4, E_INVALIDARG, Engine::DevicesAvailableNoneSelected, -1},
        {-1, E_INVALIDARG, Engine::DevicesAvailableNoneSelected, -1},  // compared unsigned
    };
    for (Engine::DeviceState from : {Engine::DevicesAvailableNoneSelected, Engine::CannotBeUpdated,
                                     Engine::NotInUpdateMode, Engine::InUpdateMode}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "from " << from << ", index " << c.index);
            engine = FakeEngine::Make();
            // Four devices, so the scan selects none and each case starts from index -1.
            ScanFor(devices);
            ForceState(from);
            EXPECT_EQ(engine->SelectDevice(c.index), c.result);
            EXPECT_EQ(engine->GetDeviceState(), c.expected);
            EXPECT_EQ(engine->GetSelectedDeviceIndex(), c.selected);
            const Pairs posted = DeviceStateChanges(recorder.Drain());
            // Selecting device 0 from NotInUpdateMode leads to the same state and posts nothing.
            // From InUpdateMode it posts {5, 7}.
            EXPECT_EQ(posted, (from == c.expected ? Pairs{} : Pairs{{c.expected, from}}));
        }
    }
}

TEST_F(EngineStatesTest, SelectDeviceIsRefusedBeforeAScanAndWhileBusy)
{
    ScanFor({MakeDevice(1, 0, 0, 0, false), MakeDevice(1, 0, 0, 0, true)});
    // Selects 1 first, so that a SelectDevice(0) that was wrongly accepted would show in the
    // index.
    ASSERT_EQ(engine->SelectDevice(1), S_OK);
    for (Engine::DeviceState from : {Engine::NoDeviceDefined, Engine::NoDeviceFound, Engine::Scanning,
                                     Engine::TransitioningToUpdateMode, Engine::Updating}) {
        SCOPED_TRACE(testing::Message() << "from state " << from);
        ForceState(from);
        EXPECT_EQ(engine->SelectDevice(0), E_FAIL);
        EXPECT_EQ(engine->GetDeviceState(), from);
        EXPECT_EQ(engine->GetSelectedDeviceIndex(), 1);
        // The whole recording must be empty here, not just the device state changes.
        EXPECT_TRUE(recorder.Drain().empty());
    }
}

TEST_F(EngineStatesTest, SelectedDeviceErrorReasonOnlyInStateFour)
{
    FakeDevice refusing = MakeDevice(1, 0, 0, 0, false);
    refusing.reason = Engine::FileAccessFailure;
    // The lone device is selected by the scan, which leads to state 4 without a SelectDevice call.
    ScanFor({refusing});
    ASSERT_EQ(engine->GetDeviceState(), Engine::CannotBeUpdated);

    Engine::FailureReason reason = Engine::NoReason;
    EXPECT_EQ(engine->GetSelectedDeviceErrorReason(reason), S_OK);
    EXPECT_EQ(reason, Engine::FileAccessFailure);

    for (Engine::DeviceState state : kAllStates) {
        if (state == Engine::CannotBeUpdated)
            continue;
        // The refusing device stays selected throughout, so it is the state alone that makes the
        // query fail.
        ForceState(state);
        // Filled with another reason beforehand, to show that a failing call resets it to
        // NoReason.
        reason = Engine::SystemFailure;
        EXPECT_EQ(engine->GetSelectedDeviceErrorReason(reason), E_FAIL);
        EXPECT_EQ(reason, Engine::NoReason);
    }
}

TEST_F(EngineStatesTest, DeviceFirmwareVersionStringNeedsASelectedReadableDevice)
{
    FakeDevice unreadable = MakeDevice(1, 0, 0, 0, false);
    unreadable.versionQueryFails = true;
    // Two devices keep the scan from selecting one, which the first check below depends on.
    ScanFor({MakeDevice(2, 7, 0, 0, false), unreadable});

    QL::WString text = u"stale";
    EXPECT_EQ(engine->GetDeviceFirmwareVersionString(text), E_FAIL);  // state 3: none selected
    EXPECT_EQ(text, u"N/A");

    ASSERT_EQ(engine->SelectDevice(0), S_OK);
    EXPECT_EQ(engine->GetDeviceFirmwareVersionString(text), S_OK);
    EXPECT_EQ(text, u"2.7");

    ASSERT_EQ(engine->SelectDevice(1), S_OK);
    // Set again, so that the "N/A" below must come from this call and not from an earlier one.
    text = u"stale";
    EXPECT_EQ(engine->GetDeviceFirmwareVersionString(text), E_FAIL);
    EXPECT_EQ(text, u"N/A");
}

TEST_F(EngineStatesTest, SetDeviceStatePostsOnlyChanges)
{
    engine->SetDeviceState(Engine::NoDeviceFound);
    engine->SetDeviceState(Engine::NoDeviceFound);
    // The setter takes a jump from 1 to 7 with no device found. ForceState relies on this.
    engine->SetDeviceState(Engine::InUpdateMode);
    engine->SetFirmwareFileState(Engine::FileInvalid);
    engine->SetFirmwareFileState(Engine::FileInvalid);

    // Drained once into a list, since draining empties the recorder and both kinds of change are
    // picked from the same posts. Five calls leave three posts, because the two repeated states
    // add none.
    const std::vector<Posted> posted = recorder.Drain();
    EXPECT_EQ(StateChanges(posted, QL::NID_DEVICE_STATE_CHANGE), (Pairs{{1, 0}, {7, 1}}));
    EXPECT_EQ(StateChanges(posted, QL::NID_FIRMWARE_FILE_STATE_CHANGE), (Pairs{{1, 0}}));
}
