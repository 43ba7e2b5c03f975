// Output devices of the driver core, driven through a simulated mixer: short
// and long messages, the done callback, reset and close.
#include "MidiTestSupport.h"

#include <ostream>

namespace midi_test {
namespace {

using OutputDevice = MixerPorts;

// SendLong's result is the header's final flags. Comparing them for equality with kHeaderDone also
// rules out a leftover prepared, queued or failed bit.
TEST_F(OutputDevice, LongMessageIsDoneOnceTheDeviceHasItAll) {
  std::vector<uint8_t> slice = SysEx(128, 0x33);
  uint32_t flags = SendLong(slice);
  EXPECT_EQ(kHeaderDone, flags);  // done, not failed, and unprepared again
  ASSERT_EQ(1u, mixer->ReceivedMessages().size());
  EXPECT_EQ(slice, mixer->ReceivedMessages()[0]);
  Event done = output.Events(Message::kOutDone).at(0);
  // The callback comes on a thread other than the one that sent the message, so whatever a
  // callback touches is shared between threads.
  EXPECT_NE(std::this_thread::get_id(), done.thread);
}

// The five messages differ in length, 20 to 24 bytes, so two that changed places would show in the
// byte comparison as well as in the header addresses.
TEST_F(OutputDevice, QueuedLongMessagesGoOutInOrder) {
  // Each message has its own heap allocation so that its header keeps its address while the vector
  // grows. The driver is given that address, and the done event reports it in param1.
  std::vector<std::unique_ptr<OutputMessage>> messages;
  for (uint8_t i = 0; i < 5; ++i) {
    messages.push_back(std::make_unique<OutputMessage>(SysEx(20 + i, i)));
    ASSERT_EQ(kOk, api->OutPrepareHeader(out, &messages.back()->header));
    ASSERT_EQ(kOk, api->OutLongMessage(out, &messages.back()->header));
  }
  // All five must be done before the loop below: it indexes the events unchecked, and a header
  // still in the queue cannot be unprepared.
  ASSERT_TRUE(output.WaitFor(Message::kOutDone, 5));
  std::vector<Event> done = output.Events(Message::kOutDone);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&messages[i]->header), done[i].param1);
    EXPECT_EQ(messages[i]->bytes, mixer->ReceivedMessages()[i]);
    EXPECT_EQ(kOk, api->OutUnprepareHeader(out, &messages[i]->header));
  }
}

TEST_F(OutputDevice, HeaderRulesAreEnforced) {
  OutputMessage message(kRequest);
  EXPECT_EQ(kErrUnprepared, api->OutLongMessage(out, &message.header));
  MidiHeader empty;
  EXPECT_EQ(kErrInvalidParam, api->OutPrepareHeader(out, &empty));
  EXPECT_EQ(kErrInvalidParam, api->OutLongMessage(out, nullptr));
  OutHandle second = nullptr;
  // The fixture already has device 0 open in out, so a second open of the same device is refused.
  EXPECT_EQ(kErrAllocated, api->OutOpen(&second, 0, nullptr, 0));
  // The header is still unprepared here, yet the result is kErrInvalidHandle: a bad handle is
  // reported ahead of the header's state.
  EXPECT_EQ(kErrInvalidHandle, api->OutLongMessage(nullptr, &message.header));
}

struct ShortCase {
  const char* name;
  // The first byte on the wire is the lowest one: 0x7F3C90 goes out as 90 3C 7F.
  uint32_t packed;
  std::vector<uint8_t> sent;  // empty: refused with kErrInvalidParam
  friend void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }
};

class ShortMessageOut : public MixerPorts, public ::testing::WithParamInterface<ShortCase> {};

// The status in the low byte decides how many bytes are written, and a refused message must leave
// nothing at the mixer.
TEST_P(ShortMessageOut, WritesAsManyBytesAsTheStatusTakes) {
  const ShortCase& c = GetParam();
  if (c.sent.empty()) {
    EXPECT_EQ(kErrInvalidParam, api->OutShortMessage(out, c.packed));
    EXPECT_TRUE(mixer->ReceivedMessages().empty());
  } else {
    ASSERT_EQ(kOk, api->OutShortMessage(out, c.packed));
    ASSERT_EQ(1u, mixer->ReceivedMessages().size());
    EXPECT_EQ(c.sent, mixer->ReceivedMessages()[0]);
  }
  EXPECT_TRUE(output.Events().empty());  // short messages get no done callback
}

