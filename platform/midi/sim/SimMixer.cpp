/*
 * Simulates the device end of a MIDI connection. Receive takes a host message, records it and
 * feeds it byte by byte to ProcessByteLocked, which stores firmware or recognises an identity
 * request and queues the reply in outbox_. The device thread in Run takes due messages from there
 * and hands them to the open InputTap. One mutex_ guards the shared state; wake_ signals work for
 * that thread, while changed_ wakes the Wait functions. Opening a port yields a generation number,
 * and writes carrying an outdated one are rejected.
 */
#include <platform/midi/sim/SimMixer.h>

#include <algorithm>
#include <stdexcept>

namespace platform::midi {

namespace {

using std::chrono::milliseconds;

// Polling step while a withheld message waits for a reset: CancelToken has no
// way to wake the mixer's own condition.
constexpr milliseconds kWithholdPoll{2};

bool IsIdentityRequest(const std::vector<uint8_t>& message, uint8_t deviceNumber) {
  return message.size() == 6 && message[0] == 0xF0 && message[1] == 0x7E &&
         (message[2] == 0x7F || message[2] == deviceNumber) && message[3] == 0x06 && message[4] == 0x01 &&
         message[5] == 0xF7;
}

}  // namespace

std::vector<uint8_t> BuildIdentityReply(const SimMixerConfig& config) {
  std::vector<uint8_t> reply(kIdentityReplyLength, 0x00);
  reply[0] = 0xF0;
  reply[1] = 0x7E;
  reply[2] = config.deviceNumber;
  reply[3] = 0x06;
  reply[4] = 0x02;
  reply[5] = 0x00;  // maker, three-byte form
  reply[6] = 0x21;
  reply[7] = 0x5A;
  reply[8] = 0x27;  // family
  reply[9] = 0x00;
  reply[10] = 0x01;  // model
  std::copy(config.version.begin(), config.version.end(), reply.begin() + 11);
  reply.back() = 0xF7;
  // With length 40, three zeros go in before F7. With length 10, the reply is cut to 9 bytes and
  // closed with F7, losing the version. Validation guarantees at least 2, so length - 1 cannot
  // wrap and F0 survives.
  std::size_t length = config.replyLength;
  if (length > reply.size()) {
    reply.insert(reply.end() - 1, length - reply.size(), 0x00);
  } else if (length < reply.size()) {
    reply.resize(length - 1);
    reply.push_back(0xF7);
  }
  return reply;
}

// ---- InputTap -------------------------------------------------------------

SimMixer::InputTap::InputTap(ByteSink sink) : sink_(std::move(sink)) {}

void SimMixer::InputTap::Deliver(const std::vector<uint8_t>& bytes) {
  // The lock is held during the sink call, which is what makes Close wait for it. The sink must
  // therefore not close its own tap.
  std::lock_guard lock(mutex_);
  if (!closed_ && sink_) sink_(bytes.data(), bytes.size());
}

void SimMixer::InputTap::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

// ---- SimMixer -------------------------------------------------------------

SimMixer::SimMixer(SimMixerConfig config) {
  std::string invalid = ValidateSimMixerConfig(config);
  if (!invalid.empty()) throw std::invalid_argument("SimMixer: " + invalid);
  // No lock is needed here: the device thread does not exist yet.
  ApplyConfigLocked(config);
  thread_ = std::thread([this] { Run(); });
}

SimMixer::~SimMixer() {
  {
    // Setting stop_ under the mutex keeps Run from missing it between its check and its wait.
    // Messages still queued are dropped.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

SimMixerConfig SimMixer::Config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

void SimMixer::SetConfig(const SimMixerConfig& config) {
  std::string invalid = ValidateSimMixerConfig(config);
  if (!invalid.empty()) throw std::invalid_argument("SimMixer: " + invalid);
  std::lock_guard lock(mutex_);
  ApplyConfigLocked(config);
  changed_.notify_all();
}

// Restarts the fault counters and drops a half-read request, but keeps the recorded firmware,
// messages and totals, so observers see counts over the mixer's whole life.
void SimMixer::ApplyConfigLocked(const SimMixerConfig& config) {
  config_ = config;
  longOffered_ = 0;
  longAccepted_ = 0;
  bytesReceived_ = 0;
  firmwareBytes_ = 0;
  inSysEx_ = false;
}

void SimMixer::SetMode(SimMixerMode mode) {
  std::lock_guard lock(mutex_);
  config_.mode = mode;
  inSysEx_ = false;
  changed_.notify_all();
}

SimMixerMode SimMixer::Mode() const {
  std::lock_guard lock(mutex_);
  return config_.mode;
}

void SimMixer::Unplug() {
  std::lock_guard lock(mutex_);
  UnplugLocked();
}

void SimMixer::UnplugLocked() {
  plugged_ = false;
  tap_.reset();
  outputOpen_ = false;
  changed_.notify_all();
}

void SimMixer::PlugIn() {
  std::lock_guard lock(mutex_);
  if (plugged_) return;
  plugged_ = true;
  ++generation_;  // handles opened before the unplug stay dead
  changed_.notify_all();
}

bool SimMixer::IsPluggedIn() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

void SimMixer::UseVirtualTime() {
  std::lock_guard lock(mutex_);
  if (virtualTime_) return;
  // Freezes the clock at the current real time, so due times already queued stay comparable. It
  // must run before the flag is set, since NowLocked would otherwise return the old virtualNow_.
  virtualNow_ = NowLocked();
  virtualTime_ = true;
}

void SimMixer::AdvanceTime(milliseconds step) {
  {
    std::lock_guard lock(mutex_);
    if (virtualTime_) virtualNow_ += step.count();
  }
  wake_.notify_all();
}

int64_t SimMixer::NowLocked() const {
  if (virtualTime_) return virtualNow_;
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

void SimMixer::SendToHost(std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  ScheduleLocked(std::move(bytes), 0);
}

void SimMixer::ScheduleLocked(std::vector<uint8_t> bytes, int64_t delay) {
  int64_t due = NowLocked() + delay;
  // Keeps outbox_ sorted by due time, with equal times in order of arrival. With 10, 10 and 20
  // queued, a new 10 lands just before the 20.
  auto at = std::upper_bound(outbox_.begin(), outbox_.end(), due,
                             [](int64_t value, const Outgoing& item) { return value < item.due; });
  outbox_.insert(at, Outgoing{due, std::move(bytes)});
  wake_.notify_all();
}

bool SimMixer::DueLocked() const { return !outbox_.empty() && outbox_.front().due <= NowLocked(); }

// Each wake-up goes back to the top, because the cause may be a stop, an earlier message, moved
// time or nothing at all.
void SimMixer::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop_) return;
    if (outbox_.empty()) {
      wake_.wait(lock);
      continue;
    }
    if (!DueLocked()) {
      // Virtual time has no real deadline to sleep towards, so only a notification, such as the
      // one from AdvanceTime, can end this wait.
      if (virtualTime_) {
        wake_.wait(lock);
      } else {
        wake_.wait_until(lock, start_ + milliseconds(outbox_.front().due));
      }
      continue;
    }
    Outgoing item = std::move(outbox_.front());
    outbox_.pop_front();
    // The tap is copied under the lock, so it stays alive even if the port closes during delivery.
    // With no open input the message is discarded and not counted.
    std::shared_ptr<InputTap> tap = plugged_ ? tap_ : nullptr;
    // Marks a message that has left outbox_ but has not reached the sink yet; without it
    // WaitUntilQuiet could return too early.
    delivering_ = true;
    // The sink runs without the mixer's mutex, so it may call back into the mixer without
    // deadlock.
    lock.unlock();
    if (tap) tap->Deliver(item.bytes);
    lock.lock();
    delivering_ = false;
    if (tap) ++sentToHost_;
    changed_.notify_all();
  }
}

// ---- observation ----------------------------------------------------------

std::vector<uint8_t> SimMixer::RecordedFirmware() const {
  std::lock_guard lock(mutex_);
  return firmware_;
}

std::vector<std::vector<uint8_t>> SimMixer::ReceivedMessages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

uint32_t SimMixer::IdentityRequests() const {
  std::lock_guard lock(mutex_);
  return identityRequests_;
}

uint32_t SimMixer::MessagesSentToHost() const {
  std::lock_guard lock(mutex_);
  return sentToHost_;
}

std::size_t SimMixer::PendingToHost() const {
  std::lock_guard lock(mutex_);
  return outbox_.size();
}

bool SimMixer::WaitForRecordedBytes(std::size_t count, milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return firmware_.size() >= count; });
}

