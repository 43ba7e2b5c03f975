/*
 * Turns a comma-separated setting into a mixer configuration and checks configurations for usable
 * ranges. ParseSimMixerSetting splits the text into items, parses them into a copy and runs
 * ValidateSimMixerConfig on the result before handing it over. Direct users of a configuration go
 * through the same validation.
 */
#include <platform/midi/sim/SimMixerConfig.h>

#include <charconv>

namespace platform::midi {

namespace {

// Bounds the memory one reply can take.
constexpr std::size_t kMaxReplyLength = 65536;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The whole text must be a number that fits T: "12x", an empty value and, for unsigned types, "-1"
// all fail.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseVersion(std::string_view text, std::array<uint8_t, 4>& version) {
  std::array<uint8_t, 4> parsed{};
  for (std::size_t i = 0; i < 4; ++i) {
    std::size_t dot = text.find('.');
    // The first three parts need a dot after them and the fourth must have none, so both "1.2.3"
    // and "1.2.3.4.5" fail.
    if ((i < 3) != (dot != std::string_view::npos)) return false;
    unsigned part = 0;
    if (!ParseNumber(text.substr(0, dot), part) || part > 0x7F) return false;
    parsed[i] = static_cast<uint8_t>(part);
    text = i < 3 ? text.substr(dot + 1) : std::string_view();
  }
  version = parsed;
  return true;
}

bool ValidVersion(const std::array<uint8_t, 4>& version) {
  for (uint8_t part : version) {
    if (part > 0x7F) return false;  // reply bytes are MIDI data bytes
  }
  return true;
}

}  // namespace

std::string ValidateSimMixerConfig(const SimMixerConfig& config) {
  if (config.name.empty()) return "the mixer needs a port name";
  if (!ValidVersion(config.version) || !ValidVersion(config.rebootVersion)) {
    return "version numbers must lie between 0 and 127";
  }
  if (config.deviceNumber > 0x7F) return "the device number must lie between 0 and 127";
  // Two bytes are the least that can hold F0 and F7, and BuildIdentityReply relies on this
  // minimum.
  if (config.replyLength < 2 || config.replyLength > kMaxReplyLength) {
    return "the reply length must lie between 2 and 65536";
  }
  return {};
}

bool ParseSimMixerSetting(std::string_view text, SimMixerConfig& config, std::string& error) {
  // Working on a copy keeps the caller's configuration intact when a later item fails.
  SimMixerConfig parsed = config;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string_view item = Trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // Empty items are skipped, so "update,,no-reply," is accepted. When a key is repeated, its
    // last value wins.
    if (item.empty()) continue;

    std::size_t equals = item.find('=');
    std::string_view key = Trim(item.substr(0, equals));
    std::string_view value = equals == std::string_view::npos ? std::string_view() : Trim(item.substr(equals + 1));
    // Tells "normal" from "normal=": the second has a value, though an empty one, and is rejected
    // as unknown.
    bool hasValue = equals != std::string_view::npos;
    bool ok = true;
    if (key == "normal" && !hasValue) {
      parsed.mode = SimMixerMode::kNormal;
    } else if (key == "update" && !hasValue) {
      parsed.mode = SimMixerMode::kUpdate;
    } else if (key == "no-reply" && !hasValue) {
      parsed.noReply = true;
    } else if (key == "version" && hasValue) {
      ok = ParseVersion(value, parsed.version);
    } else if (key == "reboot-version" && hasValue) {
      ok = ParseVersion(value, parsed.rebootVersion);
    } else if (key == "reply-delay" && hasValue) {
      ok = ParseNumber(value, parsed.replyDelayMs);
    } else if (key == "reply-length" && hasValue) {
      ok = ParseNumber(value, parsed.replyLength);
    } else if (key == "refuse-long" && hasValue) {
      // emplace() first creates a zero for ParseNumber to fill. If parsing fails, that zero stays
      // in the discarded copy.
      ok = ParseNumber(value, parsed.refuseLongMessage.emplace());
    } else if (key == "no-done" && hasValue) {
      ok = ParseNumber(value, parsed.withholdDone.emplace());
    } else if (key == "vanish-after" && hasValue) {
      ok = ParseNumber(value, parsed.vanishAfterBytes.emplace());
    } else if (key == "reboot-after" && hasValue) {
      ok = ParseNumber(value, parsed.rebootAfterBytes.emplace());
    } else {
      error = "unknown item '" + std::string(item) +
              "' (expected normal, update, version=A.B.C.D, no-reply, reply-delay=MS, reply-length=N, "
              "refuse-long=N, no-done=N, vanish-after=BYTES, reboot-after=BYTES, reboot-version=A.B.C.D)";
      return false;
    }
    if (!ok) {
      error = "bad value in '" + std::string(item) + "'";
      return false;
    }
  }
  // Catches values that parse but are out of range, such as reply-length=1.
  std::string invalid = ValidateSimMixerConfig(parsed);
  if (!invalid.empty()) {
    error = invalid;
    return false;
  }
  config = parsed;
  return true;
}

}  // namespace platform::midi
