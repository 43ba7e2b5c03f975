// Input devices of the driver core, driven through a simulated mixer: buffers,
// callbacks, stop, reset and close.
#include "MidiTestSupport.h"

#include <atomic>

namespace midi_test {
namespace {

using InputDevice = MixerPorts;

TEST_F(InputDevice, IdentityReplyComesBackInOneBufferOnTheDeliveryThread) {
  SendLong(kRequest);
  ASSERT_TRUE(input.WaitFor(Message::kInLongData, 1));
  Event reply = input.Events(Message::kInLongData).at(0);
  EXPECT_EQ(BuildIdentityReply(SimMixerConfig{}), reply.bytes);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&buffers[0].header), reply.param1);
  EXPECT_EQ(kHeaderDone | kHeaderPrepared, reply.flags);
  EXPECT_NE(std::this_thread::get_id(), reply.thread);
  // The driver's callbacks share one thread.
  EXPECT_EQ(output.Events(Message::kOutDone).at(0).thread, reply.thread);
}

TEST_F(InputDevice, LongReplyIsCutInto256And44) {
  std::vector<uint8_t> message = SysEx(300, 0x42);
  mixer->SendToHost(message);
  ASSERT_TRUE(input.WaitFor(Message::kInLongData, 2));
  std::vector<Event> parts = input.Events(Message::kInLongData);
  ASSERT_EQ(256u, parts[0].bytes.size());
  ASSERT_EQ(44u, parts[1].bytes.size());
  EXPECT_EQ(0x42, parts[0].bytes.back());  // the first part does not end in F7
  std::vector<uint8_t> joined = parts[0].bytes;
  joined.insert(joined.end(), parts[1].bytes.begin(), parts[1].bytes.end());
  EXPECT_EQ(message, joined);
}

TEST_F(InputDevice, ShortMessagesArriveInOrderWithTheirTime) {
  mixer->SendToHost({0xC0, 0x05, 0x90, 0x3C, 0x7F});
  Settle();
  std::vector<Event> events = input.Events();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(0x05C0u, events[0].param1);
  EXPECT_EQ(0x7F3C90u, events[1].param1);
  EXPECT_EQ(Message::kInData, events[1].message);
  EXPECT_LT(events[1].param2, 60000u);  // milliseconds since the start, not a clock reading
}

// Holds the delivery thread in its first callback until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
  Recorder recorder;
  static void OnIn(InHandle handle, Message message, uintptr_t instance, uintptr_t p1, uintptr_t p2) {
    auto* self = reinterpret_cast<Gate*>(instance);
    {
      std::unique_lock lock(self->mutex);
      self->entered = true;
      self->changed.notify_all();
      self->changed.wait(lock, [self] { return self->open; });
    }
    Recorder::OnIn(handle, message, self->recorder.Instance(), p1, p2);
  }
};

TEST(InputDeviceIoStatus, ShortMessageSaysMoreDataWhenMoreInputIsWaiting) {
  Gate gate;
  auto api = std::make_shared<SimMidiApi>(SimMixerConfig{});
  InHandle in = nullptr;
  ASSERT_EQ(kOk, api->InOpen(&in, 0, &Gate::OnIn, reinterpret_cast<uintptr_t>(&gate), kOpenIoStatus));
  ASSERT_EQ(kOk, api->InStart(in));
  api->Mixer()->SendToHost({0xFE});
  {
    std::unique_lock lock(gate.mutex);
    ASSERT_TRUE(gate.changed.wait_for(lock, kWait, [&] { return gate.entered; }));
  }
  api->Mixer()->SendToHost({0xC0, 0x05, 0x90, 0x3C, 0x7F});
  ASSERT_TRUE(api->Mixer()->WaitUntilQuiet(kWait));  // both are queued behind the held one
  {
    std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.changed.notify_all();
  ASSERT_TRUE(gate.recorder.WaitFor(Message::kInData, 2));
  std::vector<Event> events = gate.recorder.Events();
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(Message::kInData, events[0].message);      // nothing was waiting behind it
  EXPECT_EQ(Message::kInMoreData, events[1].message);  // the note-on was
  EXPECT_EQ(0x05C0u, events[1].param1);
  EXPECT_EQ(Message::kInData, events[2].message);
  EXPECT_EQ(kOk, api->InClose(in));
}

TEST_F(InputDevice, InputBeforeStartIsDropped) {
  ASSERT_EQ(kOk, api->InStop(in));
  mixer->SendToHost({0x90, 0x3C, 0x7F});
  Settle();
  EXPECT_TRUE(input.Events().empty());
  ASSERT_EQ(kOk, api->InStart(in));
  mixer->SendToHost({0x90, 0x3C, 0x7F});
  ASSERT_TRUE(input.WaitFor(Message::kInData, 1));
}

TEST_F(InputDevice, ResetReturnsEveryPendingBufferDoneWithZeroBytes) {
  ASSERT_EQ(kOk, api->InReset(in));
  // Reset returns only after the callbacks have run.
  std::vector<Event> returned = input.Events(Message::kInLongData);
  ASSERT_EQ(3u, returned.size());
  for (std::size_t i = 0; i < returned.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&buffers[i].header), returned[i].param1);
    EXPECT_TRUE(returned[i].bytes.empty());
    EXPECT_EQ(kHeaderDone | kHeaderPrepared, returned[i].flags);
  }
  // Nothing is queued any more: the buffers can be unprepared and the device closed.
  for (InputBuffer& buffer : buffers) EXPECT_EQ(kOk, api->InUnprepareHeader(in, &buffer.header));
  EXPECT_EQ(kOk, api->InClose(in));
  in = nullptr;
}

