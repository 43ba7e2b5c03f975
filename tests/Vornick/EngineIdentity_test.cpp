// Finding the mixer: the identity request and reply, the version and its text,
// normal mode told from update mode, and the device state through scans,
// refreshes and the switch into update mode.
#include "VornickTestSupport.h"

#include <ql/SimpleFixedArray.h>

#include <algorithm>
#include <ostream>

namespace vornick_test {
namespace {

using Identity = MidiUpdaterTest;

std::vector<uint8_t> Request()
{
    return {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
}

QL::ArrayBuffer<signed char> Bytes(const std::vector<uint8_t>& bytes)
{
    QL::ArrayBuffer<signed char> array;
    for (const uint8_t byte : bytes)
        array.AddItem(static_cast<signed char>(byte));
    return array;
}

// A reply as the engine accepts it, with the version in bytes 11 to 14.
std::vector<uint8_t> Reply(std::array<uint8_t, 4> version, std::size_t length = 37)
{
    std::vector<uint8_t> bytes(length, 0x00);
    const uint8_t head[] = {0xF0, 0x7E, 0x10, 0x06, 0x02};
    std::copy(std::begin(head), std::end(head), bytes.begin());
    std::copy(version.begin(), version.end(), bytes.begin() + 11);
    bytes.back() = 0xF7;
    return bytes;
}

TEST(IdentityMessages, TheRequestIsTheUniversalIdentityRequest)
{
    const auto& request = LUpdateEngine::GetIdentityRequest();
    ASSERT_EQ(6u, request.GetCount());
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Request()[i], static_cast<uint8_t>(request.GetAt(i))) << i;
}

TEST(IdentityMessages, OnlyA37ByteIdentityReplyCounts)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    std::vector<uint8_t> anyDevice = Reply({1, 1, 0, 7});
    anyDevice[2] = 0x7F;
    std::vector<uint8_t> notAReply = Reply({1, 1, 0, 7});
    notAReply[4] = 0x01;
    std::vector<uint8_t> notGeneralInformation = Reply({1, 1, 0, 7});
    notGeneralInformation[3] = 0x07;
    std::vector<uint8_t> realTime = Reply({1, 1, 0, 7});
    realTime[1] = 0x7F;
    const Case cases[] = {
        {Reply({1, 1, 0, 7}), true}, {anyDevice, true},           {Reply({1, 1, 0, 7}, 36), false},
        {Reply({1, 1, 0, 7}, 38), false}, {notAReply, false},     {notGeneralInformation, false},
        {realTime, false},           {Request(), false},          {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, LUpdateEngine::IsIdentityReply(Bytes(c.bytes))) << c.bytes.size() << " bytes";
}

struct VersionCase {
    std::array<uint8_t, 4> reply;  // bytes 11 to 14
    int32_t numbers[4];
    const char* text;
    bool updateNeeded;  // against the file's 1.1.5.4
    friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.text << " " << c.numbers[3]; }
};

const VersionCase kVersionCases[] = {
    {{1, 1, 0, 7}, {1, 1, 0, 7}, "1.0", true},
    {{1, 1, 0, 0}, {1, 1, 0, 0}, "1.0", true},
    {{1, 1, 0, 8}, {1, 1, 0, 8}, "1.1", true},
    {{1, 1, 5, 3}, {1, 1, 5, 3}, "1.1", true},  // the revision counts
    {{1, 1, 5, 4}, {1, 1, 5, 4}, "1.1", false},
    {{1, 1, 5, 5}, {1, 1, 5, 5}, "1.1", false},
    {{1, 2, 0, 0}, {1, 2, 0, 0}, "1.2", false},
    {{2, 0, 0, 0}, {2, 0, 0, 0}, "2.0", false},
    {{0, 9, 9, 9}, {0, 9, 9, 9}, "0.9", true},
    // Bytes above 7F read as negative numbers: a negative revision is no
    // 1.1.0 build, and compares as a very large one.
    {{1, 1, 0, 0xFF}, {1, 1, 0, -1}, "1.1", true},
    {{1, 1, 5, 0xFF}, {1, 1, 5, -1}, "1.1", false},
    {{0x80, 0, 0, 0}, {-128, 0, 0, 0}, "-128.0", false},
};

class VersionFromReply : public Identity, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionFromReply, ParsesTheNumbersAndTheText)
{
    const VersionCase& c = GetParam();
    Engine::FirmwareVersion version;
    LUpdateEngine::ParseIdentityReply(Bytes(Reply(c.reply)), version);
    EXPECT_EQ(c.numbers[0], version.majorNumber);
    EXPECT_EQ(c.numbers[1], version.minorNumber);
    EXPECT_EQ(c.numbers[2], version.buildNumber);
    EXPECT_EQ(c.numbers[3], version.revisionNumber);
    EXPECT_EQ(c.text, U8(version.text));
}

