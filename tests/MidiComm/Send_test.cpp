// Sending: short messages, long messages and their completion, refusals,
// time-outs and vanishing devices, and senders on several threads.
#include "MidiCommTestSupport.h"

#include <ostream>

namespace midicomm_test {
namespace {

// Keeps one render port open for the whole test, so each case starts from a port that is ready to
// send.
class Sending : public MidiCommTest {
 protected:
  void SetUp() override {
    MidiCommTest::SetUp();
    ASSERT_EQ(S_OK, comm->OpenRenderPort(kMixerName, port));
  }
  void TearDown() override {
    // Released by hand, since a member would otherwise outlive the base TearDown and close its
    // port only afterwards.
    port = nullptr;
    MidiCommTest::TearDown();
  }
  // Reconfigures the mixer (its fault counts start again).
  void Configure(const std::function<void(SimMixerConfig&)>& change) {
    // Starts from the current settings, so a test names just the field it wants changed.
    SimMixerConfig config = Mixer().Config();
    change(config);
    Mixer().SetConfig(config);
  }

  QL::RCPtr<QL::LMidiRenderPort> port;
};

// Builds a message whose bytes after the first all stay below 0x80 and so are never status bytes.
// The values run from 0 to 0x6F and start over: index 111 holds 0x6F, index 112 holds 0. The
// length must be at least 1, because the first byte is overwritten.
std::vector<uint8_t> Slice(uint8_t first, std::size_t length) {
  std::vector<uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i % 0x70);
  bytes[0] = first;
  return bytes;
}

struct SendCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // Chooses which driver call is expected: OutShortMessage if true, OutLongMessage if false.
  bool isShort;
  std::vector<uint8_t> received;  // what reaches the device; empty: the bytes themselves
  // Makes the test framework print the case name instead of dumping the struct's bytes.
  friend void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }
};

class SendPath : public Sending, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendPath, SendsTheWholeMessageAndReturnsItsLength) {
  const SendCase& c = GetParam();
  EXPECT_EQ(static_cast<int32_t>(c.bytes.size()), comm->Send(port, Bytes(c.bytes)));
  // Exactly one message, so neither a split nor a repeated send passes.
  ASSERT_EQ(1u, Mixer().ReceivedMessages().size());
  EXPECT_EQ(c.received.empty() ? c.bytes : c.received, Mixer().ReceivedMessages()[0]);
  EXPECT_EQ(c.isShort ? 1u : 0u, proxy->Count("OutShortMessage"));
  EXPECT_EQ(c.isShort ? 0u : 1u, proxy->Count("OutLongMessage"));
  // A long send must have unprepared its buffer by the time it returns, while a short one never
  // has a buffer to prepare.
  EXPECT_EQ(c.isShort ? 0u : 1u, proxy->Count("OutUnprepareHeader"));
}

