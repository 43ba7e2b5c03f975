// ALSA rawmidi under the driver core: every rawmidi subdevice of every card is
// one MIDI device, numbered in (card, device, subdevice) order and named by
// its subdevice name (or its device name when that is empty). Input is read
// non-blocking by a reader thread; output is written non-blocking and counts
// as done once the kernel's buffer has drained to the device.
//
// Without sound hardware (no /dev/snd) there are simply no devices.
#pragma once

#include <platform/midi/core/Transport.h>

namespace platform::midi {

class AlsaTransport : public Transport {
 public:
  AlsaTransport();

  std::vector<std::u16string> InputNames() override;
  std::vector<std::u16string> OutputNames() override;
  Result OpenInput(uint32_t id, ByteSink sink, std::unique_ptr<InputLink>& link) override;
  Result OpenOutput(uint32_t id, std::unique_ptr<OutputLink>& link) override;
};

// UTF-8 (as ALSA names devices) to UTF-16; bad sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace platform::midi
