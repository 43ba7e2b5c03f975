#include <platform/midi/core/CancelToken.h>

namespace platform::midi {

void CancelToken::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

bool CancelToken::IsCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

bool CancelToken::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return cancelled_; });
}

void CancelToken::Wait() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return cancelled_; });
}

}  // namespace platform::midi