TEST_F(InputDevice, StopReturnsAPartlyFilledBufferAndKeepsTheEmptyOnes) {
  mixer->SendToHost({0xF0, 0x01, 0x02});
  Settle();
  ASSERT_EQ(kOk, api->InStop(in));
  std::vector<Event> returned = input.Events(Message::kInLongData);
  ASSERT_EQ(1u, returned.size());
  EXPECT_EQ((std::vector<uint8_t>{0xF0, 0x01, 0x02}), returned[0].bytes);
  EXPECT_EQ(kErrStillPlaying, api->InUnprepareHeader(in, &buffers[1].header));
  EXPECT_EQ(kErrStillPlaying, api->InClose(in));
}

TEST_F(InputDevice, HeaderRulesAreEnforced) {
  InputBuffer spare;
  EXPECT_EQ(kErrUnprepared, api->InAddBuffer(in, &spare.header));
  EXPECT_EQ(kErrStillPlaying, api->InAddBuffer(in, &buffers[0].header));
  EXPECT_EQ(kErrStillPlaying, api->InUnprepareHeader(in, &buffers[0].header));
  EXPECT_EQ(kErrStillPlaying, api->InClose(in));

  MidiHeader empty;
  EXPECT_EQ(kErrInvalidParam, api->InPrepareHeader(in, &empty));
  EXPECT_EQ(kErrInvalidParam, api->InPrepareHeader(in, nullptr));
  EXPECT_EQ(kErrInvalidParam, api->InAddBuffer(in, nullptr));

  int notAHandle = 0;
  EXPECT_EQ(kErrInvalidHandle, api->InStart(reinterpret_cast<InHandle>(&notAHandle)));
  EXPECT_EQ(kErrInvalidHandle, api->InClose(nullptr));
}

// What the port layer does: each returned buffer goes straight back to the
// driver from the callback, so a long run of messages never runs dry.
struct ReAdder {
  MidiApi* api = nullptr;
  std::atomic<bool> reAdd{true};
  Recorder recorder;
  static void OnIn(InHandle handle, Message message, uintptr_t instance, uintptr_t p1, uintptr_t p2) {
    auto* self = reinterpret_cast<ReAdder*>(instance);
    Recorder::OnIn(handle, message, self->recorder.Instance(), p1, p2);
    if (message == Message::kInLongData && self->reAdd) {
      EXPECT_EQ(kOk, self->api->InAddBuffer(handle, reinterpret_cast<MidiHeader*>(p1)));
    }
  }
};

TEST(InputDeviceReAdd, BuffersReAddedFromTheCallbackKeepLongInputFlowing) {
  ReAdder adder;
  std::array<InputBuffer, 3> buffers;
  auto api = std::make_shared<SimMidiApi>(SimMixerConfig{});
  adder.api = api.get();
  InHandle in = nullptr;
  ASSERT_EQ(kOk, api->InOpen(&in, 0, &ReAdder::OnIn, reinterpret_cast<uintptr_t>(&adder), 0));
  for (InputBuffer& buffer : buffers) {
    ASSERT_EQ(kOk, api->InPrepareHeader(in, &buffer.header));
    ASSERT_EQ(kOk, api->InAddBuffer(in, &buffer.header));
  }
  ASSERT_EQ(kOk, api->InStart(in));
  // Far more messages than three buffers hold. (Sent one after the other: a
  // driver drops data that arrives while no buffer is queued.)
  const std::size_t kMessages = 20;
  for (std::size_t i = 0; i < kMessages; ++i) {
    api->Mixer()->SendToHost(SysEx(37, static_cast<uint8_t>(i)));
    ASSERT_TRUE(adder.recorder.WaitFor(Message::kInLongData, i + 1));
  }
  std::vector<Event> got = adder.recorder.Events(Message::kInLongData);
  for (std::size_t i = 0; i < kMessages; ++i) EXPECT_EQ(SysEx(37, static_cast<uint8_t>(i)), got[i].bytes);

  ASSERT_TRUE(api->WaitForCallbacks(kWait));  // the last buffer is back in the driver
  adder.reAdd = false;                         // as the port layer's closing flag
  ASSERT_EQ(kOk, api->InReset(in));
  for (InputBuffer& buffer : buffers) EXPECT_EQ(kOk, api->InUnprepareHeader(in, &buffer.header));
  EXPECT_EQ(kOk, api->InClose(in));
}

TEST_F(InputDevice, NoCallbackAfterCloseEvenWhileInputArrives) {
  for (int i = 0; i < 50; ++i) mixer->SendToHost({0xFE});
  ASSERT_EQ(kOk, api->InReset(in));
  for (InputBuffer& buffer : buffers) ASSERT_EQ(kOk, api->InUnprepareHeader(in, &buffer.header));
  ASSERT_EQ(kOk, api->InClose(in));
  in = nullptr;
  std::size_t seen = input.Events().size();
  Settle();
  EXPECT_EQ(seen, input.Events().size());
}

TEST_F(InputDevice, DeviceIsOpenedByOneClientAtATime) {
  InHandle second = nullptr;
  EXPECT_EQ(kErrAllocated, api->InOpen(&second, 0, nullptr, 0, 0));
  EXPECT_EQ(nullptr, second);
  EXPECT_EQ(kErrBadDeviceId, api->InOpen(&second, 1, nullptr, 0, 0));
  EXPECT_EQ(kErrInvalidFlag, api->InOpen(&second, 0, nullptr, 0, 0x1234));
}

}  // namespace
}  // namespace midi_test
