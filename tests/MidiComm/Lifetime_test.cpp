// How long the manager and its ports live, on which thread the manager ends,
// and ports opened and released on several threads at once.
#include "MidiCommTestSupport.h"

#include <atomic>

namespace midicomm_test {
namespace {

// Notes when and where a backend wrapped in a ProxyMidiApi is destroyed: the
// manager lets go of its backend last of all.
struct DestructionWatch {
  std::mutex mutex;
  std::condition_variable changed;
  bool destroyed = false;
  std::thread::id thread;

  // The function keeps a bare pointer to this watch, so the watch must outlive the backend it is
  // given to. The tests declare it ahead of the manager for that reason.
  std::function<void()> Notifier() {
    return [this] {
      std::lock_guard lock(mutex);
      destroyed = true;
      thread = std::this_thread::get_id();
      // Notified with the mutex still held: a waiter cannot return from Wait, and let the watch go
      // out of scope, before this call is done with the condition variable.
      changed.notify_all();
    };
  }
  bool Wait() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kWait, [this] { return destroyed; });
  }
};

TEST(ManagerLifetime, ReleasedLastByAPoolJobItEndsOnThePoolThreadWithoutWaitingForIt) {
  auto sim = std::make_shared<SimMidiApi>(SimMixerConfig{});
  DestructionWatch watch;
  QL::RCPtr<QL::LMidiComm> comm = QL::LMidiComm::Create(std::make_shared<ProxyMidiApi>(sim, watch.Notifier()));

  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool go = false;
  QL::RCPtr<CaptureClient> client(new CaptureClient);
  client->onReceive = [&](CaptureClient& self, const QL::RCPtr<QL::LNotificationDistributor>& sender) {
    // Leaves the manager on the delivering thread, then holds the delivery
    // until the test has let go of everything else.
    self.RemoveNotificationRegistration(sender, QL::NID_MIDI_DATA_CAPTURED);
    std::unique_lock lock(mutex);
    inside = true;
    changed.notify_all();
    // The wait is bounded, so a test that fails early and never sets go holds the pool thread for
    // at most kWait.
    changed.wait_for(lock, kWait, [&] { return go; });
  };
  ASSERT_NE(nullptr, client->RegisterForNotification(comm, QL::NID_MIDI_DATA_CAPTURED));
  QL::RCPtr<QL::LMidiCapturePort> capture;
  ASSERT_EQ(S_OK, comm->OpenCapturePort(kMixerName, capture));
  sim->Mixer()->SendToHost({0x90, 0x3C, 0x7F});
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kWait, [&] { return inside; }));
  }
  // The port has to go as well as comm, since an open port keeps its manager alive.
  capture = nullptr;
  comm = nullptr;  // the running job now holds the only reference
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  changed.notify_all();

  ASSERT_TRUE(watch.Wait());
  ASSERT_EQ(1u, client->Messages().size());
  // Receive noted the delivering thread, so equal ids show that the manager ended inside the very
  // job that delivered to it.
  EXPECT_EQ(client->Messages()[0].thread, watch.thread);
}

TEST(ManagerLifetime, APortKeepsItsManager) {
  auto sim = std::make_shared<SimMidiApi>(SimMixerConfig{});
  DestructionWatch watch;
  QL::RCPtr<QL::LMidiComm> comm = QL::LMidiComm::Create(std::make_shared<ProxyMidiApi>(sim, watch.Notifier()));
  QL::RCPtr<QL::LMidiRenderPort> render;
  ASSERT_EQ(S_OK, comm->OpenRenderPort(kMixerName, render));
  QL::LMidiComm* raw = comm.Get();
  comm = nullptr;
  // The raw pointer is still good here only because render holds the manager. Once render is
  // released below, raw must not be used.
  EXPECT_EQ(6, raw->Send(render, Bytes(kRequest)));
  EXPECT_FALSE(watch.destroyed);
  render = nullptr;
  ASSERT_TRUE(watch.Wait());
  // No pool job is involved this time: letting go of the port ends the manager right here, on the
  // test's thread.
  EXPECT_EQ(std::this_thread::get_id(), watch.thread);
  EXPECT_EQ(1u, sim->Mixer()->ReceivedMessages().size());
}

TEST_F(MidiCommTest, PortsOpenedAndReleasedOnSeveralThreadsStayUsable) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 15;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        QL::RCPtr<QL::LMidiCapturePort> capture;
        QL::RCPtr<QL::LMidiRenderPort> render;
        // Failures are counted and checked after the join, because a fatal assertion in a worker
        // would leave only the lambda, not the test.
        if (comm->OpenCapturePort(u"crest", capture) != S_OK || !capture->IsOpen()) ++failures;
        if (comm->OpenRenderPort(u"crest", render) != S_OK || comm->Send(render, Bytes(kRequest)) != 6) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0u, comm->GetCapturePortCount());
  EXPECT_EQ(0u, comm->GetRenderPortCount());
  // Both devices were closed with their last holder.
  InHandle in = nullptr;
  OutHandle out = nullptr;
  // Asks the simulated backend directly, past the proxy and the manager, so the answer does not
  // rest on the manager's own port counts.
  ASSERT_EQ(kOk, sim->InOpen(&in, 0, nullptr, 0, 0));
  ASSERT_EQ(kOk, sim->OutOpen(&out, 0, nullptr, 0));
  EXPECT_EQ(kOk, sim->InClose(in));
  EXPECT_EQ(kOk, sim->OutClose(out));
  // One request per round and thread: 4 * 15 = 60.
  EXPECT_EQ(static_cast<uint32_t>(kThreads * kRounds), Mixer().IdentityRequests());
}

TEST_F(MidiCommTest, HoldersLettingGoTogetherCloseThePortOnce) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    QL::RCPtr<QL::LMidiRenderPort> port;
    ASSERT_EQ(S_OK, comm->OpenRenderPort(kMixerName, port));
    std::vector<QL::RCPtr<QL::LMidiRenderPort>> copies(kThreads, port);
    // From here the four copies are the only holders, so whichever thread lets go last closes the
    // port.
    port = nullptr;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ++ready;
        // Spins until all four threads have started, so that the releases overlap as closely as
        // possible. Threads that simply ran one after another would hardly ever meet in the
        // release.
        while (ready.load() < kThreads) {
        }
        // Each thread touches only its own element, so the vector needs no lock. The index is
        // captured by value because the loop goes on changing t.
        copies[t] = nullptr;
      });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(0u, comm->GetRenderPortCount()) << "round " << round;
  }
}

}  // namespace
}  // namespace midicomm_test
