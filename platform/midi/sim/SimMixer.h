// A simulated mixer on MIDI: one input and one output port (named
// "Valtro DJ T4500 Crest" unless configured otherwise). In normal mode it
// answers the identity request F0 7E 7F 06 01 F7 (or addressed to its device
// number) with a 37-byte reply carrying the firmware version in bytes 11 to
// 14; in update mode it stays silent and records every byte it receives.
// Faults (no reply, late reply, wrong length, refused or never-finished long
// messages, vanishing ports) come from its SimMixerConfig.
//
// Its replies go out on a device thread of its own, on a real clock or, after
// UseVirtualTime, on a clock that only AdvanceTime moves, so tests never sleep
// for a late reply. All members are thread-safe.
#pragma once

#include <platform/midi/MidiApi.h>
#include <platform/midi/core/CancelToken.h>
#include <platform/midi/core/Transport.h>
#include <platform/midi/sim/SimMixerConfig.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::midi {

// The identity request the mixer answers (to all devices).
inline constexpr uint8_t kIdentityRequest[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

// The reply a mixer with `config` sends: F0 7E <device> 06 02, maker and model
// bytes, the version in bytes 11 to 14, zero padding and F7, resized to
// config.replyLength (padding added or cut before the closing F7).
std::vector<uint8_t> BuildIdentityReply(const SimMixerConfig& config);

class SimMixer {
 public:
  // Throws std::invalid_argument when the configuration is invalid.
  explicit SimMixer(SimMixerConfig config = {});
  ~SimMixer();
  SimMixer(const SimMixer&) = delete;
  SimMixer& operator=(const SimMixer&) = delete;

  SimMixerConfig Config() const;
  // Throws std::invalid_argument when invalid; restarts the fault counts.
  void SetConfig(const SimMixerConfig& config);
  void SetMode(SimMixerMode mode);
  SimMixerMode Mode() const;

  // The ports vanish: open handles report the device gone, writes fail and the
  // ports drop out of the device lists. PlugIn brings them back as new ports.
  void Unplug();
  void PlugIn();
  bool IsPluggedIn() const;

  void UseVirtualTime();
  void AdvanceTime(std::chrono::milliseconds step);

  // Sends bytes to the host as if the mixer produced them (after the replies
  // already waiting).
  void SendToHost(std::vector<uint8_t> bytes);

  // What arrived: the firmware stream (bytes received in update mode), every
  // message as the host wrote it (one entry per short or long message), and the
  // identity requests seen in normal mode.
  std::vector<uint8_t> RecordedFirmware() const;
  std::vector<std::vector<uint8_t>> ReceivedMessages() const;
  uint32_t IdentityRequests() const;
  // Messages delivered to an open input port.
  uint32_t MessagesSentToHost() const;

  // Deterministic waits for tests; each returns false after `timeout`.
  bool WaitForRecordedBytes(std::size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForReceivedMessages(std::size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForMessagesSentToHost(uint32_t count, std::chrono::milliseconds timeout) const;
  // A long message is being held without ever finishing.
  bool WaitUntilWithholding(std::chrono::milliseconds timeout) const;
  // Everything due on the mixer's clock has been sent.
  bool WaitUntilQuiet(std::chrono::milliseconds timeout) const;
  // Messages waiting to go out, due or not.
  std::size_t PendingToHost() const;

  // ---- Device side, used by the simulated transport's links ----
  // Receives what the device sends while an input port is open.
  class InputTap {
   public:
    explicit InputTap(ByteSink sink);
    void Deliver(const std::vector<uint8_t>& bytes);
    void Close();  // waits for a delivery in progress; none after it

   private:
    std::mutex mutex_;
    ByteSink sink_;
    bool closed_ = false;
  };
  uint64_t Generation() const;  // changes with every PlugIn
  bool IsPresent(uint64_t generation) const;
  Result OpenInput(const std::shared_ptr<InputTap>& tap, uint64_t& generation);
  void CloseInput(const std::shared_ptr<InputTap>& tap);
  Result OpenOutput(uint64_t& generation);
  void CloseOutput(uint64_t generation);
  Result AdmitLong(uint64_t generation);
  Result Receive(const uint8_t* bytes, std::size_t count, bool isLong, const CancelToken* cancel,
                 uint64_t generation);

 private:
  struct Outgoing {
    int64_t due;
    std::vector<uint8_t> bytes;
  };

  int64_t NowLocked() const;
  bool IsPresentLocked(uint64_t generation) const;
  void ApplyConfigLocked(const SimMixerConfig& config);
  void ProcessByteLocked(uint8_t byte);
  void ScheduleLocked(std::vector<uint8_t> bytes, int64_t delay);
  void UnplugLocked();
  bool DueLocked() const;
  void Run();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // any observable change, for the waits
  std::condition_variable wake_;             // work for the device thread
  SimMixerConfig config_;
  bool plugged_ = true;
  uint64_t generation_ = 1;
  std::shared_ptr<InputTap> tap_;  // the open input port, if any
  bool outputOpen_ = false;
  bool virtualTime_ = false;
  int64_t virtualNow_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

  // Fault counts since the configuration was applied.
  uint32_t longOffered_ = 0;   // long messages offered, refused or not
  uint32_t longAccepted_ = 0;  // long messages written
  uint64_t bytesReceived_ = 0;
  uint64_t firmwareBytes_ = 0;
  bool withholding_ = false;

  // Request parser (normal mode).
  std::vector<uint8_t> sysEx_;
  bool inSysEx_ = false;

  std::vector<uint8_t> firmware_;
  std::vector<std::vector<uint8_t>> messages_;
  uint32_t identityRequests_ = 0;
  uint32_t sentToHost_ = 0;
  std::deque<Outgoing> outbox_;
  bool delivering_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace platform::midi
