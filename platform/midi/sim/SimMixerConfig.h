// How a simulated mixer behaves: its mode, firmware version and faults. The
// programs take it from the environment variable QL_SIMULATED_MIXER (see
// MidiBackend.h for the syntax); tests build it directly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::midi {

enum class SimMixerMode {
  kNormal,  // answers the identity request
  kUpdate,  // silent; records every byte it receives (the firmware stream)
};

inline constexpr std::size_t kIdentityReplyLength = 37;
inline constexpr char16_t kSimMixerName[] = u"Valtro DJ T4500 Crest";

struct SimMixerConfig {
  std::u16string name = kSimMixerName;  // of both its input and its output port
  bool hasInput = true;
  bool hasOutput = true;
  SimMixerMode mode = SimMixerMode::kNormal;
  std::array<uint8_t, 4> version{1, 1, 0, 7};  // major, minor, build, revision: reply bytes 11 to 14
  uint8_t deviceNumber = 0x10;                 // reply byte 2

  // Faults. Message and byte counts start when the configuration is applied.
  bool noReply = false;              // normal mode, but the identity request goes unanswered
  uint32_t replyDelayMs = 0;         // reply this long after the request (on the mixer's clock)
  std::size_t replyLength = kIdentityReplyLength;  // other lengths pad or cut the reply before its F7
  std::optional<uint32_t> refuseLongMessage;       // index of the long message the device refuses
  std::optional<uint32_t> withholdDone;            // index of the long message that never finishes
  std::optional<uint64_t> vanishAfterBytes;        // the ports vanish once this many bytes arrived
  // Update mode only: after this many firmware bytes the mixer restarts in
  // normal mode, reporting rebootVersion.
  std::optional<uint64_t> rebootAfterBytes;
  std::array<uint8_t, 4> rebootVersion{1, 1, 5, 4};
};

// Empty when the configuration can be used, else what is wrong with it.
std::string ValidateSimMixerConfig(const SimMixerConfig& config);

// Reads a QL_SIMULATED_MIXER value into `config` (starting from its current
// values). On failure returns false, says why in `error` and leaves `config`
// unchanged.
bool ParseSimMixerSetting(std::string_view text, SimMixerConfig& config, std::string& error);

}  // namespace platform::midi
