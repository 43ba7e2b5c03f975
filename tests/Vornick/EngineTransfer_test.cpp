// The update: the firmware file sent unchanged in 128-byte slices with a
// 20 ms pause after each (on virtual time), progress and completion, abort,
// and every way it can fail.
#include "VornickTestSupport.h"

#include <sys/stat.h>

#include "Engine/MidiComm.h"
#include "Engine/MidiRenderPort.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>

namespace vornick_test {
namespace {

class Transfer : public MidiUpdaterTest
{
protected:
    // An engine that found the mixer in update mode and uses `firmware`.
    QL::RCPtr<LUpdateEngine> ReadyEngine(const std::vector<uint8_t>& firmware)
    {
        Install({UpdateModeMixer()});
        const auto engine = MakeEngine();
        firmwarePath = UseFirmware(*engine, firmware);
        EXPECT_EQ(S_OK, engine->ScanForDevices());
        EXPECT_EQ(Engine::InUpdateMode, engine->GetDeviceState());
        // The probe's identity request reached the silent mixer too.
        streamStart = Mixer().RecordedFirmware().size();
        messagesStart = Mixer().ReceivedMessages().size();
        recorder->Drain();
        return engine;
    }

    // What reached the mixer since the engine was ready.
    std::vector<uint8_t> Received()
    {
        const std::vector<uint8_t> all = Mixer().RecordedFirmware();
        return std::vector<uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(std::min(streamStart, all.size())),
                                    all.end());
    }
    std::vector<std::size_t> MessageSizes()
    {
        std::vector<std::size_t> sizes;
        const auto messages = Mixer().ReceivedMessages();
        for (std::size_t i = messagesStart; i < messages.size(); ++i)
            sizes.push_back(messages[i].size());
        return sizes;
    }

    std::string firmwarePath;
    std::size_t streamStart = 0;
    std::size_t messagesStart = 0;
};

std::vector<std::size_t> SliceSizes(std::size_t size)
{
    std::vector<std::size_t> sizes;
    for (std::size_t sent = 0; sent < size; sent += 128)
        sizes.push_back(std::min<std::size_t>(128, size - sent));
    return sizes;
}

struct StreamCase {
    const char* name;
    std::vector<uint8_t> file;
    friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<uint8_t> WithStatusAt(std::vector<uint8_t> bytes, std::size_t at, uint8_t status)
{
    bytes.at(at) = status;
    return bytes;
}

class Stream : public Transfer, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(Stream, ArrivesByteForByteInSlicesWithProgressAndAPauseAfterEach)
{
    const std::vector<uint8_t>& file = GetParam().file;
    const auto engine = ReadyEngine(file);
    const uint32_t sleepsBefore = clock.GetSleepCount();
    const uint64_t sleptBefore = clock.GetSleptMs();

    RunUpdate(*engine);

    EXPECT_TRUE(Received() == file) << Received().size() << " of " << file.size() << " bytes";
    const std::vector<std::size_t> slices = SliceSizes(file.size());
    EXPECT_EQ(slices, MessageSizes());
    EXPECT_EQ(slices.size(), clock.GetSleepCount() - sleepsBefore);
    EXPECT_EQ(20u * slices.size(), clock.GetSleptMs() - sleptBefore);

    EXPECT_EQ(Engine::Finished, engine->GetUpdateState(false));
    // Left for the window to refresh.
    EXPECT_EQ(Engine::Updating, engine->GetDeviceState());
    const auto posted = recorder->Drain();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, 7}}), DeviceStateChanges(posted));
    EXPECT_EQ(std::vector<bool>{true}, Completions(posted));
    const std::vector<double> progress = Progress(posted);
    ASSERT_EQ(slices.size(), progress.size());
    std::size_t sent = 0;
    for (std::size_t k = 0; k < slices.size(); ++k) {
        sent += slices[k];
        EXPECT_DOUBLE_EQ(static_cast<double>(sent) / static_cast<double>(file.size()), progress[k]) << k;
    }
    EXPECT_DOUBLE_EQ(1.0, progress.back());
}

INSTANTIATE_TEST_SUITE_P(
    Files, Stream,
    ::testing::Values(StreamCase{"OneByte", {0xF7}}, StreamCase{"Short", SysExStream(127)},
                      StreamCase{"OneSlice", SysExStream(128)}, StreamCase{"OneMore", SysExStream(129)},
                      StreamCase{"ThreeSlices", SysExStream(300)}, StreamCase{"SixteenKiB", SysExStream(16384)},
                      StreamCase{"SixteenKiBAndOne", SysExStream(16385, 7)},
                      // Any file goes unchanged, also one whose slice starts
                      // with a status byte.
                      StreamCase{"AnyBytes", AnyBytes(1000)},
                      StreamCase{"SliceStartingWithStatus", WithStatusAt(AnyBytes(300), 128, 0x90)}),
    [](const auto& info) { return info.param.name; });