bool SimMixer::WaitForReceivedMessages(std::size_t count, milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

bool SimMixer::WaitForMessagesSentToHost(uint32_t count, milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return sentToHost_ >= count; });
}

bool SimMixer::WaitUntilWithholding(milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return withholding_; });
}

bool SimMixer::WaitUntilQuiet(milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Messages due later do not count: a reply due at 500 leaves the mixer quiet while its clock
  // stands at 100.
  return changed_.wait_for(lock, timeout, [&] { return !delivering_ && !DueLocked(); });
}

// ---- device side ----------------------------------------------------------

uint64_t SimMixer::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

bool SimMixer::IsPresentLocked(uint64_t generation) const { return plugged_ && generation == generation_; }

bool SimMixer::IsPresent(uint64_t generation) const {
  std::lock_guard lock(mutex_);
  return IsPresentLocked(generation);
}

Result SimMixer::OpenInput(const std::shared_ptr<InputTap>& tap, uint64_t& generation) {
  std::lock_guard lock(mutex_);
  if (!plugged_ || !config_.hasInput) return kErrNoDriver;
  if (tap_) return kErrAllocated;  // one client at a time, as a USB MIDI driver allows
  tap_ = tap;
  generation = generation_;
  return kOk;
}

void SimMixer::CloseInput(const std::shared_ptr<InputTap>& tap) {
  {
    std::lock_guard lock(mutex_);
    // After an unplug and a new open, tap_ may belong to another client, which a late close must
    // not disconnect.
    if (tap_ == tap) tap_.reset();
  }
  // Done after releasing mutex_, since Close may wait for a sink that itself needs the mixer's
  // mutex.
  tap->Close();
}

