// The simulated mixer's protocol: the identity request and reply, update mode
// recording, and the faults it can be told to show.
#include "MidiTestSupport.h"

#include <ostream>

#include <stdexcept>

namespace midi_test {
namespace {

TEST(IdentityReply, CarriesTheVersionInBytes11To14) {
  SimMixerConfig config;
  config.version = {1, 1, 5, 4};
  std::vector<uint8_t> reply = BuildIdentityReply(config);
  ASSERT_EQ(kIdentityReplyLength, reply.size());
  EXPECT_EQ(0xF0, reply[0]);
  EXPECT_EQ(0x7E, reply[1]);
  EXPECT_EQ(0x06, reply[3]);
  EXPECT_EQ(0x02, reply[4]);
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 5, 4}), std::vector<uint8_t>(reply.begin() + 11, reply.begin() + 15));
  EXPECT_EQ(0xF7, reply.back());
  // Between F0 and F7 each byte must stay below 0x80, or a receiver would take it for a status and
  // break off the reply.
  for (std::size_t i = 1; i + 1 < reply.size(); ++i) EXPECT_LT(reply[i], 0x80) << "byte " << i;
}

TEST(IdentityReply, WrongLengthsKeepTheFrame) {
  for (std::size_t length : {2u, 15u, 36u, 38u, 300u}) {
    SimMixerConfig config;
    config.replyLength = length;
    std::vector<uint8_t> reply = BuildIdentityReply(config);
    ASSERT_EQ(length, reply.size());
    EXPECT_EQ(0xF0, reply.front());
    EXPECT_EQ(0xF7, reply.back());
    // Byte 14 holds the last version byte, 7 by default, only if the reply is longer than 15. At a
    // length of exactly 15 that place belongs to the closing F7.
    if (length > 15) {
      EXPECT_EQ(7, reply[14]);
    }
  }
}

using SimulatedMixer = MixerPorts;

struct RequestCase {
  const char* name;
  std::vector<std::vector<uint8_t>> messages;  // as sent, one long message each
  bool answered;
  friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
};

class RequestRecognition : public MixerPorts, public ::testing::WithParamInterface<RequestCase> {};

// Counts both the requests the mixer recognised and the replies that reached the input, so a
// request that is recognised but not answered would fail too.
TEST_P(RequestRecognition, AnswersOnlyTheIdentityRequest) {
  for (const auto& message : GetParam().messages) SendLong(message);
  // The refused cases have no event to wait for, so time is given for an unwanted reply to show up
  // before the counts are read.
  Settle();
  EXPECT_EQ(GetParam().answered ? 1u : 0u, mixer->IdentityRequests());
  EXPECT_EQ(GetParam().answered ? 1u : 0u, input.Events(Message::kInLongData).size());
}