// Over MIDI, reply bytes are 7-bit: a byte above 7F would cut the message.
std::vector<VersionCase> SevenBitCases()
{
    std::vector<VersionCase> cases;
    for (const VersionCase& c : kVersionCases) {
        if (std::all_of(c.reply.begin(), c.reply.end(), [](uint8_t byte) { return byte < 0x80; }))
            cases.push_back(c);
    }
    return cases;
}

class ScannedVersion : public VersionFromReply {};

TEST_P(ScannedVersion, AScannedMixerReportsItAndTheUpdateDecisionFollows)
{
    const VersionCase& c = GetParam();
    Install({NormalMixer(c.reply)});
    const auto engine = MakeEngine();
    UseFirmware(*engine, SysExStream(300));
    ASSERT_EQ(S_OK, engine->ScanForDevices());
    ASSERT_EQ(Engine::NotInUpdateMode, engine->GetDeviceState());
    QL::WString text;
    EXPECT_EQ(S_OK, engine->GetDeviceFirmwareVersionString(text));
    EXPECT_EQ(c.text, U8(text));
    Engine::FirmwareVersion version;
    ASSERT_EQ(S_OK, engine->GetDeviceFirmwareVersion(0, version));
    EXPECT_EQ(c.numbers[3], version.revisionNumber);
    EXPECT_EQ(c.updateNeeded, engine->IsUpdateNeeded());
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionFromReply, ::testing::ValuesIn(kVersionCases));
INSTANTIATE_TEST_SUITE_P(Versions, ScannedVersion, ::testing::ValuesIn(SevenBitCases()));

TEST_F(Identity, AScanFindsAMixerThatAnswersInNormalMode)
{
    const auto engine = MakeEngine();
    recorder->Drain();
    ASSERT_EQ(S_OK, engine->ScanForDevices());

    EXPECT_EQ(Engine::NotInUpdateMode, engine->GetDeviceState());
    EXPECT_EQ(1u, engine->GetFoundDeviceCount());
    EXPECT_EQ(0, engine->GetSelectedDeviceIndex());
    EXPECT_FALSE(engine->IsDeviceInUpdateMode(0));
    Engine::FailureReason reason = Engine::DriverTooOld;
    EXPECT_EQ(S_OK, engine->GetDeviceErrorReason(0, reason));
    EXPECT_EQ(Engine::NoReason, reason);
    // One request, exactly as it goes on the wire; the ports are closed again.
    ASSERT_EQ(1u, Mixer().IdentityRequests());
    EXPECT_EQ(Request(), Mixer().ReceivedMessages().at(0));
    // The single device is selected silently from 3.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 3}}), DeviceStateChanges(recorder->Drain()));

    QL::Array<Engine::DeviceDefinition> found;
    EXPECT_EQ(S_OK, engine->GetFoundDevices(found));
    ASSERT_EQ(1u, found.GetCount());
    EXPECT_EQ(kProductName, found.GetAt(0).updateModeRenderPortName);
}

TEST_F(Identity, ASilentMixerIsTakenToBeInUpdateModeWithAnUnknownVersion)
{
    Install({UpdateModeMixer()});
    const auto engine = MakeEngine();
    UseFirmware(*engine, SysExStream(300));
    ASSERT_EQ(S_OK, engine->ScanForDevices());

    EXPECT_EQ(Engine::InUpdateMode, engine->GetDeviceState());
    EXPECT_TRUE(engine->IsDeviceInUpdateMode(0));
    QL::WString text;
    EXPECT_EQ(S_OK, engine->GetDeviceFirmwareVersionString(text));
    EXPECT_EQ("Unknown", U8(text));
    Engine::FirmwareVersion version;
    ASSERT_EQ(S_OK, engine->GetDeviceFirmwareVersion(0, version));
    EXPECT_EQ(0, version.majorNumber);
    // Compared with the numbers the fresh record held: zero.
    EXPECT_TRUE(engine->IsUpdateNeeded());
    EXPECT_TRUE(Mixer().RecordedFirmware() == Request()) << "only the request reached the mixer";
}