TEST_F(Transfer, ThreeHundredBytesGoAsThreeSlicesWithTheirProgress)
{
    const auto engine = ReadyEngine(SysExStream(300));
    RunUpdate(*engine);
    const std::vector<double> progress = Progress(recorder->Drain());
    ASSERT_EQ(3u, progress.size());
    EXPECT_NEAR(0.4267, progress[0], 0.00005);
    EXPECT_NEAR(0.8533, progress[1], 0.00005);
    EXPECT_EQ(1.0, progress[2]);
}

TEST_F(Transfer, AnAbortLetsTheCurrentSliceFinishAndSendsNoMore)
{
    const std::vector<uint8_t> file = SysExStream(300);
    const auto engine = ReadyEngine(file);
    EXPECT_EQ(E_FAIL, engine->AbortUpdate()) << "nothing runs yet";

    GatedClock gate(2);  // the pause after the second slice
    {
        platform::clock::ScopedClock scope(gate);
        ASSERT_EQ(S_OK, engine->StartUpdate());
        ASSERT_TRUE(gate.WaitUntilHeld());
        EXPECT_EQ(S_OK, engine->AbortUpdate());
        gate.Release();
        ASSERT_EQ(S_OK, engine->WaitForUpdate(kWaitMs));
    }

    EXPECT_TRUE(Received() == std::vector<uint8_t>(file.begin(), file.begin() + 256));
    EXPECT_EQ(Engine::Aborted, engine->GetUpdateState(false));
    EXPECT_EQ(Engine::InUpdateMode, engine->GetDeviceState());
    const auto posted = recorder->Drain();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, 7}, {7, 8}}), DeviceStateChanges(posted));
    EXPECT_EQ(2u, Progress(posted).size());
    // The engine reports the abort, and the job its unsuccessful end.
    EXPECT_EQ((std::vector<bool>{false, false}), Completions(posted));

    // The device is still ready: the update can run again, whole.
    streamStart = Mixer().RecordedFirmware().size();
    RunUpdate(*engine);
    EXPECT_TRUE(Received() == file);
    EXPECT_EQ(Engine::Finished, engine->GetUpdateState(true));
    EXPECT_EQ(Engine::Idle, engine->GetUpdateState(false));
}

TEST_F(Transfer, NoProbeReplacesTheManagerWhileTheTransferRuns)
{
    const std::vector<uint8_t> file = SysExStream(1000);
    const auto engine = ReadyEngine(file);
    const auto manager = engine->GetMidiManager();

    GatedClock gate(1);
    {
        platform::clock::ScopedClock scope(gate);
        ASSERT_EQ(S_OK, engine->StartUpdate());
        ASSERT_TRUE(gate.WaitUntilHeld());
        EXPECT_EQ(E_FAIL, engine->RefreshSelectedDeviceState());
        EXPECT_EQ(E_FAIL, engine->EnumerateDevices());
        EXPECT_EQ(E_FAIL, engine->ScanForDevices());
        EXPECT_EQ(Engine::Updating, engine->GetDeviceState());
        EXPECT_EQ(1u, engine->GetFoundDeviceCount());
        EXPECT_EQ(manager.Get(), engine->GetMidiManager().Get());
        gate.Release();
        ASSERT_EQ(S_OK, engine->WaitForUpdate(kWaitMs));
    }
    EXPECT_TRUE(Received() == file);
    EXPECT_EQ(Engine::Finished, engine->GetUpdateState(false));

    // Once it has ended the window's refresh finds the device again.
    EXPECT_EQ(S_OK, engine->RefreshSelectedDeviceState());
    EXPECT_EQ(Engine::InUpdateMode, engine->GetDeviceState());
    EXPECT_NE(manager.Get(), engine->GetMidiManager().Get());
}

TEST_F(Transfer, AMixerThatRestartsAfterTheStreamShowsItsNewVersion)
{
    const std::vector<uint8_t> file = SysExStream(700);
    SimMixerConfig config = UpdateModeMixer();
    config.rebootAfterBytes = 6 + file.size();  // the probe's request, then the file
    config.rebootVersion = {1, 1, 5, 4};
    Install({config});
    const auto engine = MakeEngine();
    UseFirmware(*engine, file);
    ASSERT_EQ(S_OK, engine->ScanForDevices());
    ASSERT_TRUE(engine->IsUpdateNeeded());
    RunUpdate(*engine);

    LUpdateEngine::SetDefaultReplyTimeout(LUpdateEngine::kDefaultReplyTimeoutMs);
    const auto after = MakeEngine();
    UseFirmware(*after, file);
    ASSERT_EQ(S_OK, after->ScanForDevices());
    EXPECT_EQ(Engine::NotInUpdateMode, after->GetDeviceState());
    EXPECT_FALSE(after->IsUpdateNeeded());
}

