// Cutting of an incoming byte stream into short messages and 256-byte
// system-exclusive buffers, as a driver hands them over.
#include <platform/midi/core/InputAssembler.h>

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <vector>

namespace {

using namespace platform::midi;

// Records what the assembler hands over, in three separate lists. The order within a list is kept,
// but not the order between a short message and a buffer.
struct Collected : InputAssembler::Sink {
  struct Buffer {
    MidiHeader* header;
    std::vector<uint8_t> bytes;
    bool cut;
  };
  std::vector<uint32_t> shorts;
  std::vector<uint32_t> bad;
  std::vector<Buffer> buffers;

  void ShortMessage(uint32_t packed) override { shorts.push_back(packed); }
  void BadMessage(uint32_t packed) override { bad.push_back(packed); }
  // The done flag must be set and the queue flag cleared before the sink is called, so that the
  // receiver already sees the header as its own.
  void BufferDone(MidiHeader* header, bool cut) override {
    EXPECT_TRUE(header->flags.load() & kHeaderDone);
    EXPECT_FALSE(header->flags.load() & kHeaderInQueue);
    // The bytes are copied because the same buffer can be queued again and overwritten, as the
    // test with the re-added buffer does.
    buffers.push_back({header, {header->data, header->data + header->bytesRecorded}, cut});
  }
};

class InputAssemblerTest : public ::testing::Test {
 protected:
  struct Buffer {
    MidiHeader header;
    std::array<uint8_t, 256> data{};
  };

  // Queues the first count entries of storage, in order. The index is unchecked, so count must not
  // exceed the three buffers there are.
  void Queue(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      Buffer& buffer = storage[i];
      buffer.header.data = buffer.data.data();
      buffer.header.bufferLength = 256;
      assembler.AddBuffer(&buffer.header);
    }
  }
  void Feed(const std::vector<uint8_t>& bytes) { assembler.Feed(bytes.data(), bytes.size(), sink); }

  // Declared before the assembler and so destroyed after it, which keeps the queued headers alive
  // for as long as the assembler exists.
  std::array<Buffer, 3> storage;
  InputAssembler assembler;
  Collected sink;
};

// Builds a message whose inner bytes stay below 0x80, so that none of them is taken for a status
// byte. The length must be at least 1, because front and back need an element; from 2 on, both F0
// and F7 are present.
std::vector<uint8_t> SysEx(std::size_t length) {
  std::vector<uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i % 0x80);
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  return bytes;
}

TEST(ShortMessageLength, FollowsTheStatusByte) {
  struct Case {
    uint8_t status;
    std::size_t length;
  };
  // Channel messages are tried at the edges of their ranges, for example 0xC0 and 0xDF for the
  // two-byte ones. System messages from 0xF1 up have a length for each status.
  for (Case c : {Case{0x80, 3}, {0x9F, 3}, {0xB0, 3}, {0xBF, 3}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
                 {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF6, 1}, {0xF8, 1}, {0xFE, 1}}) {
    EXPECT_EQ(c.length, ShortMessageLength(c.status)) << std::hex << int(c.status);
  }
}

struct ShortCase {
  const char* name;
  std::vector<uint8_t> stream;
  std::vector<uint32_t> shorts;
  std::vector<uint32_t> bad;
  friend void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }
};

class ShortMessages : public InputAssemblerTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortMessages, ArePackedLowByteFirst) {
  // Buffers are queued although no case should use one: the check that none came back would mean
  // little with an empty queue.
  Queue(3);
  Feed(GetParam().stream);
  EXPECT_EQ(GetParam().shorts, sink.shorts);
  EXPECT_EQ(GetParam().bad, sink.bad);
  EXPECT_TRUE(sink.buffers.empty());
}