// The short path is expected only where the first byte is a status and the length is exactly what
// that status calls for: 3 for 0x90, 2 for 0xC0, 1 for 0xF8. So {0xC0, 0x05} goes short, while
// {0xC0, 0x05, 0x06} is one byte too long and goes as a long message. A lone 0xF7 goes long as
// well.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendPath,
    ::testing::Values(SendCase{"NoteOn", {0x90, 0x3C, 0x7F}, true, {}},
                      SendCase{"ProgramChange", {0xC0, 0x05}, true, {}},
                      // Shorter than its status asks for: sent unchanged, never padded.
                      SendCase{"IncompleteNoteOnGoesUnchanged", {0x90, 0x3C}, false, {}},
                      SendCase{"RealTime", {0xF8}, true, {}},
                      SendCase{"SongSelect", {0xF3, 0x05}, true, {}},
                      SendCase{"SongPosition", {0xF2, 0x10, 0x20}, true, {}},
                      // System common messages without their data bytes.
                      SendCase{"SongSelectAloneGoesUnchanged", {0xF3}, false, {}},
                      SendCase{"SongPositionCutShortGoesUnchanged", {0xF2, 0x10}, false, {}},
                      SendCase{"QuarterFrameAloneGoesUnchanged", {0xF1}, false, {}},
                      SendCase{"IdentityRequest", kRequest, false, {}},
                      SendCase{"EndOfExclusiveAlone", {0xF7}, false, {}},
                      // A status byte first, but more than one short message.
                      SendCase{"TwoNotes", {0x90, 0x3C, 0x7F, 0x80, 0x3C, 0x00}, false, {}},
                      SendCase{"ProgramChangeAndMore", {0xC0, 0x05, 0x06}, false, {}},
                      SendCase{"SliceStartingWithStatus", Slice(0x90, 128), false, {}},
                      SendCase{"SliceFromTheMiddle", Slice(0x12, 128), false, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Sending, RefusesWhatCannotBeSent) {
  EXPECT_EQ(E_INVALIDARG, comm->Send(QL::RCPtr<QL::LMidiRenderPort>(), Bytes(kRequest)));
  // An empty message is an invalid argument, not a successful send of zero bytes.
  EXPECT_EQ(E_INVALIDARG, comm->Send(port, Bytes({})));
  EXPECT_TRUE(Mixer().ReceivedMessages().empty());
}

TEST_F(Sending, ARefusedLongMessageFailsAndTheNextGoesThrough) {
  // The index counts from zero, so the first long message after this is refused and the second is
  // accepted.
  Configure([](SimMixerConfig& config) { config.refuseLongMessage = 0; });
  EXPECT_LT(comm->Send(port, Bytes(SysEx(128))), 0);
  // The different fill value proves that the message received is this one and not the refused one.
  EXPECT_EQ(128, comm->Send(port, Bytes(SysEx(128, 0x22))));
  ASSERT_EQ(1u, Mixer().ReceivedMessages().size());
  EXPECT_EQ(SysEx(128, 0x22), Mixer().ReceivedMessages()[0]);
}

TEST_F(Sending, ADriverRefusalFails) {
  // These are the two steps of a long send that can be refused; the short path is tried separately
  // below.
  for (const char* call : {"OutPrepareHeader", "OutLongMessage"}) {
    proxy->FailNext(call, kErrGeneral);
    EXPECT_LT(comm->Send(port, Bytes(kRequest)), 0) << call;
  }
  proxy->FailNext("OutShortMessage", kErrGeneral);
  EXPECT_LT(comm->Send(port, Bytes({0x90, 0x3C, 0x7F})), 0);
  // The full length of 6 shows that none of the three refusals left the port blocked.
  EXPECT_EQ(6, comm->Send(port, Bytes(kRequest)));
}

TEST_F(Sending, ALongMessageNeverFinishedTimesOutAndIsTakenBackFirst) {
  Configure([](SimMixerConfig& config) { config.withholdDone = 0; });
  // Far below the default of 10000 ms, so that the test need not sit through a full time-out.
  comm->SetSendTimeout(50);
  auto start = std::chrono::steady_clock::now();
  EXPECT_LT(comm->Send(port, Bytes(SysEx(128))), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWait);
  // The device was made to give the buffer back before it was unprepared.
  std::vector<std::string> calls = proxy->Calls();
  auto reset = std::find(calls.begin(), calls.end(), "OutReset");
  auto unprepare = std::find(calls.begin(), calls.end(), "OutUnprepareHeader");
  // If OutReset was never called, its iterator is end() and this comparison fails.
  EXPECT_LT(reset, unprepare);
  EXPECT_EQ(0u, proxy->Count("OutUnprepareHeader failed"));
  // Nothing is left in the driver's hands: the next message goes out at once.
  EXPECT_EQ(6, comm->Send(port, Bytes(kRequest)));
  // Two messages are awaited because the first did reach the device; only its completion was
  // withheld.
  ASSERT_TRUE(Mixer().WaitForReceivedMessages(2, kWait));
  EXPECT_EQ(kRequest, Mixer().ReceivedMessages().back());
}

TEST_F(Sending, AMessageCutShortByAVanishingDeviceFails) {
  Configure([](SimMixerConfig& config) { config.vanishAfterBytes = 50; });
  EXPECT_LT(comm->Send(port, Bytes(SysEx(128))), 0);
  // The device kept the 50 bytes that arrived before it vanished, yet Send reports a failure and
  // not a partial length.
  EXPECT_EQ(50u, Mixer().ReceivedMessages().at(0).size());
  // With the device gone, the long and the short path must both fail.
  EXPECT_LT(comm->Send(port, Bytes(kRequest)), 0);
  EXPECT_LT(comm->Send(port, Bytes({0x90, 0x3C, 0x7F})), 0);
}

TEST_F(Sending, SendersOnSeveralThreadsTakeTurns) {
  constexpr int kThreads = 3;
  constexpr int kMessages = 15;
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the vector is read after the joins, so no lock is
  // needed.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kMessages; ++i) {
        // The second byte carries the sender and its count: thread 2, message 14 gives 0x30 + 14 =
        // 0x3E. The count must stay below 0x10 or it would spill into the thread's digit. Lengths
        // run from 40 to 54.
        std::vector<uint8_t> message = SysEx(40 + i, static_cast<uint8_t>(0x10 * (t + 1) + i));
        if (comm->Send(port, Bytes(message)) != static_cast<int32_t>(message.size())) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(std::vector<int>(kThreads, 0), failures);
  std::vector<std::vector<uint8_t>> received = Mixer().ReceivedMessages();
  ASSERT_EQ(static_cast<std::size_t>(kThreads * kMessages), received.size());
  // Every message arrives whole, and each thread's in its order.
  std::vector<int> next(kThreads, 0);
  for (const auto& message : received) {
    ASSERT_GE(message.size(), 3u);
    // Reverses the encoding: 0x3E / 0x10 - 1 is thread 2, and 0x3E % 0x10 is message 14.
    int t = message[1] / 0x10 - 1;
    int i = message[1] % 0x10;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    // Threads may interleave freely, but the numbers of any one thread must arrive as 0, 1, 2 and
    // so on.
    EXPECT_EQ(next[t]++, i);
    // Rebuilding the message from its number exposes bytes mixed in from another sender.
    EXPECT_EQ(SysEx(40 + i, message[1]), message);
  }
}

TEST(SendTimeout, NewManagersTakeTheDefault) {
  EXPECT_EQ(10000u, QL::LMidiComm::GetDefaultSendTimeout());
  auto api = std::make_shared<SimMidiApi>();
  // The default is static and shared by all managers, so it is put back right after the first one
  // is created.
  QL::LMidiComm::SetDefaultSendTimeout(25);
  QL::RCPtr<QL::LMidiComm> shortened = QL::LMidiComm::Create(api);
  QL::LMidiComm::SetDefaultSendTimeout(QL::LMidiComm::kDefaultSendTimeoutMs);
  QL::RCPtr<QL::LMidiComm> standard = QL::LMidiComm::Create(api);
  // The default is read at creation: restoring it to 10000 leaves the earlier manager at 25.
  EXPECT_EQ(25u, shortened->GetSendTimeout());
  EXPECT_EQ(10000u, standard->GetSendTimeout());
}

}  // namespace
}  // namespace midicomm_test
