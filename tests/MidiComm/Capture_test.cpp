// Captured input: short messages, system-exclusive messages in one or more
// buffers, what is dropped, and the thread that clients are called on.
#include "MidiCommTestSupport.h"

#include <array>

namespace midicomm_test {
namespace {

class Capturing : public MidiCommTest {
 protected:
  void SetUp() override {
    MidiCommTest::SetUp();
    OpenPorts();
  }
  void TearDown() override {
    capture = nullptr;
    render = nullptr;
    MidiCommTest::TearDown();
  }
  void OpenPorts() {
    ASSERT_EQ(S_OK, comm->OpenCapturePort(kMixerName, capture));
    ASSERT_EQ(S_OK, comm->OpenRenderPort(kMixerName, render));
  }
  // Everything the mixer sent has been distributed.
  void Drain() {
    Settle();
    ASSERT_EQ(S_OK, comm->FlushCapturedData(kWaitMs));
  }

  QL::RCPtr<QL::LMidiCapturePort> capture;
  QL::RCPtr<QL::LMidiRenderPort> render;
};

TEST_F(Capturing, AnIdentityReplyArrivesAsOneMessageOnThePoolThread) {
  ASSERT_EQ(6, comm->Send(render, Bytes(kRequest)));
  ASSERT_TRUE(client->WaitFor(1));
  Drain();
  std::vector<Captured> messages = client->Messages();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(BuildIdentityReply(Mixer().Config()), messages[0].bytes);
  EXPECT_EQ(37u, messages[0].bytes.size());
  EXPECT_EQ(std::u16string(kSimMixerName), messages[0].deviceName);
  EXPECT_EQ(0, messages[0].timestamp);
  EXPECT_EQ(static_cast<QL::LNotificationDistributor*>(comm.Get()), messages[0].sender);
  // Neither the caller's thread nor the driver's callback thread.
  EXPECT_NE(std::this_thread::get_id(), messages[0].thread);
  std::set<std::thread::id> callbackThreads = proxy->CallbackThreads();
  ASSERT_FALSE(callbackThreads.empty());
  EXPECT_EQ(0u, callbackThreads.count(messages[0].thread));
}

TEST_F(Capturing, AReplyLongerThanABufferIsJoined) {
  SimMixerConfig config = Mixer().Config();
  config.replyLength = 300;
  Mixer().SetConfig(config);
  ASSERT_EQ(6, comm->Send(render, Bytes(kRequest)));
  ASSERT_TRUE(client->WaitFor(1));
  Drain();
  std::vector<Captured> messages = client->Messages();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(300u, messages[0].bytes.size());
  EXPECT_EQ(BuildIdentityReply(config), messages[0].bytes);
  EXPECT_EQ(2u, proxy->CallbackCount(Message::kInLongData));  // 256 + 44
}

TEST_F(Capturing, ShortMessagesKeepTheirLengthsAndOrder) {
  // Each line: what the mixer sends, the messages that come of it.
  struct Case {
    std::vector<uint8_t> sent;
    std::vector<std::vector<uint8_t>> captured;
  };
  const Case cases[] = {
      {{0x90, 0x3C, 0x7F}, {{0x90, 0x3C, 0x7F}}},
      {{0xC0, 0x05}, {{0xC0, 0x05}}},
      {{0xE0, 0x00, 0x40}, {{0xE0, 0x00, 0x40}}},
      {{0xB0, 0x07, 0x64, 0x08, 0x10}, {{0xB0, 0x07, 0x64}, {0xB0, 0x08, 0x10}}},  // running status
      {{0xF8}, {{0xF8}}},
  };
  std::vector<std::vector<uint8_t>> expected;
  for (const Case& c : cases) {
    Mixer().SendToHost(c.sent);
    expected.insert(expected.end(), c.captured.begin(), c.captured.end());
  }
  ASSERT_TRUE(client->WaitFor(expected.size()));
  Drain();
  std::vector<Captured> messages = client->Messages();
  ASSERT_EQ(expected.size(), messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(expected[i], messages[i].bytes) << i;
    EXPECT_GE(messages[i].timestamp, 0);
    EXPECT_EQ(messages[0].thread, messages[i].thread);  // one pool thread, one message at a time
  }
}

TEST_F(Capturing, ALoneDataByteIsOneByte) {
  // With nothing sent before it there is no running status to attach it to.
  Mixer().SendToHost({0x3C});
  ASSERT_TRUE(client->WaitFor(1));
  Drain();
  ASSERT_EQ(1u, client->Messages().size());
  EXPECT_EQ(std::vector<uint8_t>{0x3C}, client->Messages()[0].bytes);
}

TEST_F(Capturing, BuffersGoBackToTheDeviceForEveryMessage) {
  // Far more messages than buffers, each spanning two of them.
  constexpr int kCount = 12;
  for (int i = 0; i < kCount; ++i) {
    Mixer().SendToHost(SysEx(300, static_cast<uint8_t>(i)));
    ASSERT_TRUE(client->WaitFor(i + 1)) << i;
  }
  Drain();
  std::vector<Captured> messages = client->Messages();
  ASSERT_EQ(static_cast<std::size_t>(kCount), messages.size());
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(SysEx(300, static_cast<uint8_t>(i)), messages[i].bytes);
}

TEST_F(Capturing, AMessageCutShortByTheCloseIsDropped) {
  // 300 bytes without their end: the first buffer is full, the second half.
  std::vector<uint8_t> unfinished = SysEx(300);
  unfinished.pop_back();
  Mixer().SendToHost(unfinished);
  Settle();
  EXPECT_EQ(1u, proxy->CallbackCount(Message::kInLongData));
  capture = nullptr;  // stop gives the half buffer back, reset the empty one
  ASSERT_EQ(S_OK, comm->FlushCapturedData(kWaitMs));
  EXPECT_TRUE(client->Messages().empty());

  // Opened again, the next reply starts afresh.
  ASSERT_EQ(S_OK, comm->OpenCapturePort(kMixerName, capture));
  ASSERT_EQ(6, comm->Send(render, Bytes(kRequest)));
  ASSERT_TRUE(client->WaitFor(1));
  Drain();
  ASSERT_EQ(1u, client->Messages().size());
  EXPECT_EQ(BuildIdentityReply(Mixer().Config()), client->Messages()[0].bytes);
}

TEST_F(Capturing, AReleasedPortReceivesNothing) {
  capture = nullptr;
  Mixer().SendToHost({0x90, 0x3C, 0x7F});
  Drain();
  EXPECT_TRUE(client->Messages().empty());
}

// ---- buffers as the driver might give them back ----

// A buffer that is not one of the port's own, as if the driver handed it over.
struct ForeignBuffer {
  MidiHeader header;
  std::array<uint8_t, 256> data{};
  explicit ForeignBuffer(const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), data.begin());
    header.data = data.data();
    header.bufferLength = 256;
    header.bytesRecorded = static_cast<uint32_t>(bytes.size());
    header.flags = kHeaderDone;
  }
  uintptr_t Param() { return reinterpret_cast<uintptr_t>(&header); }
};