// With running status the remembered status is put back: 3E 00 after a 90 message gives 0x003E90.
// A real-time byte goes out before the message it interrupts, so F8 precedes 0x7F3C90. A message
// broken off by a new status is reported as bad with the bytes it had, here 0x3C90. After F6 no
// status is remembered, so 30 goes out alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortMessages,
    ::testing::Values(ShortCase{"NoteOn", {0x90, 0x3C, 0x7F}, {0x7F3C90}, {}},
                      ShortCase{"ProgramChangeHasTwoBytes", {0xC0, 0x05}, {0x05C0}, {}},
                      ShortCase{"RunningStatus", {0x90, 0x3C, 0x7F, 0x3E, 0x00}, {0x7F3C90, 0x003E90}, {}},
                      ShortCase{"RealTimeInsideAMessage", {0x90, 0x3C, 0xF8, 0x7F}, {0xF8, 0x7F3C90}, {}},
                      ShortCase{"BrokenOffMessage", {0x90, 0x3C, 0xB0, 0x07, 0x64}, {0x6407B0}, {0x3C90}},
                      ShortCase{"SystemCommon", {0xF1, 0x20, 0xF2, 0x01, 0x02, 0xF6}, {0x20F1, 0x0201F2, 0xF6}, {}},
                      ShortCase{"SystemCommonEndsRunningStatus", {0x90, 0x3C, 0x7F, 0xF6, 0x30}, {0x7F3C90, 0xF6, 0x30}, {}},
                      ShortCase{"LoneDataByte", {0x40}, {0x40}, {}},
                      ShortCase{"StrayEndOfExclusive", {0xF7}, {}, {0xF7}}),
    [](const auto& info) { return info.param.name; });

struct SysExCase {
  const char* name;
  std::size_t length;
  std::size_t queued;
  std::vector<std::size_t> parts;  // sizes of the buffers given back, in order
  // Bytes of the message that found no queued buffer.
  uint64_t dropped;
  friend void PrintTo(const SysExCase& c, std::ostream* os) { *os << c.name; }
};

class SysExCutting : public InputAssemblerTest, public ::testing::WithParamInterface<SysExCase> {};

TEST_P(SysExCutting, FillsBuffersInOrderAndEndsOneAtF7) {
  const SysExCase& c = GetParam();
  Queue(c.queued);
  std::vector<uint8_t> message = SysEx(c.length);
  Feed(message);

  ASSERT_EQ(c.parts.size(), sink.buffers.size());
  std::vector<uint8_t> joined;
  for (std::size_t i = 0; i < c.parts.size(); ++i) {
    EXPECT_EQ(&storage[i].header, sink.buffers[i].header);
    EXPECT_EQ(c.parts[i], sink.buffers[i].bytes.size());
    // A buffer that is merely full is not marked as cut, even when the message goes on in the next
    // one or runs out of buffers.
    EXPECT_FALSE(sink.buffers[i].cut);
    joined.insert(joined.end(), sink.buffers[i].bytes.begin(), sink.buffers[i].bytes.end());
  }
  EXPECT_EQ(c.dropped, assembler.DroppedBytes());
  // The joined parts can equal the message only if nothing was dropped.
  if (c.dropped == 0) {
    EXPECT_EQ(message, joined);
  }
}

// At 256 bytes the F7 takes the last place and no empty buffer follows; at 257 the F7 arrives
// alone in a second one. With 900 bytes the three buffers take 768 and the other 132 are counted
// as dropped.
INSTANTIATE_TEST_SUITE_P(Cases, SysExCutting,
                         ::testing::Values(SysExCase{"IdentityReplyInOne", 37, 3, {37}, 0},
                                           SysExCase{"ThreeHundredIn256And44", 300, 3, {256, 44}, 0},
                                           SysExCase{"ExactlyOneBuffer", 256, 3, {256}, 0},
                                           SysExCase{"OneByteMore", 257, 3, {256, 1}, 0},
                                           SysExCase{"ThreeBuffers", 600, 3, {256, 256, 88}, 0},
                                           SysExCase{"MoreThanTheBuffersHold", 900, 3, {256, 256, 256}, 900 - 768},
                                           SysExCase{"NoBufferQueued", 37, 0, {}, 37}),
                         [](const auto& info) { return info.param.name; });