TEST_F(Identity, AMixerWithoutAProperReplyIsTakenToBeInUpdateMode)
{
    struct Case {
        const char* name;
        std::size_t replyLength;
        bool noReply;
    };
    const Case cases[] = {{"36 bytes", 36, false}, {"38 bytes", 38, false}, {"no reply", 37, true}};
    for (const Case& c : cases) {
        SimMixerConfig config = NormalMixer();
        config.replyLength = c.replyLength;
        config.noReply = c.noReply;
        Install({config});
        const auto engine = MakeEngine();
        ASSERT_EQ(S_OK, engine->ScanForDevices());
        EXPECT_EQ(1u, Mixer().IdentityRequests()) << c.name;
        if (!c.noReply) {
            ASSERT_TRUE(Mixer().WaitForMessagesSentToHost(1, std::chrono::milliseconds(kWaitMs))) << c.name;
        }
        EXPECT_EQ(Engine::InUpdateMode, engine->GetDeviceState()) << c.name;
        QL::WString text;
        engine->GetDeviceFirmwareVersionString(text);
        EXPECT_EQ("Unknown", U8(text)) << c.name;
    }
}

TEST_F(Identity, NoMatchingPortsMeanNoDevice)
{
    SimMixerConfig otherName = NormalMixer();
    otherName.name = u"Some Other Synth";
    SimMixerConfig inputOnly = NormalMixer();
    inputOnly.hasOutput = false;
    SimMixerConfig outputOnly = NormalMixer();
    outputOnly.hasInput = false;
    const std::vector<std::vector<SimMixerConfig>> setups = {{}, {otherName}, {inputOnly}, {outputOnly}};
    for (std::size_t i = 0; i < setups.size(); ++i) {
        Install(setups[i]);
        const auto engine = MakeEngine();
        recorder->Drain();
        EXPECT_EQ(S_OK, engine->ScanForDevices()) << i;
        EXPECT_EQ(Engine::NoDeviceFound, engine->GetDeviceState()) << i;
        EXPECT_EQ(0u, engine->GetFoundDeviceCount()) << i;
        EXPECT_EQ(-1, engine->GetSelectedDeviceIndex()) << i;
        QL::WString text;
        EXPECT_EQ(E_FAIL, engine->GetDeviceFirmwareVersionString(text)) << i;
        EXPECT_EQ("N/A", U8(text)) << i;
        EXPECT_FALSE(engine->IsUpdateNeeded()) << i;
    }
}

TEST_F(Identity, PortsAreFoundByPartOfTheirNameWithoutRegardToCase)
{
    SimMixerConfig config = NormalMixer({1, 1, 5, 4});
    config.name = u"VALTRO DJ T4500 CREST MIDI 1";
    Install({config});
    const auto engine = MakeEngine();
    ASSERT_EQ(S_OK, engine->ScanForDevices());
    EXPECT_EQ(Engine::NotInUpdateMode, engine->GetDeviceState());
    QL::WString text;
    engine->GetDeviceFirmwareVersionString(text);
    EXPECT_EQ("1.1", U8(text));
}

TEST_F(Identity, SeveralDevicesAreFoundAndNoneIsSelected)
{
    SimMixerConfig second = NormalMixer({2, 0, 0, 0});
    second.name = u"Second Mixer";
    Install({NormalMixer(), second});
    const auto engine = MakeEngine({Definition(kProductName), Definition(u"Second Mixer")});
    ASSERT_EQ(S_OK, engine->ScanForDevices());
    EXPECT_EQ(Engine::DevicesAvailableNoneSelected, engine->GetDeviceState());
    EXPECT_EQ(2u, engine->GetFoundDeviceCount());

    ASSERT_EQ(S_OK, engine->SelectDevice(1));
    QL::WString text;
    engine->GetDeviceFirmwareVersionString(text);
    EXPECT_EQ("2.0", U8(text));
    EXPECT_EQ(Engine::NotInUpdateMode, engine->GetDeviceState());
}