Result SimMixer::OpenOutput(uint64_t& generation) {
  std::lock_guard lock(mutex_);
  if (!plugged_ || !config_.hasOutput) return kErrNoDriver;
  if (outputOpen_) return kErrAllocated;
  outputOpen_ = true;
  generation = generation_;
  return kOk;
}

void SimMixer::CloseOutput(uint64_t generation) {
  std::lock_guard lock(mutex_);
  // A handle from before a replug must not free the port its successor holds.
  if (IsPresentLocked(generation)) outputOpen_ = false;
}

Result SimMixer::AdmitLong(uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (!IsPresentLocked(generation)) return kErrNoDriver;
  // Refused messages use up an index here but not in longAccepted_. If message 1 is refused and
  // the next one is written, that one has offered index 2 but accepted index 1.
  uint32_t index = longOffered_++;
  if (config_.refuseLongMessage && index == *config_.refuseLongMessage) return kErrGeneral;
  return kOk;
}

Result SimMixer::Receive(const uint8_t* bytes, std::size_t count, bool isLong, const CancelToken* cancel,
                         uint64_t generation) {
  std::unique_lock lock(mutex_);
  if (!IsPresentLocked(generation)) return kErrNoDriver;

  std::size_t take = count;
  bool vanish = false;
  if (config_.vanishAfterBytes) {
    // With a limit of 10 and 8 bytes received, 2 are left: a 6-byte message is cut to 2 and fails,
    // while a 2-byte message succeeds and the ports vanish right after it. The comparison avoids
    // unsigned wrap-around once the limit is passed.
    uint64_t left = *config_.vanishAfterBytes > bytesReceived_ ? *config_.vanishAfterBytes - bytesReceived_ : 0;
    if (count >= left) {
      take = static_cast<std::size_t>(left);
      vanish = true;
    }
  }
  messages_.emplace_back(bytes, bytes + take);
  bytesReceived_ += take;
  // The mode is checked for each byte, so a reboot in the middle of a message sends the remaining
  // bytes to the request parser.
  for (std::size_t i = 0; i < take; ++i) ProcessByteLocked(bytes[i]);
  changed_.notify_all();
  if (vanish) {
    UnplugLocked();
    return take == count ? kOk : kErrNoDriver;
  }

  if (isLong) {
    uint32_t index = longAccepted_++;
    // Without a cancel token nothing could reset the wait, so the message completes normally,
    // though it still uses up its index.
    if (cancel != nullptr && config_.withholdDone && index == *config_.withholdDone) {
      // The device keeps the message and never says it is done; only a reset
      // (the cancel) or the device vanishing ends the wait.
      withholding_ = true;
      changed_.notify_all();
      while (!cancel->IsCancelled() && IsPresentLocked(generation)) changed_.wait_for(lock, kWithholdPoll);
      withholding_ = false;
      changed_.notify_all();
      return kErrGeneral;
    }
  }
  return kOk;
}

void SimMixer::ProcessByteLocked(uint8_t byte) {
  if (config_.mode == SimMixerMode::kUpdate) {
    firmware_.push_back(byte);
    ++firmwareBytes_;
    if (config_.rebootAfterBytes && firmwareBytes_ >= *config_.rebootAfterBytes) {
      config_.mode = SimMixerMode::kNormal;
      config_.version = config_.rebootVersion;
      config_.rebootAfterBytes.reset();
      // The parser starts idle after the reboot and ignores the rest of the stream until an F0
      // arrives.
      inSysEx_ = false;
    }
    return;
  }
  if (byte >= 0xF8) return;  // real-time bytes never interrupt a message
  if (byte == 0xF0) {
    sysEx_.assign(1, byte);
    inSysEx_ = true;
    return;
  }
  if (!inSysEx_) return;
  if (byte == 0xF7) {
    sysEx_.push_back(byte);
    inSysEx_ = false;
    if (IsIdentityRequest(sysEx_, config_.deviceNumber)) {
      ++identityRequests_;
      // The reply is built now, so later configuration changes do not alter it. Called from
      // Receive, this already runs under mutex_.
      if (!config_.noReply) ScheduleLocked(BuildIdentityReply(config_), config_.replyDelayMs);
    }
    return;
  }
  // Caps the buffer at six bytes before the closing F7; an overlong message is then ignored up to
  // the next F0.
  if (byte >= 0x80 || sysEx_.size() >= sizeof(kIdentityRequest)) {
    inSysEx_ = false;  // broken off, or too long to be the request
    return;
  }
  sysEx_.push_back(byte);
}

}  // namespace platform::midi
