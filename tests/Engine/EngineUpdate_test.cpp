// The engine interface's update on the job thread: the start guards, the job,
// the wait, the update state and the notifications an update posts.
#include "EngineTestSupport.h"

#include "Engine/UpdateNotificationData.h"

#include <ql/Holder.h>
#include <ql/NotificationIds.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace engine_test;
using Pairs = std::vector<std::pair<int, int>>;

namespace {

class EngineUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.WriteFile("fw.syx", "firmware");
        ASSERT_EQ(engine->SetFirmwareFilePath(W(folder / "fw.syx")), S_OK);
        engine->devices = {MakeDevice(1, 0, 0, 0, true)};
        engine->SetDeviceState(Engine::NoDeviceFound);
        engine->ScanForDevices();
        ASSERT_EQ(engine->GetDeviceState(), Engine::InUpdateMode);
        recorder.Drain();
    }

    void TearDown() override
    {
        gate.Open();  // never leave a job waiting
        engine->WaitForUpdate(10000);
    }

    // A transfer that waits at the gate; `before` runs first.
    void PerformAtGate(std::function<void(FakeEngine&)> before = nullptr)
    {
        engine->perform = [this, before](FakeEngine& e) {
            if (before)
                before(e);
            if (!gate.WaitOpen())
                return E_FAIL;
            e.SetUpdateState(Engine::Finished);
            return S_OK;
        };
    }

    // Waits until the job has left PerformUpdate, without touching the done event.
    void WaitUntilPerformed(int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (engine->performsFinished < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(engine->performsFinished, count);
    }

    TempFolder folder;
    PostedRecorder recorder;
    QL::RCPtr<FakeEngine> engine = FakeEngine::Make();
    Gate gate;
};

} // namespace

TEST_F(EngineUpdateTest, StartUpdateNeedsAKnownFileAndTheDeviceInUpdateMode)
{
    struct Case {
        Engine::FirmwareFileState file;
        Engine::DeviceState device;
        bool starts;
    };
    const Case cases[] = {
        {Engine::NoFileDefined, Engine::InUpdateMode, false},
        {Engine::FileInvalid, Engine::InUpdateMode, false},
        {Engine::FileFoundVersionKnown, Engine::NotInUpdateMode, false},
        {Engine::FileFoundVersionKnown, Engine::TransitioningToUpdateMode, false},
        {Engine::FileFoundVersionKnown, Engine::Updating, false},
        {Engine::FileFoundVersionKnown, Engine::CannotBeUpdated, false},
        {Engine::FileFoundVersionUnknown, Engine::InUpdateMode, true},
        {Engine::FileFoundVersionKnown, Engine::InUpdateMode, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << c.file << ", device " << c.device);
        engine->SetFirmwareFileState(c.file);
        engine->SetDeviceState(c.device);
        recorder.Drain();
        const int performed = engine->performCalls;

        const QLRESULT result = engine->StartUpdate();
        if (!c.starts) {
            EXPECT_EQ(result, E_FAIL);
            EXPECT_EQ(engine->GetDeviceState(), c.device);
            EXPECT_TRUE(recorder.Drain().empty());
            continue;
        }
        EXPECT_EQ(result, S_OK);
        EXPECT_EQ(engine->WaitForUpdate(10000), S_OK);
        EXPECT_EQ(engine->performCalls, performed + 1);
        EXPECT_EQ(engine->GetDeviceState(), Engine::Updating);  // until the window refreshes it
        const std::vector<Posted> posted = recorder.Drain();
        EXPECT_EQ(StateChanges(posted, QL::NID_DEVICE_STATE_CHANGE), (Pairs{{8, 7}}));
        EXPECT_EQ(CountOf(posted, QL::NID_FIRMWARE_UPDATE_COMPLETED), 1);
    }
}

TEST_F(EngineUpdateTest, WaitRightAfterStartWaitsForTheWholeUpdate)
{
    // The job has not even begun when the wait starts, so the update state
    // is still 0: only the hand-over marks the update as pending.
    std::atomic<bool> finished{false};
    engine->perform = [this, &finished](FakeEngine& e) {
        gate.WaitOpen();
        e.SetUpdateState(Engine::InProgress);
        e.SetUpdateState(Engine::Finished);
        finished = true;
        return S_OK;
    };
    ASSERT_EQ(engine->StartUpdate(), S_OK);
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.Open();
    });
    EXPECT_EQ(engine->WaitForUpdate(600000), S_OK);
    EXPECT_TRUE(finished);
    EXPECT_EQ(engine->GetUpdateState(false), Engine::Finished);
    opener.join();
}