// Real-time bytes neither end the message nor leave a gap in it: six bytes go in, two come out as
// short messages and four stay in the buffer.
TEST_F(InputAssemblerTest, RealTimeBytesInsideSysExGoOutAlone) {
  Queue(1);
  Feed({0xF0, 0x01, 0xF8, 0x02, 0xFE, 0xF7});
  EXPECT_EQ((std::vector<uint32_t>{0xF8, 0xFE}), sink.shorts);
  ASSERT_EQ(1u, sink.buffers.size());
  EXPECT_EQ((std::vector<uint8_t>{0xF0, 0x01, 0x02, 0xF7}), sink.buffers[0].bytes);
}

// The status that cuts the message is not lost: 90 begins a short message, which is completed as
// 0x7F3C90. The cut buffer comes back with its three bytes and no F7.
TEST_F(InputAssemblerTest, StatusByteCutsSysExShort) {
  Queue(2);
  Feed({0xF0, 0x01, 0x02, 0x90, 0x3C, 0x7F});
  ASSERT_EQ(1u, sink.buffers.size());
  EXPECT_TRUE(sink.buffers[0].cut);
  EXPECT_EQ((std::vector<uint8_t>{0xF0, 0x01, 0x02}), sink.buffers[0].bytes);
  EXPECT_EQ(std::vector<uint32_t>{0x7F3C90}, sink.shorts);
}

// The second F0 does two things: it gives back the first buffer as cut, with two bytes, and
// becomes the first byte of the next buffer.
TEST_F(InputAssemblerTest, ANewSysExStartsInTheNextBuffer) {
  Queue(2);
  Feed({0xF0, 0x01, 0xF0, 0x02, 0xF7});
  ASSERT_EQ(2u, sink.buffers.size());
  EXPECT_TRUE(sink.buffers[0].cut);
  EXPECT_EQ((std::vector<uint8_t>{0xF0, 0x01}), sink.buffers[0].bytes);
  EXPECT_EQ((std::vector<uint8_t>{0xF0, 0x02, 0xF7}), sink.buffers[1].bytes);
}

TEST_F(InputAssemblerTest, StopGivesBackOnlyAPartlyFilledBuffer) {
  Queue(3);
  Feed({0xF0, 0x01, 0x02});
  assembler.Stop(sink);
  ASSERT_EQ(1u, sink.buffers.size());
  EXPECT_EQ(3u, sink.buffers[0].bytes.size());
  // The two untouched buffers stay queued, so input can go on after a stop without their being
  // added again.
  EXPECT_TRUE(assembler.HasBuffers());
  EXPECT_TRUE(assembler.Holds(&storage[1].header));
  // The broken-off message does not continue after the stop.
  Feed({0x03, 0xF7});
  EXPECT_EQ(1u, sink.buffers.size());
}

TEST_F(InputAssemblerTest, ResetGivesBackEveryBufferEmptyOnesWithZeroBytes) {
  Queue(3);
  Feed({0xF0, 0x01});
  // Unlike Stop, Reset empties the whole queue. The partly filled buffer comes first with its two
  // bytes, then the untouched ones in the order they were queued.
  assembler.Reset(sink);
  ASSERT_EQ(3u, sink.buffers.size());
  EXPECT_EQ(2u, sink.buffers[0].bytes.size());
  EXPECT_EQ(0u, sink.buffers[1].bytes.size());
  EXPECT_EQ(0u, sink.buffers[2].bytes.size());
  EXPECT_FALSE(assembler.HasBuffers());
}

TEST_F(InputAssemblerTest, ReAddedBufferIsFilledFromItsStart) {
  Queue(1);
  Feed(SysEx(10));
  ASSERT_EQ(1u, sink.buffers.size());
  assembler.AddBuffer(&storage[0].header);
  // Adding the buffer sets the count back from 10 to 0. Otherwise the next message would be
  // appended to the old one or reported with the wrong length.
  EXPECT_EQ(0u, storage[0].header.bytesRecorded);
  Feed(SysEx(5));
  ASSERT_EQ(2u, sink.buffers.size());
  EXPECT_EQ(SysEx(5), sink.buffers[1].bytes);
}

}  // namespace
