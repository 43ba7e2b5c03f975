// Helpers for the MIDI port layer tests: a backend that wraps the simulated
// mixers to log calls, see the driver's callback thread and inject callbacks;
// a client that records what the manager distributes; and a fixture with a
// manager on that backend.
#pragma once

#include "Engine/MidiCaptureNotificationData.h"
#include "Engine/MidiComm.h"

#include <ql/ArrayBuffer.h>
#include <ql/NotificationClient.h>
#include <ql/NotificationIds.h>

#include <platform/midi/MidiBackend.h>
#include <platform/midi/sim/SimMidiApi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace midicomm_test {

using namespace platform::midi;
using namespace std::chrono_literals;

// Generous bound for what happens at once when all is well.
inline constexpr std::chrono::milliseconds kWait = 5s;
inline constexpr uint32_t kWaitMs = 5000;

// Forwards to a simulated backend, logging every call by name. Device
// callbacks pass through a trampoline that notes the thread they run on.
class ProxyMidiApi : public MidiApi {
 public:
  explicit ProxyMidiApi(std::shared_ptr<SimMidiApi> inner, std::function<void()> onDestroyed = {});
  ~ProxyMidiApi() override;

  SimMidiApi& Inner() { return *inner_; }
  std::vector<std::string> Calls() const;
  void ClearCalls();
  // How often a call was made.
  std::size_t Count(const std::string& call) const;
  // Threads the device callbacks ran on, and how many of each message came.
  std::set<std::thread::id> CallbackThreads() const;
  std::size_t CallbackCount(Message message) const;
  // The next call of that name fails with `result` without reaching the
  // backend ("InOpen", "InPrepareHeader", "InAddBuffer", "InStart", "OutOpen",
  // "OutShortMessage", "OutPrepareHeader", "OutLongMessage").
  void FailNext(const std::string& call, Result result);
  // Delivers an input callback for the input device opened last, from a
  // thread of its own (never the caller's), and waits for it to return.
  void InjectInput(Message message, uintptr_t param1, uintptr_t param2 = 0);

  uint32_t InDeviceCount() override;
  Result InDeviceName(uint32_t id, std::u16string& name) override;
  Result InDeviceNameByHandle(InHandle handle, std::u16string& name) override;
  Result InOpen(InHandle* handle, uint32_t id, InCallback callback, uintptr_t instance, uint32_t flags) override;
  Result InPrepareHeader(InHandle handle, MidiHeader* header) override;
  Result InUnprepareHeader(InHandle handle, MidiHeader* header) override;
  Result InAddBuffer(InHandle handle, MidiHeader* header) override;
  Result InStart(InHandle handle) override;
  Result InStop(InHandle handle) override;
  Result InReset(InHandle handle) override;
  Result InClose(InHandle handle) override;
  uint32_t OutDeviceCount() override;
  Result OutDeviceName(uint32_t id, std::u16string& name) override;
  Result OutDeviceNameByHandle(OutHandle handle, std::u16string& name) override;
  Result OutOpen(OutHandle* handle, uint32_t id, OutCallback callback, uintptr_t instance) override;
  Result OutShortMessage(OutHandle handle, uint32_t packed) override;
  Result OutPrepareHeader(OutHandle handle, MidiHeader* header) override;
  Result OutLongMessage(OutHandle handle, MidiHeader* header) override;
  Result OutUnprepareHeader(OutHandle handle, MidiHeader* header) override;
  Result OutReset(OutHandle handle) override;
  Result OutClose(OutHandle handle) override;

 private:
  struct Route {
    ProxyMidiApi* proxy = nullptr;
    InCallback in = nullptr;
    OutCallback out = nullptr;
    uintptr_t instance = 0;
  };
  static void InTrampoline(InHandle handle, Message message, uintptr_t route, uintptr_t p1, uintptr_t p2);
  static void OutTrampoline(OutHandle handle, Message message, uintptr_t route, uintptr_t p1, uintptr_t p2);
  // Logs the call; a failure planned for it is returned.
  std::optional<Result> Enter(const char* call);
  Result Leave(const char* call, Result result);
  // Logs the call and fails it when asked, else passes it on to the backend.
  template <class F>
  Result Forward(const char* call, F&& passOn) {
    if (auto failure = Enter(call)) return *failure;
    return Leave(call, passOn());
  }
  void Log(const char* call) { Enter(call); }
  void NoteCallback(Message message);

  // Declared first, so it runs after the wrapped backend is gone.
  struct Notifier {
    std::function<void()> notify;
    ~Notifier() {
      if (notify) notify();
    }
  } notifier_;
  std::shared_ptr<SimMidiApi> inner_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::set<std::thread::id> callbackThreads_;
  std::map<Message, std::size_t> callbackCounts_;
  std::map<std::string, Result> failures_;
  std::map<InHandle, std::unique_ptr<Route>> inRoutes_;
  std::map<OutHandle, std::unique_ptr<Route>> outRoutes_;
  InHandle lastIn_ = nullptr;
};

// One distributed notification as a client saw it.
struct Captured {
  std::vector<uint8_t> bytes;
  std::u16string deviceName;
  int32_t timestamp = 0;
  std::thread::id thread;
  const void* sender = nullptr;
};

class CaptureClient : public QL::LNotificationClient {
 public:
  // Runs inside Receive, on the pool thread, after the message is recorded.
  std::function<void(CaptureClient&, const QL::RCPtr<QL::LNotificationDistributor>&)> onReceive;

  void Receive(const QL::RCPtr<QL::LNotificationDistributor>& sender,
               const QL::RCPtr<QL::LNotification>& notification) override;
  std::vector<Captured> Messages() const;
  bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = kWait) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Captured> messages_;
};

QL::ArrayBuffer<signed char> Bytes(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> SysEx(std::size_t length, uint8_t fill = 0x11);
inline const std::vector<uint8_t> kRequest(std::begin(kIdentityRequest), std::end(kIdentityRequest));
inline const QL::WString kMixerName(u"Valtro DJ T4500 Crest");

// A manager on simulated mixers (one standard mixer unless SetUp is given
// others), installed as the process's backend for the test, and a client
// registered for its captured data.
class MidiCommTest : public ::testing::Test {
 protected:
  void SetUp() override { Install({SimMixerConfig{}}); }
  void TearDown() override;
  // Replaces the backend and the manager (releasing the earlier ones).
  void Install(const std::vector<SimMixerConfig>& mixers);
  // Lets the client leave the manager once every delivery is done, and lets
  // go of both.
  void ReleaseManager();

  // The first mixer.
  SimMixer& Mixer() { return *mixers[0]; }
  // Lets everything the mixers have due reach the driver's callbacks.
  void Settle();

  std::shared_ptr<SimMidiApi> sim;
  std::shared_ptr<ProxyMidiApi> proxy;
  std::vector<std::shared_ptr<SimMixer>> mixers;
  std::optional<ScopedMidiApi> installed;
  QL::RCPtr<QL::LMidiComm> comm;
  QL::RCPtr<CaptureClient> client;
};

}  // namespace midicomm_test