TEST_F(EngineUpdateTest, WaitTimesOutWhileTheUpdateRuns)
{
    PerformAtGate();
    ASSERT_EQ(engine->StartUpdate(), S_OK);
    EXPECT_EQ(engine->WaitForUpdate(30), E_FAIL);
    gate.Open();
    EXPECT_EQ(engine->WaitForUpdate(INFINITE), S_OK);
    // Nothing pending or running: at once.
    EXPECT_EQ(engine->WaitForUpdate(0), S_OK);
}

TEST_F(EngineUpdateTest, ACompletionNobodyWaitedForDoesNotReleaseTheNextWait)
{
    ASSERT_EQ(engine->StartUpdate(), S_OK);
    WaitUntilPerformed(1);  // finished, and its done signal left unclaimed

    // The window refreshes the device back to update mode and starts again;
    // the first job may still be on its way out, which refuses a start.
    engine->SetDeviceState(Engine::InUpdateMode);
    PerformAtGate();
    QLRESULT started = E_FAIL;
    for (int attempt = 0; attempt < 1000 && QL::Failed(started); ++attempt) {
        started = engine->StartUpdate();
        if (QL::Failed(started))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(started, S_OK);

    EXPECT_EQ(engine->WaitForUpdate(50), E_FAIL);  // the second job waits at its gate
    EXPECT_EQ(engine->performsFinished, 1);
    gate.Open();
    EXPECT_EQ(engine->WaitForUpdate(10000), S_OK);
    EXPECT_EQ(engine->performsFinished, 2);
}

TEST_F(EngineUpdateTest, ARefusedStartLeavesTheDeviceReadyAndTheRunningJobPending)
{
    // The running job returns the device to update mode at once (as an
    // abort does) and leaves the update state alone, so only the pending
    // mark covers it.
    PerformAtGate([](FakeEngine& e) { e.SetDeviceState(Engine::InUpdateMode); });
    ASSERT_EQ(engine->StartUpdate(), S_OK);
    // Until the job's change has been posted, not merely made: the state
    // turns before its notification goes out.
    std::vector<Posted> posted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (DeviceStateChanges(posted).size() < 2 && std::chrono::steady_clock::now() < deadline) {
        for (Posted& p : recorder.Drain())
            posted.push_back(std::move(p));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(DeviceStateChanges(posted), (Pairs{{8, 7}, {7, 8}}));
    ASSERT_EQ(engine->performCalls, 1);
    ASSERT_EQ(engine->GetDeviceState(), Engine::InUpdateMode);

    EXPECT_EQ(engine->StartUpdate(), E_FAIL);  // the job thread is busy
    EXPECT_EQ(engine->GetDeviceState(), Engine::InUpdateMode);
    EXPECT_EQ(DeviceStateChanges(recorder.Drain()), (Pairs{{8, 7}, {7, 8}}));

    EXPECT_EQ(engine->WaitForUpdate(30), E_FAIL);
    gate.Open();
    EXPECT_EQ(engine->WaitForUpdate(10000), S_OK);
    EXPECT_EQ(engine->performsFinished, 1);
}

TEST_F(EngineUpdateTest, TheJobPostsItsCompletionWithTheResult)
{
    for (QLRESULT result : {S_OK, S_FALSE, E_FAIL, E_ABORT}) {
        SCOPED_TRACE(testing::Message() << "result " << result);
        engine->SetDeviceState(Engine::InUpdateMode);
        engine->perform = [result](FakeEngine&) { return result; };
        recorder.Drain();
        ASSERT_EQ(engine->StartUpdate(), S_OK);
        ASSERT_EQ(engine->WaitForUpdate(10000), S_OK);

        const std::vector<Posted> posted = recorder.Drain();
        ASSERT_EQ(CountOf(posted, QL::NID_FIRMWARE_UPDATE_COMPLETED), 1);
        for (const Posted& p : posted) {
            if (p.id != QL::NID_FIRMWARE_UPDATE_COMPLETED)
                continue;
            const auto data = QL::DynamicCast<QL::LFirmwareUpdateCompletedNotificationData>(p.data);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->GetSuccess(), QL::Succeeded(result));
        }
    }
}

TEST_F(EngineUpdateTest, DoWorkRefusesAnythingButTheUpdateTask)
{
    struct Case {
        const char* name;
        QL::RCPtr<QL::LRefCountedObject> params;
    };
    const Case cases[] = {
        {"no parameter", nullptr},
        {"a holder of another type", QL::RCPtr<QL::LRefCountedObject>(QL::LHolder<int>::Create(1))},
        {"another task", QL::RCPtr<QL::LRefCountedObject>(
                             QL::LHolder<Engine::ThreadWorkerTask>::Create(Engine::ThreadWorkerTask(2)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QL::RCPtr<QL::LRefCountedObject> params = c.params;
        EXPECT_EQ(engine->DoWork(params), E_FAIL);
        EXPECT_EQ(engine->performCalls, 0);
        EXPECT_TRUE(recorder.Drain().empty());
    }

    // The task itself runs the transfer, even outside StartUpdate, and a
    // later wait is not held up by it.
    QL::RCPtr<QL::LRefCountedObject> task(QL::LHolder<Engine::ThreadWorkerTask>::Create(Engine::TaskPerformUpdate));
    EXPECT_EQ(engine->DoWork(task), S_OK);
    EXPECT_EQ(engine->performCalls, 1);
    EXPECT_EQ(CountOf(recorder.Drain(), QL::NID_FIRMWARE_UPDATE_COMPLETED), 1);
    EXPECT_EQ(engine->WaitForUpdate(0), S_OK);
}

TEST_F(EngineUpdateTest, AbortOnlyWhileUpdatingAndStartClearsIt)
{
    EXPECT_EQ(engine->AbortUpdate(), E_FAIL);  // state 7
    EXPECT_FALSE(engine->IsAbortRequested());

    std::atomic<bool> abortSeenAtStart{true};
    PerformAtGate([&abortSeenAtStart](FakeEngine& e) { abortSeenAtStart = e.IsAbortRequested(); });
    ASSERT_EQ(engine->StartUpdate(), S_OK);
    EXPECT_EQ(engine->AbortUpdate(), S_OK);
    EXPECT_TRUE(engine->IsAbortRequested());
    gate.Open();
    ASSERT_EQ(engine->WaitForUpdate(10000), S_OK);

    // The next start begins without the old request.
    engine->SetDeviceState(Engine::InUpdateMode);
    engine->perform = [&](FakeEngine& e) {
        abortSeenAtStart = e.IsAbortRequested();
        return S_OK;
    };
    ASSERT_EQ(engine->StartUpdate(), S_OK);
    ASSERT_EQ(engine->WaitForUpdate(10000), S_OK);
    EXPECT_FALSE(abortSeenAtStart);
}

TEST_F(EngineUpdateTest, GetUpdateStateResetsOnlyResolvedStates)
{
    struct Case {
        Engine::UpdateState state;
        Engine::UpdateState afterReset;
    };
    const Case cases[] = {
        {Engine::Idle, Engine::Idle},       {Engine::InProgress, Engine::InProgress},
        {Engine::Failed, Engine::Idle},     {Engine::Aborted, Engine::Idle},
        {Engine::Finished, Engine::Idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        engine->SetUpdateState(c.state);
        EXPECT_EQ(engine->GetUpdateState(false), c.state);
        EXPECT_EQ(engine->GetUpdateState(false), c.state);
        EXPECT_EQ(engine->GetUpdateState(true), c.state);  // the old value
        EXPECT_EQ(engine->GetUpdateState(false), c.afterReset);
    }
    engine->SetUpdateState(Engine::Idle);
}

TEST_F(EngineUpdateTest, ProgressCarriesItsFieldsInTheirPlaces)
{
    // The arguments come as (estimate, seconds), the record holds (seconds, estimate).
    engine->PostUpdateProgress(2, 0.4267, false, 17, true);
    engine->PostFoundDeviceListChange();

    const std::vector<Posted> posted = recorder.Drain();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].id, QL::NID_FIRMWARE_UPDATE_PROGRESS);
    const auto progress = QL::DynamicCast<QL::LFirmwareUpdateProgressNotificationData>(posted[0].data);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->GetPhase(), 2);
    EXPECT_DOUBLE_EQ(progress->GetProgress(), 0.4267);
    EXPECT_EQ(progress->GetSecondsRemaining(), 17);
    EXPECT_FALSE(progress->GetEstimateAutomatically());
    EXPECT_TRUE(progress->GetLastFlag());
    EXPECT_EQ(posted[1].id, QL::NID_FOUND_DEVICE_LIST_CHANGE);
    EXPECT_FALSE(posted[1].data);
}

TEST_F(EngineUpdateTest, ProgressPostedOnTheJobThreadArrivesInOrder)
{
    engine->perform = [](FakeEngine& e) {
        e.SetUpdateState(Engine::InProgress);
        for (int i = 1; i <= 3; ++i)
            e.PostUpdateProgress(0, i / 3.0, true, -1, false);
        e.SetUpdateState(Engine::Finished);
        return S_OK;
    };
    ASSERT_EQ(engine->StartUpdate(), S_OK);
    ASSERT_EQ(engine->WaitForUpdate(10000), S_OK);

    std::vector<std::u16string> ids;
    std::vector<double> steps;
    for (const Posted& p : recorder.Drain()) {
        ids.push_back(p.id);
        if (const auto progress = QL::DynamicCast<QL::LFirmwareUpdateProgressNotificationData>(p.data))
            steps.push_back(progress->GetProgress());
    }
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"NID_DEVICE_STATE_CHANGE", u"NID_FIRMWARE_UPDATE_PROGRESS",
                                               u"NID_FIRMWARE_UPDATE_PROGRESS", u"NID_FIRMWARE_UPDATE_PROGRESS",
                                               u"NID_FIRMWARE_UPDATE_COMPLETED"}));
    EXPECT_EQ(steps, (std::vector<double>{1 / 3.0, 2 / 3.0, 1.0}));
}

