#include <platform/midi/core/CallbackThread.h>

namespace platform::midi {

CallbackThread::CallbackThread() : thread_([this] { Run(); }) {}

CallbackThread::~CallbackThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

uint64_t CallbackThread::Post(const CallbackEvent& event) {
  uint64_t sequence;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(event);
    sequence = ++posted_;
  }
  wake_.notify_one();
  return sequence;
}

uint64_t CallbackThread::LastPosted() const {
  std::lock_guard lock(mutex_);
  return posted_;
}

void CallbackThread::WaitDelivered(uint64_t sequence) {
  if (IsDeliveryThread()) return;
  std::unique_lock lock(mutex_);
  delivered_.wait(lock, [&] { return done_ >= sequence || stop_; });
}

bool CallbackThread::WaitDelivered(uint64_t sequence, std::chrono::milliseconds timeout) {
  if (IsDeliveryThread()) return false;
  std::unique_lock lock(mutex_);
  return delivered_.wait_for(lock, timeout, [&] { return done_ >= sequence; });
}

bool CallbackThread::IsDeliveryThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void CallbackThread::Discard(InHandle in, OutHandle out) {
  std::lock_guard lock(mutex_);
  for (CallbackEvent& event : queue_) {
    if ((in != nullptr && event.in == in) || (out != nullptr && event.out == out)) event.discarded = true;
  }
}

void CallbackThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    CallbackEvent event = queue_.front();
    queue_.pop_front();
    // With io status on, a short message tells its receiver that more input is
    // already waiting behind it.
    if (!event.discarded) {
      bool more = event.ioStatus && event.message == Message::kInData && !queue_.empty() &&
                  queue_.front().in == event.in && queue_.front().message == Message::kInData &&
                  !queue_.front().discarded;
      lock.unlock();
      Deliver(event, more);
      lock.lock();
    }
    ++done_;
    delivered_.notify_all();
  }
}

void CallbackThread::Deliver(const CallbackEvent& event, bool moreWaiting) {
  if (event.in != nullptr) {
    if (event.inCallback != nullptr) {
      Message message = moreWaiting ? Message::kInMoreData : event.message;
      event.inCallback(event.in, message, event.instance, event.param1, event.param2);
    }
  } else if (event.outCallback != nullptr) {
    event.outCallback(event.out, event.message, event.instance, event.param1, event.param2);
  }
}

}  // namespace platform::midi