// Bytes above the message's length are ignored: 0x00FF05C0 has a two-byte status, so C0 05 goes
// out and the FF does not matter. Within the length they do matter: 0x903C90 is refused because
// its third byte, 0x90, is a status where data belongs.
INSTANTIATE_TEST_SUITE_P(Cases, ShortMessageOut,
                         ::testing::Values(ShortCase{"NoteOn", 0x7F3C90, {0x90, 0x3C, 0x7F}},
                                           ShortCase{"ProgramChange", 0x00FF05C0, {0xC0, 0x05}},
                                           ShortCase{"RealTime", 0xFFFFFFF8, {0xF8}},
                                           ShortCase{"SongSelect", 0x03F3, {0xF3, 0x03}},
                                           ShortCase{"SysExStartGoesLong", 0xF0, {}},
                                           ShortCase{"DataWithoutRunningStatus", 0x3C, {}},
                                           ShortCase{"StatusInTheDataBytes", 0x903C90, {}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(OutputDevice, ShortMessageMayContinueRunningStatus) {
  ASSERT_EQ(kOk, api->OutShortMessage(out, 0x7F3C90));
  // The low byte 0x3E is below 0x80, so the value is read as data for the 0x90 sent before. Two
  // data bytes go out, 3E 00, and the status is not written again.
  ASSERT_EQ(kOk, api->OutShortMessage(out, 0x003E));
  ASSERT_EQ(2u, mixer->ReceivedMessages().size());
  EXPECT_EQ((std::vector<uint8_t>{0x3E, 0x00}), mixer->ReceivedMessages()[1]);
}

TEST_F(OutputDevice, RefusedLongMessageIsNeverQueued) {
  SimMixerConfig config = mixer->Config();
  // The index counts long messages from zero: the 10-byte one is 0 and passes, the 11-byte one is
  // 1 and is refused, the 12-byte one is 2 and passes.
  config.refuseLongMessage = 1;
  mixer->SetConfig(config);
  EXPECT_EQ(kHeaderDone, SendLong(SysEx(10)));
  OutputMessage refused(SysEx(11));
  ASSERT_EQ(kOk, api->OutPrepareHeader(out, &refused.header));
  EXPECT_EQ(kErrGeneral, api->OutLongMessage(out, &refused.header));
  // The refused header is prepared but not in the queue. The caller can unprepare it at once and
  // must not wait for a done callback, as the count of two at the end confirms.
  EXPECT_EQ(kHeaderPrepared, refused.header.flags.load());
  EXPECT_EQ(kOk, api->OutUnprepareHeader(out, &refused.header));
  // Only that one: the next goes out again.
  EXPECT_EQ(kHeaderDone, SendLong(SysEx(12)));
  EXPECT_EQ(2u, mixer->ReceivedMessages().size());
  EXPECT_EQ(2u, output.Events(Message::kOutDone).size());
}

TEST_F(OutputDevice, NeverFinishedLongMessageGetsNoDoneUntilReset) {
  SimMixerConfig config = mixer->Config();
  config.withholdDone = 0;
  mixer->SetConfig(config);
  OutputMessage held(SysEx(128));
  ASSERT_EQ(kOk, api->OutPrepareHeader(out, &held.header));
  ASSERT_EQ(kOk, api->OutLongMessage(out, &held.header));
  // First the mixer has to reach the withheld message, then the callbacks have to run dry. Without
  // both waits, the check for no done event could pass merely because it came too early.
  ASSERT_TRUE(mixer->WaitUntilWithholding(kWait));
  ASSERT_TRUE(api->WaitForCallbacks(kWait));
  EXPECT_TRUE(output.Events(Message::kOutDone).empty());
  EXPECT_EQ(kHeaderPrepared | kHeaderInQueue, held.header.flags.load());
  // The driver still owns it: no unprepare, no short message, no close.
  EXPECT_EQ(kErrStillPlaying, api->OutUnprepareHeader(out, &held.header));
  EXPECT_EQ(kErrNotReady, api->OutShortMessage(out, 0x7F3C90));
  EXPECT_EQ(kErrStillPlaying, api->OutClose(out));

  // A reset gives it back, marked as not delivered, before it returns.
  ASSERT_EQ(kOk, api->OutReset(out));
  ASSERT_EQ(1u, output.Events(Message::kOutDone).size());
  // The prepared bit is still set when the message is given back, since a reset does not
  // unprepare; that remains the caller's job.
  EXPECT_EQ(kHeaderDone | kHeaderPrepared | kHeaderFailed, output.Events(Message::kOutDone)[0].flags);
  EXPECT_EQ(kOk, api->OutUnprepareHeader(out, &held.header));
  // And the next message goes through.
  EXPECT_EQ(kHeaderDone, SendLong(SysEx(20)));
}

TEST_F(OutputDevice, ResetGivesBackQueuedMessagesInOrder) {
  SimMixerConfig config = mixer->Config();
  config.withholdDone = 0;
  mixer->SetConfig(config);
  std::vector<std::unique_ptr<OutputMessage>> messages;
  for (int i = 0; i < 3; ++i) {
    messages.push_back(std::make_unique<OutputMessage>(SysEx(8)));
    ASSERT_EQ(kOk, api->OutPrepareHeader(out, &messages.back()->header));
    ASSERT_EQ(kOk, api->OutLongMessage(out, &messages.back()->header));
  }
  // The first message has to be at the mixer before the reset. Otherwise the reset could overtake
  // it, and the count of one received message below would depend on timing.
  ASSERT_TRUE(mixer->WaitUntilWithholding(kWait));
  ASSERT_EQ(kOk, api->OutReset(out));
  std::vector<Event> done = output.Events(Message::kOutDone);
  ASSERT_EQ(3u, done.size());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&messages[i]->header), done[i].param1);
    EXPECT_TRUE(done[i].flags & kHeaderFailed);
  }
  EXPECT_EQ(1u, mixer->ReceivedMessages().size());  // the two behind it were never written
}