// The switch silences the device-state changes and the completion; progress,
// file-state and found-list notifications go out whatever it says.
TEST_F(EngineUpdateTest, ThePostingSwitchSilencesStateChangesAndTheCompletionOnly)
{
    engine->SetPostingEnabled(false);
    engine->SetDeviceState(Engine::NotInUpdateMode);
    engine->SetFirmwareFileState(Engine::FileInvalid);
    engine->PostUpdateProgress(0, 0.5, true, -1, false);
    engine->PostFoundDeviceListChange();
    engine->PostUpdateCompleted(true);
    std::vector<std::u16string> ids;
    for (const Posted& p : recorder.Drain())
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"NID_FIRMWARE_FILE_STATE_CHANGE", u"NID_FIRMWARE_UPDATE_PROGRESS",
                                               u"NID_FOUND_DEVICE_LIST_CHANGE"}));
    EXPECT_EQ(engine->GetDeviceState(), Engine::NotInUpdateMode);  // the states still change

    engine->SetPostingEnabled(true);
    engine->SetDeviceState(Engine::InUpdateMode);
    EXPECT_EQ(DeviceStateChanges(recorder.Drain()), (Pairs{{7, 5}}));
}

namespace {

// Two threads changing the device state: the notifications arrive in the
// order of the changes, even when the first thread is slow to post its own.
TEST_F(EngineUpdateTest, StateChangesOnTwoThreadsArePostedInTheirOrder)
{
    engine->SetDeviceState(Engine::InUpdateMode);
    recorder.Drain();
    Gate firstChangeMade;
    Gate letFirstPost;
    engine->beforeDeviceStatePost = [&](int32_t newState) {
        if (newState == Engine::Updating) {
            firstChangeMade.Open();
            letFirstPost.WaitOpen();
        }
    };
    std::thread first([&] { engine->SetDeviceState(Engine::Updating); });
    ASSERT_TRUE(firstChangeMade.WaitOpen());
    // The second change, made after the first; it may not overtake the
    // first's notification.
    auto second = std::async(std::launch::async, [&] { engine->SetDeviceState(Engine::CannotBeUpdated); });
    second.wait_for(std::chrono::milliseconds(200));
    letFirstPost.Open();
    first.join();
    second.wait();
    EXPECT_EQ(DeviceStateChanges(recorder.Drain()), (Pairs{{8, 7}, {4, 8}}));
    EXPECT_EQ(engine->GetDeviceState(), Engine::CannotBeUpdated);
    engine->beforeDeviceStatePost = nullptr;
}

} // namespace