class DriverBuffers : public Capturing {
 protected:
  void Inject(Message message, const std::vector<uint8_t>& bytes) {
    ForeignBuffer buffer(bytes);
    proxy->InjectInput(message, buffer.Param());
  }
  std::vector<std::vector<uint8_t>> Captures() {
    EXPECT_EQ(S_OK, comm->FlushCapturedData(kWaitMs));
    std::vector<std::vector<uint8_t>> all;
    for (const Captured& captured : client->Messages()) all.push_back(captured.bytes);
    return all;
  }
};

std::vector<uint8_t> Concat(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<uint8_t> joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

TEST_F(DriverBuffers, AnEmptyBufferNeitherEndsNorStartsAMessage) {
  std::vector<uint8_t> head = SysEx(256);
  head.back() = 0x33;  // full and without its end: more follows
  std::vector<uint8_t> tail(44, 0x44);
  tail.back() = 0xF7;
  Inject(Message::kInLongData, {});
  Inject(Message::kInLongData, head);
  Inject(Message::kInLongData, {});
  Inject(Message::kInLongData, tail);
  EXPECT_EQ(std::vector<std::vector<uint8_t>>{Concat(head, tail)}, Captures());
}

TEST_F(DriverBuffers, AMessageThatBrokeOffIsNotJoinedToTheNext) {
  std::vector<uint8_t> head = SysEx(256);
  head.back() = 0x33;
  Inject(Message::kInLongData, head);
  Inject(Message::kInLongError, {0x11, 0x22});
  Inject(Message::kInLongData, kRequest);
  EXPECT_EQ(std::vector<std::vector<uint8_t>>{kRequest}, Captures());
}

TEST_F(DriverBuffers, ThePartOfAMessageWhoseStartWasLostIsDropped) {
  Inject(Message::kInLongData, {0x11, 0x22, 0xF7});
  proxy->InjectInput(Message::kInLongData, 0);  // no buffer at all
  proxy->InjectInput(Message::kInLongError, 0);
  EXPECT_TRUE(Captures().empty());
}

TEST_F(DriverBuffers, AMessageThatNeverEndsIsDroppedOnceTooLong) {
  // Full buffers without an end, one more than the longest message holds.
  const auto tooLong = [this] {
    std::vector<uint8_t> part(256, 0x22);
    part.front() = 0xF0;
    for (uint32_t i = 0; i < QL::LMidiCapturePort::kMaxMessageSize / 256 + 1; ++i) {
      Inject(Message::kInLongData, part);
      part.front() = 0x22;
    }
  };
  tooLong();
  Inject(Message::kInLongData, {0x22, 0xF7});  // its end, long after
  Inject(Message::kInLongData, kRequest);      // and the next message, whole
  tooLong();
  Inject(Message::kInLongData, kRequest);  // a new message without the end of the last
  EXPECT_EQ((std::vector<std::vector<uint8_t>>{kRequest, kRequest}), Captures());

  // A message of exactly the longest size still arrives.
  std::vector<uint8_t> longest(QL::LMidiCapturePort::kMaxMessageSize, 0x33);
  longest.front() = 0xF0;
  longest.back() = 0xF7;
  for (std::size_t at = 0; at < longest.size(); at += 256)
    Inject(Message::kInLongData, std::vector<uint8_t>(longest.begin() + at, longest.begin() + at + 256));
  std::vector<std::vector<uint8_t>> captured = Captures();
  ASSERT_EQ(3u, captured.size());
  EXPECT_EQ(longest, captured[2]);
}

TEST_F(DriverBuffers, OnlyThePortsOwnBuffersGoBackToTheDevice) {
  std::size_t added = proxy->Count("InAddBuffer");
  Inject(Message::kInLongData, kRequest);
  EXPECT_EQ(added, proxy->Count("InAddBuffer"));
  EXPECT_EQ(std::vector<std::vector<uint8_t>>{kRequest}, Captures());
}

}  // namespace
}  // namespace midicomm_test