TEST_F(Transfer, AnUpdateNeedsAFileAndADeviceInUpdateMode)
{
    // No file.
    {
        Install({UpdateModeMixer()});
        const auto engine = MakeEngine();
        engine->SetFirmwareFilePath(W(folder / "missing.syx"));
        ASSERT_EQ(S_OK, engine->ScanForDevices());
        recorder->Drain();
        EXPECT_EQ(E_FAIL, engine->StartUpdate());
        EXPECT_EQ(Engine::InUpdateMode, engine->GetDeviceState());
        EXPECT_TRUE(recorder->Drain().empty());
    }
    // The device in normal mode.
    {
        Install({NormalMixer()});
        const auto engine = MakeEngine();
        UseFirmware(*engine, SysExStream(300));
        ASSERT_EQ(S_OK, engine->ScanForDevices());
        recorder->Drain();
        EXPECT_EQ(E_FAIL, engine->StartUpdate());
        EXPECT_EQ(Engine::NotInUpdateMode, engine->GetDeviceState());
        EXPECT_TRUE(recorder->Drain().empty());
        EXPECT_EQ(Engine::Idle, engine->GetUpdateState(false));
    }
}

// ----- failures -----

struct FailureCase {
    const char* name;
    // Done once the engine is ready, before the update starts.
    std::function<void(Transfer& test, SimMixer& mixer, const std::string& firmwarePath)> before;
    Engine::FailureReason reason;
    std::size_t bytesReceived;
    std::size_t slicesTaken;
    // What the device's change to state 4 shows: a failure before the
    // transfer turns the device state first; a failed transfer sets the
    // update state and the reason first.
    bool changedFirst;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

void Reconfigure(SimMixer& mixer, const std::function<void(SimMixerConfig&)>& change)
{
    SimMixerConfig config = mixer.Config();
    change(config);
    mixer.SetConfig(config);  // fault counts start here
}

const FailureCase kFailures[] = {
    {"FileMissing", [](Transfer&, SimMixer&, const std::string& path) { std::filesystem::remove(path); },
     Engine::FileAccessFailure, 0, 0, true},
    {"FileUnreadable",
     [](Transfer&, SimMixer&, const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
     },
     Engine::FileAccessFailure, 0, 0, true},
    // A named pipe nobody writes to: refused at once instead of holding the
    // job thread in its open for ever.
    {"FileIsANamedPipe",
     [](Transfer&, SimMixer&, const std::string& path) {
         std::filesystem::remove(path);
         ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
     },
     Engine::FileAccessFailure, 0, 0, true},
    {"FileEmpty", [](Transfer&, SimMixer&, const std::string& path) { std::filesystem::resize_file(path, 0); },
     Engine::FileAccessFailure, 0, 0, true},
    {"PortsGone", [](Transfer&, SimMixer& mixer, const std::string&) { mixer.Unplug(); },
     Engine::DeviceAccessFailure, 0, 0, true},
    {"SliceRefused",
     [](Transfer&, SimMixer& mixer, const std::string&) {
         Reconfigure(mixer, [](SimMixerConfig& config) { config.refuseLongMessage = 1; });
     },
     Engine::DeviceAccessFailure, 128, 1, false},
    {"SliceNeverTaken",
     [](Transfer&, SimMixer& mixer, const std::string&) {
         Reconfigure(mixer, [](SimMixerConfig& config) { config.withholdDone = 1; });
     },
     Engine::DeviceAccessFailure, 256, 1, false},
    {"DeviceVanishes",
     [](Transfer&, SimMixer& mixer, const std::string&) {
         Reconfigure(mixer, [](SimMixerConfig& config) { config.vanishAfterBytes = 200; });
     },
     Engine::DeviceAccessFailure, 200, 1, false},
};

class Failure : public Transfer, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failure, EndsWithItsReasonAndAnUnsuccessfulCompletion)
{
    const FailureCase& c = GetParam();
    // A slice the device never takes is given up after this long.
    QL::LMidiComm::SetDefaultSendTimeout(300);
    const std::vector<uint8_t> file = SysExStream(1000);
    const auto engine = ReadyEngine(file);
    c.before(*this, Mixer(), firmwarePath);

    RunUpdate(*engine);

