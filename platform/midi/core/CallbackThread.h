// The driver's delivery thread: runs device callbacks one at a time, in the
// order they were posted, never on the thread that posted them.
#pragma once

#include <platform/midi/MidiApi.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::midi {

struct CallbackEvent {
  InHandle in = nullptr;  // exactly one of in and out is set
  OutHandle out = nullptr;
  InCallback inCallback = nullptr;
  OutCallback outCallback = nullptr;
  uintptr_t instance = 0;
  Message message = Message::kInData;
  uintptr_t param1 = 0;
  uintptr_t param2 = 0;
  bool ioStatus = false;  // kInData may become kInMoreData
  bool discarded = false;  // its handle closed before it could be delivered
};

class CallbackThread {
 public:
  CallbackThread();
  ~CallbackThread();  // events still queued are dropped
  CallbackThread(const CallbackThread&) = delete;
  CallbackThread& operator=(const CallbackThread&) = delete;

  // Queues an event; returns its sequence number.
  uint64_t Post(const CallbackEvent& event);
  // Sequence number of the last event posted so far.
  uint64_t LastPosted() const;
  // Waits until every event up to `sequence` has been delivered. Returns at
  // once on the delivery thread itself, which cannot wait for itself.
  void WaitDelivered(uint64_t sequence);
  // As above with a time-out; true when delivered.
  bool WaitDelivered(uint64_t sequence, std::chrono::milliseconds timeout);
  bool IsDeliveryThread() const;
  // Events still queued for a handle that is closing are skipped.
  void Discard(InHandle in, OutHandle out);

 private:
  void Run();
  static void Deliver(const CallbackEvent& event, bool moreWaiting);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable delivered_;
  std::deque<CallbackEvent> queue_;
  uint64_t posted_ = 0;
  uint64_t done_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace platform::midi
