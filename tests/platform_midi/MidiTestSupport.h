// Helpers for the MIDI service tests: a recorder of device callbacks with
// waits, and an input/output pair opened on a simulated mixer.
#pragma once

#include <platform/midi/MidiApi.h>
#include <platform/midi/sim/SimMidiApi.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace midi_test {

using namespace platform::midi;
using namespace std::chrono_literals;

// Generous bound for things that happen at once; never reached when all is well.
inline constexpr std::chrono::milliseconds kWait = 5s;

struct Event {
  Message message;
  uintptr_t param1 = 0;
  uintptr_t param2 = 0;
  std::vector<uint8_t> bytes;  // long data: the header's bytes at callback time; short: the packed bytes
  uint32_t flags = 0;          // the header's flags at callback time
  std::thread::id thread;
};

class Recorder {
 public:
  static void OnIn(InHandle, Message message, uintptr_t instance, uintptr_t p1, uintptr_t p2) {
    reinterpret_cast<Recorder*>(instance)->Add(message, p1, p2);
  }
  static void OnOut(OutHandle, Message message, uintptr_t instance, uintptr_t p1, uintptr_t p2) {
    reinterpret_cast<Recorder*>(instance)->Add(message, p1, p2);
  }
  uintptr_t Instance() { return reinterpret_cast<uintptr_t>(this); }

  std::vector<Event> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<Event> Events(Message message) const {
    std::vector<Event> selected;
    for (const Event& event : Events()) {
      if (event.message == message) selected.push_back(event);
    }
    return selected;
  }
  bool WaitFor(Message message, std::size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] { return CountLocked(message) >= count; });
  }

 private:
  std::size_t CountLocked(Message message) const {
    std::size_t count = 0;
    for (const Event& event : events_) count += event.message == message ? 1 : 0;
    return count;
  }
  void Add(Message message, uintptr_t p1, uintptr_t p2) {
    Event event{message, p1, p2, {}, 0, std::this_thread::get_id()};
    if (message == Message::kInLongData || message == Message::kInLongError || message == Message::kOutDone) {
      auto* header = reinterpret_cast<MidiHeader*>(p1);
      event.flags = header->flags.load();
      if (message != Message::kOutDone) event.bytes.assign(header->data, header->data + header->bytesRecorded);
    } else {
      for (int i = 0; i < 3; ++i) event.bytes.push_back((p1 >> (8 * i)) & 0xFF);
    }
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
};

// An input buffer as a port keeps it: the header and its own data area.
struct InputBuffer {
  MidiHeader header;
  std::array<uint8_t, 256> data{};
  InputBuffer() {
    header.data = data.data();
    header.bufferLength = static_cast<uint32_t>(data.size());
  }
};

// A long message to send.
struct OutputMessage {
  MidiHeader header;
  std::vector<uint8_t> bytes;
  explicit OutputMessage(std::vector<uint8_t> content) : bytes(std::move(content)) {
    header.data = bytes.data();
    header.bufferLength = static_cast<uint32_t>(bytes.size());
  }
};

// A simulated mixer with its input open and started (three 256-byte buffers
// queued) and its output open.
class MixerPorts : public ::testing::Test {
 protected:
  void Open(const SimMixerConfig& config = {}) {
    api = std::make_shared<SimMidiApi>(config);
    mixer = api->Mixer();
    ASSERT_EQ(kOk, api->InOpen(&in, 0, &Recorder::OnIn, input.Instance(), kOpenIoStatus));
    for (InputBuffer& buffer : buffers) {
      ASSERT_EQ(kOk, api->InPrepareHeader(in, &buffer.header));
      ASSERT_EQ(kOk, api->InAddBuffer(in, &buffer.header));
    }
    ASSERT_EQ(kOk, api->InStart(in));
    ASSERT_EQ(kOk, api->OutOpen(&out, 0, &Recorder::OnOut, output.Instance()));
  }
  void SetUp() override { Open(); }
  void TearDown() override {
    if (in != nullptr) {
      EXPECT_EQ(kOk, api->InReset(in));
      for (InputBuffer& buffer : buffers) EXPECT_EQ(kOk, api->InUnprepareHeader(in, &buffer.header));
      EXPECT_EQ(kOk, api->InClose(in));
    }
    if (out != nullptr) {
      EXPECT_EQ(kOk, api->OutReset(out));
      EXPECT_EQ(kOk, api->OutClose(out));
    }
  }

  // Sends a long message and waits until the device is done with it; returns
  // the header's flags then.
  uint32_t SendLong(const std::vector<uint8_t>& bytes) {
    OutputMessage message(bytes);
    std::size_t done = output.Events(Message::kOutDone).size();
    EXPECT_EQ(kOk, api->OutPrepareHeader(out, &message.header));
    EXPECT_EQ(kOk, api->OutLongMessage(out, &message.header));
    EXPECT_TRUE(output.WaitFor(Message::kOutDone, done + 1));
    EXPECT_EQ(kOk, api->OutUnprepareHeader(out, &message.header));
    return message.header.flags.load();
  }

  // Lets everything the mixer has due reach the callbacks.
  void Settle() {
    ASSERT_TRUE(mixer->WaitUntilQuiet(kWait));
    ASSERT_TRUE(api->WaitForCallbacks(kWait));
  }

  // Declared before the backend, so they outlive it.
  Recorder input;
  Recorder output;
  std::array<InputBuffer, 3> buffers;
  std::shared_ptr<SimMidiApi> api;
  std::shared_ptr<SimMixer> mixer;
  InHandle in = nullptr;
  OutHandle out = nullptr;
};

inline std::vector<uint8_t> SysEx(std::size_t length, uint8_t fill = 0x11) {
  std::vector<uint8_t> bytes(length, fill);
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  return bytes;
}

inline const std::vector<uint8_t> kRequest(std::begin(kIdentityRequest), std::end(kIdentityRequest));

}  // namespace midi_test