// The third byte selects the device: 7F and the mixer's own 0x10 are answered, 05 is not. A
// request is recognised across message borders, since the split one counts, but its bytes must
// match exactly: one extra 00 before the F7 is enough to be ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestRecognition,
    ::testing::Values(RequestCase{"ToAllDevices", {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}, true},
                      RequestCase{"ToItsDeviceNumber", {{0xF0, 0x7E, 0x10, 0x06, 0x01, 0xF7}}, true},
                      RequestCase{"ToAnotherDevice", {{0xF0, 0x7E, 0x05, 0x06, 0x01, 0xF7}}, false},
                      RequestCase{"SplitOverTwoMessages", {{0xF0, 0x7E, 0x7F}, {0x06, 0x01, 0xF7}}, true},
                      RequestCase{"OtherSysEx", {{0xF0, 0x7E, 0x7F, 0x06, 0x02, 0xF7}}, false},
                      RequestCase{"Longer", {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0x00, 0xF7}}, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(SimulatedMixer, NormalModeRepliesWithItsVersion) {
  SimMixerConfig config = mixer->Config();
  config.version = {2, 0, 0, 0};
  mixer->SetConfig(config);
  SendLong(kRequest);
  ASSERT_TRUE(input.WaitFor(Message::kInLongData, 1));
  // The reply of 37 bytes fits into one input buffer, so the first event holds all of it.
  std::vector<uint8_t> reply = input.Events(Message::kInLongData)[0].bytes;
  ASSERT_EQ(37u, reply.size());
  EXPECT_EQ((std::vector<uint8_t>{2, 0, 0, 0}), std::vector<uint8_t>(reply.begin() + 11, reply.begin() + 15));
}

TEST_F(SimulatedMixer, UpdateModeStaysSilentAndRecordsTheStreamByteForByte) {
  mixer->SetMode(SimMixerMode::kUpdate);
  std::vector<uint8_t> file(300);
  // The product wraps at 256, so high values occur as well: i = 19 gives 133, or 0x85. The stream
  // is therefore no valid system-exclusive message, and the recording must not depend on its being
  // one.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7);  // status bytes too
  std::vector<uint8_t> sent = kRequest;                                              // ignored, but recorded
  SendLong(kRequest);
  // The 300 bytes go out as 128, 128 and 44; std::min keeps the last slice inside the file.
  for (std::size_t at = 0; at < file.size(); at += 128) {
    std::vector<uint8_t> slice(file.begin() + at, file.begin() + std::min(file.size(), at + 128));
    SendLong(slice);
  }
  sent.insert(sent.end(), file.begin(), file.end());
  ASSERT_TRUE(mixer->WaitForRecordedBytes(sent.size(), kWait));
  Settle();
  EXPECT_EQ(sent, mixer->RecordedFirmware());
  EXPECT_EQ(0u, mixer->IdentityRequests());
  EXPECT_TRUE(input.Events().empty());
  std::vector<std::vector<uint8_t>> messages = mixer->ReceivedMessages();
  // The ignored request is message 0, so the three slices follow at 1 to 3.
  ASSERT_EQ(4u, messages.size());
  EXPECT_EQ(128u, messages[1].size());
  EXPECT_EQ(128u, messages[2].size());
  EXPECT_EQ(44u, messages[3].size());
}

TEST_F(SimulatedMixer, NoReplyFault) {
  SimMixerConfig config = mixer->Config();
  config.noReply = true;
  mixer->SetConfig(config);
  SendLong(kRequest);
  Settle();
  EXPECT_EQ(1u, mixer->IdentityRequests());
  // The request was counted, yet nothing is waiting to be sent. This sets a missing reply apart
  // from a late one, for which one item is pending.
  EXPECT_EQ(0u, mixer->PendingToHost());
  EXPECT_TRUE(input.Events().empty());
}

TEST_F(SimulatedMixer, LateReplyWaitsForTheMixersClock) {
  // Must come before the request, so that the delay is measured on the clock the test moves and
  // not in real time.
  mixer->UseVirtualTime();
  SimMixerConfig config = mixer->Config();
  config.replyDelayMs = 2500;
  mixer->SetConfig(config);
  SendLong(kRequest);
  Settle();
  EXPECT_TRUE(input.Events().empty());
  EXPECT_EQ(1u, mixer->PendingToHost());

  // One millisecond short of the 2500, the reply must still be held back; the next step of 1 ms
  // reaches the limit exactly.
  mixer->AdvanceTime(2499ms);
  Settle();
  EXPECT_TRUE(input.Events().empty());

  mixer->AdvanceTime(1ms);
  ASSERT_TRUE(input.WaitFor(Message::kInLongData, 1));
  EXPECT_EQ(37u, input.Events(Message::kInLongData)[0].bytes.size());
}

struct LengthCase {
  std::size_t length;
  // Sizes of the input buffers the reply arrives in. One of 300 bytes exceeds a 256-byte buffer
  // and comes as 256 and 44.
  std::vector<std::size_t> parts;
  friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.length; }
};