TEST_F(Identity, EnteringUpdateModeSendsNothingAndARefreshSeesTheSwitch)
{
    // The device answers at once; the wait matters only once it is silent.
    LUpdateEngine::SetDefaultReplyTimeout(500);
    const auto engine = MakeEngine();
    ASSERT_EQ(S_OK, engine->ScanForDevices());
    const std::size_t messages = Mixer().ReceivedMessages().size();
    recorder->Drain();

    EXPECT_EQ(S_OK, engine->EnterUpdateMode());
    EXPECT_EQ(Engine::TransitioningToUpdateMode, engine->GetDeviceState());
    EXPECT_EQ(messages, Mixer().ReceivedMessages().size());

    // Still in normal mode: the device keeps waiting for the user.
    EXPECT_EQ(S_OK, engine->RefreshSelectedDeviceState());
    EXPECT_EQ(Engine::TransitioningToUpdateMode, engine->GetDeviceState());

    // The user switches; the silence shows it.
    Mixer().SetMode(SimMixerMode::kUpdate);
    EXPECT_EQ(S_OK, engine->RefreshSelectedDeviceState());
    EXPECT_EQ(Engine::InUpdateMode, engine->GetDeviceState());
    EXPECT_TRUE(engine->IsDeviceInUpdateMode(0));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{6, 5}, {7, 6}}), DeviceStateChanges(recorder->Drain()));

    EXPECT_EQ(S_FALSE, engine->EnterUpdateMode());
}

TEST_F(Identity, EnteringUpdateModeNeedsADeviceInNormalMode)
{
    Install({});
    const auto engine = MakeEngine();
    engine->ScanForDevices();
    EXPECT_EQ(E_FAIL, engine->EnterUpdateMode());
    EXPECT_EQ(Engine::NoDeviceFound, engine->GetDeviceState());
    EXPECT_EQ(E_FAIL, engine->RefreshSelectedDeviceState());
}

TEST_F(Identity, ARefreshWithoutTheDeviceMarksItAsInaccessibleUntilItReturns)
{
    const auto engine = MakeEngine();
    ASSERT_EQ(S_OK, engine->ScanForDevices());
    recorder->Drain();

    Mixer().Unplug();
    EXPECT_EQ(S_OK, engine->RefreshSelectedDeviceState());
    EXPECT_EQ(Engine::CannotBeUpdated, engine->GetDeviceState());
    Engine::FailureReason reason = Engine::NoReason;
    EXPECT_EQ(S_OK, engine->GetSelectedDeviceErrorReason(reason));
    EXPECT_EQ(Engine::DeviceAccessFailure, reason);

    Mixer().PlugIn();
    EXPECT_EQ(S_OK, engine->RefreshSelectedDeviceState());
    EXPECT_EQ(Engine::NotInUpdateMode, engine->GetDeviceState());
    EXPECT_EQ(S_OK, engine->GetDeviceErrorReason(0, reason));
    EXPECT_EQ(Engine::NoReason, reason);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{4, 5}, {5, 4}}), DeviceStateChanges(recorder->Drain()));
}

TEST_F(Identity, ARefreshWhileWaitingForTheSwitchIgnoresAMissingDevice)
{
    const auto engine = MakeEngine();
    ASSERT_EQ(S_OK, engine->ScanForDevices());
    ASSERT_EQ(S_OK, engine->EnterUpdateMode());
    // The mixer restarts into update mode: for a moment it has no ports.
    Mixer().Unplug();
    EXPECT_EQ(S_OK, engine->RefreshSelectedDeviceState());
    EXPECT_EQ(Engine::TransitioningToUpdateMode, engine->GetDeviceState());
    Engine::FailureReason reason = Engine::DriverTooOld;
    EXPECT_EQ(S_OK, engine->GetDeviceErrorReason(0, reason));
    EXPECT_EQ(Engine::NoReason, reason);
}

TEST_F(Identity, TheDeviceQueriesAreBoundedByTheFoundList)
{
    const auto engine = MakeEngine();
    ASSERT_EQ(S_OK, engine->ScanForDevices());
    for (const int32_t index : {-1, 1, 1000}) {
        EXPECT_FALSE(engine->IsDeviceInUpdateMode(index));
        Engine::FailureReason reason = Engine::DriverTooOld;
        EXPECT_EQ(E_FAIL, engine->GetDeviceErrorReason(index, reason));
        EXPECT_EQ(Engine::NoReason, reason);
        Engine::FirmwareVersion version(9, 9, 9, 9, u"kept");
        EXPECT_EQ(E_FAIL, engine->GetDeviceFirmwareVersion(index, version));
        EXPECT_EQ("kept", U8(version.text));
    }
}

} // namespace
} // namespace vornick_test
