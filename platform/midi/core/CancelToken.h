// Lets a reset cut a long message short while another thread is writing it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform::midi {

class CancelToken {
 public:
  void Cancel();
  bool IsCancelled() const;
  // Waits up to `timeout` for a cancel; true when cancelled.
  bool WaitFor(std::chrono::milliseconds timeout) const;
  // Waits until cancelled.
  void Wait() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool cancelled_ = false;
};

}  // namespace platform::midi