class WrongLengthReply : public MixerPorts, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(WrongLengthReply, ArrivesWithItsOwnLength) {
  SimMixerConfig config = mixer->Config();
  config.replyLength = GetParam().length;
  mixer->SetConfig(config);
  SendLong(kRequest);
  ASSERT_TRUE(input.WaitFor(Message::kInLongData, GetParam().parts.size()));
  // The wait ends as soon as the expected number of parts is there. Settling afterwards gives a
  // surplus part the chance to arrive and fail the count.
  Settle();
  std::vector<Event> parts = input.Events(Message::kInLongData);
  ASSERT_EQ(GetParam().parts.size(), parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(GetParam().parts[i], parts[i].bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, WrongLengthReply,
                         ::testing::Values(LengthCase{36, {36}}, LengthCase{38, {38}}, LengthCase{300, {256, 44}}),
                         [](const auto& info) { return "Length" + std::to_string(info.param.length); });

TEST_F(SimulatedMixer, RebootsIntoNormalModeAfterTheFirmware) {
  SimMixerConfig config = mixer->Config();
  config.mode = SimMixerMode::kUpdate;
  // Two messages of 128 bytes reach this limit exactly, so the mode must still be update after the
  // first and normal after the second.
  config.rebootAfterBytes = 256;
  config.rebootVersion = {1, 1, 5, 4};
  mixer->SetConfig(config);
  SendLong(SysEx(128));
  EXPECT_EQ(SimMixerMode::kUpdate, mixer->Mode());
  SendLong(SysEx(128));
  EXPECT_EQ(SimMixerMode::kNormal, mixer->Mode());
  SendLong(kRequest);
  ASSERT_TRUE(input.WaitFor(Message::kInLongData, 1));
  std::vector<uint8_t> reply = input.Events(Message::kInLongData)[0].bytes;
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 5, 4}), std::vector<uint8_t>(reply.begin() + 11, reply.begin() + 15));
  // The request sent after the reboot is not added to the recording, which stays at the 256 bytes
  // of the update.
  EXPECT_EQ(256u, mixer->RecordedFirmware().size());
}

TEST(SimulatedMixerSetup, PortsAreListedInTheOrderTheDevicesWereAdded) {
  SimMidiApi api;
  SimMixerConfig other;
  other.name = u"Other Synth";
  // Without an output this device takes an input number but no output number. The default mixer is
  // therefore input 1 but output 0, and the two numberings cannot be used for each other.
  other.hasOutput = false;
  api.AddMixer(other);
  api.AddMixer();
  SimMixerConfig second;
  second.name = u"Valtro DJ T4500 Crest 2 with a name longer than the limit";
  api.AddMixer(second);

  ASSERT_EQ(3u, api.InDeviceCount());
  ASSERT_EQ(2u, api.OutDeviceCount());
  std::u16string name;
  ASSERT_EQ(kOk, api.InDeviceName(0, name));
  EXPECT_EQ(u"Other Synth", name);
  ASSERT_EQ(kOk, api.InDeviceName(1, name));
  EXPECT_EQ(kSimMixerName, name);
  ASSERT_EQ(kOk, api.InDeviceName(2, name));
  EXPECT_EQ(kMaxDeviceNameLength, name.size());
  // The name is cut after 31 characters, wherever that falls; here the last one kept is a space.
  EXPECT_EQ(u"Valtro DJ T4500 Crest 2 with a ", name);
  ASSERT_EQ(kOk, api.OutDeviceName(0, name));
  EXPECT_EQ(kSimMixerName, name);
  EXPECT_EQ(kErrBadDeviceId, api.OutDeviceName(2, name));

  // Unplugging a mixer closes the gap in the list: the third one moves from input 2 to input 1. A
  // device number is therefore good only until the set of ports changes.
  api.Mixers()[1]->Unplug();
  ASSERT_EQ(kOk, api.InDeviceName(1, name));
  EXPECT_EQ(second.name.substr(0, kMaxDeviceNameLength), name);
}

TEST(SimulatedMixerSetup, InvalidConfigurationIsRefused) {
  // Starts from the default configuration and spoils one setting, so that each refusal has a
  // single cause.
  auto invalid = [](auto change) {
    SimMixerConfig config;
    change(config);
    return config;
  };
  std::vector<SimMixerConfig> cases = {
      invalid([](SimMixerConfig& c) { c.version = {1, 0x80, 0, 0}; }),
      invalid([](SimMixerConfig& c) { c.rebootVersion = {0xFF, 0, 0, 0}; }),
      invalid([](SimMixerConfig& c) { c.replyLength = 1; }),
      invalid([](SimMixerConfig& c) { c.deviceNumber = 0x80; }),
      invalid([](SimMixerConfig& c) { c.name.clear(); }),
  };
  // Both ways of checking must agree: the validation returns a non-empty result and the
  // constructor throws.
  for (const SimMixerConfig& config : cases) {
    EXPECT_FALSE(ValidateSimMixerConfig(config).empty());
    EXPECT_THROW(SimMixer{config}, std::invalid_argument);
  }
  SimMixer mixer;
  EXPECT_THROW(mixer.SetConfig(cases[0]), std::invalid_argument);
  // A refused SetConfig leaves the old configuration in place: the last version byte is still the
  // default 7, where the refused one had 0.
  EXPECT_EQ(7, mixer.Config().version[3]);
}

}  // namespace
}  // namespace midi_test