TEST_F(OutputDevice, PortThatVanishesMidMessageFailsItAndEveryCallAfter) {
  SimMixerConfig config = mixer->Config();
  // The limit runs across messages: the first takes 128 of the 200 bytes, which leaves 72 for the
  // second.
  config.vanishAfterBytes = 200;
  mixer->SetConfig(config);
  EXPECT_EQ(kHeaderDone, SendLong(SysEx(128)));
  EXPECT_EQ(kHeaderDone | kHeaderFailed, SendLong(SysEx(128)));  // cut after 72 bytes
  EXPECT_EQ(72u, mixer->ReceivedMessages().back().size());
  EXPECT_FALSE(mixer->IsPluggedIn());

  std::u16string name;
  EXPECT_EQ(kErrNoDriver, api->OutDeviceNameByHandle(out, name));
  EXPECT_EQ(kErrNoDriver, api->InDeviceNameByHandle(in, name));
  OutputMessage late(SysEx(8));
  // Preparing a header still succeeds with the port gone; it is the send that reports
  // kErrNoDriver.
  ASSERT_EQ(kOk, api->OutPrepareHeader(out, &late.header));
  EXPECT_EQ(kErrNoDriver, api->OutLongMessage(out, &late.header));
  EXPECT_EQ(kErrNoDriver, api->OutShortMessage(out, 0xF8));
  EXPECT_EQ(0u, api->InDeviceCount());
  EXPECT_EQ(0u, api->OutDeviceCount());
}

TEST_F(OutputDevice, ReplugGivesNewPortsAndTheOldHandlesStayDead) {
  mixer->Unplug();
  mixer->PlugIn();
  std::u16string name;
  EXPECT_EQ(kErrNoDriver, api->OutDeviceNameByHandle(out, name));
  // The device is listed again while the old handle still fails, so a handle belongs to the port
  // it was opened on and not to the device number.
  ASSERT_EQ(1u, api->OutDeviceCount());
  // The old handle still has to be closed; then the device opens anew.
  ASSERT_EQ(kOk, api->OutClose(out));
  out = nullptr;
  ASSERT_EQ(kOk, api->OutOpen(&out, 0, &Recorder::OnOut, output.Instance()));
  EXPECT_EQ(kOk, api->OutDeviceNameByHandle(out, name));
  EXPECT_EQ(kSimMixerName, name);
  EXPECT_EQ(kHeaderDone, SendLong(SysEx(8)));
}

TEST_F(OutputDevice, WithheldMessageEndsWhenThePortVanishes) {
  SimMixerConfig config = mixer->Config();
  config.withholdDone = 0;
  mixer->SetConfig(config);
  OutputMessage held(SysEx(8));
  ASSERT_EQ(kOk, api->OutPrepareHeader(out, &held.header));
  ASSERT_EQ(kOk, api->OutLongMessage(out, &held.header));
  ASSERT_TRUE(mixer->WaitUntilWithholding(kWait));
  // Unplugging ends the withheld message without a reset. The done event is waited for here,
  // whereas after OutReset it can be read straight away.
  mixer->Unplug();
  ASSERT_TRUE(output.WaitFor(Message::kOutDone, 1));
  EXPECT_EQ(kHeaderDone | kHeaderPrepared | kHeaderFailed, output.Events(Message::kOutDone)[0].flags);
}

}  // namespace
}  // namespace midi_test