    EXPECT_EQ(Engine::CannotBeUpdated, engine->GetDeviceState());
    Engine::FailureReason reason = Engine::NoReason;
    EXPECT_EQ(S_OK, engine->GetSelectedDeviceErrorReason(reason));
    EXPECT_EQ(c.reason, reason);
    EXPECT_EQ(Engine::Failed, engine->GetUpdateState(false));
    const std::vector<uint8_t> received = Received();
    EXPECT_EQ(c.bytesReceived, received.size());
    EXPECT_TRUE(std::equal(received.begin(), received.end(), file.begin())) << "the rest of the file is not sent";

    const auto posted = recorder->Drain();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, 7}, {4, 8}}), DeviceStateChanges(posted));
    EXPECT_EQ(std::vector<bool>{false}, Completions(posted));
    EXPECT_EQ(c.slicesTaken, Progress(posted).size()) << "progress only for slices taken";
    // Refused once more until the device is looked at again.
    EXPECT_EQ(E_FAIL, engine->StartUpdate());

    const auto changes = static_cast<WatchedEngine&>(*engine).Changes();
    ASSERT_FALSE(changes.empty());
    const WatchedEngine::Change expected =
        c.changedFirst ? WatchedEngine::Change{Engine::CannotBeUpdated, Engine::InProgress, Engine::NoReason}
                       : WatchedEngine::Change{Engine::CannotBeUpdated, Engine::Failed, c.reason};
    EXPECT_EQ(expected, changes.back());
}

INSTANTIATE_TEST_SUITE_P(Cases, Failure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- the second transfer mode and framing -----

TEST_F(Transfer, SysExMessagesAreFramed)
{
    const auto engine = ReadyEngine(SysExStream(10));
    QL::RCPtr<QL::LMidiRenderPort> port;
    ASSERT_EQ(S_OK, engine->GetMidiManager()->OpenRenderPort(kProductName, port));
    QL::ArrayBuffer<signed char> bytes;
    bytes.AddItem(0x01);
    bytes.AddItem(0x02);
    EXPECT_EQ(4, engine->SendSysExMessage(bytes, port));  // what the send returns: the bytes it took
    EXPECT_TRUE(Received() == (std::vector<uint8_t>{0xF0, 0x01, 0x02, 0xF7}));
    EXPECT_EQ(E_FAIL, engine->SendSysExMessage(bytes, QL::RCPtr<QL::LMidiRenderPort>()));
}

TEST_F(Transfer, TheIdentityRequestGoesOutUnframedWithTheSendsResult)
{
    const auto engine = ReadyEngine(SysExStream(10));
    QL::RCPtr<QL::LMidiRenderPort> port;
    ASSERT_EQ(S_OK, engine->GetMidiManager()->OpenRenderPort(kProductName, port));
    EXPECT_EQ(6, engine->SendIdentityRequest(port));  // the byte count Send gives
    EXPECT_TRUE(Received() == (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}));
    EXPECT_EQ(E_FAIL, engine->SendIdentityRequest(QL::RCPtr<QL::LMidiRenderPort>()));
}

TEST_F(Transfer, TheMessageModeSendsEachMessageOfTheFileOnItsOwn)
{
    const auto engine = ReadyEngine(SysExStream(10));
    const std::vector<uint8_t> file = {0xF0, 0x01, 0x02, 0xF7, 0xF0, 0x03, 0xF7, 0x04, 0x0D, 0x05, 0xF7};
    QL::ArrayBuffer<signed char> bytes;
    for (const uint8_t byte : file)
        bytes.AddItem(static_cast<signed char>(byte));
    const uint32_t sleepsBefore = clock.GetSleepCount();
    EXPECT_EQ(S_OK, engine->SendFirmwareMessages(bytes, kProductName, kProductName));
    // A carriage return ends a message and begins the next.
    EXPECT_EQ((std::vector<std::size_t>{4, 3, 3, 4}), MessageSizes());
    EXPECT_TRUE(Received() == (std::vector<uint8_t>{0xF0, 0x01, 0x02, 0xF7, 0xF0, 0x03, 0xF7, 0xF0, 0x04, 0xF7,
                                                   0xF0, 0x0D, 0x05, 0xF7}));
    EXPECT_EQ(4u, clock.GetSleepCount() - sleepsBefore);
    const std::vector<double> progress = Progress(recorder->Drain());
    ASSERT_EQ(4u, progress.size());
    EXPECT_DOUBLE_EQ(1.0, progress.back());

    // Two ends in a row leave an empty message: refused.
    QL::ArrayBuffer<signed char> empty;
    empty.AddItem(static_cast<signed char>(0xF7));
    EXPECT_EQ(E_FAIL, engine->SendFirmwareMessages(empty, kProductName, kProductName));
}

} // namespace
} // namespace vornick_test
