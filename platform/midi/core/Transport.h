// What a backend provides under the driver core (DriverMidiApi): the devices it
// can see, and raw byte streams from and to one of them. The core turns these
// into the handles, headers and callbacks of MidiApi, so every backend behaves
// the same way.
#pragma once

#include <platform/midi/MidiApi.h>
#include <platform/midi/core/CancelToken.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::midi {

// Receives incoming bytes, in arrival order, on a thread of the link.
using ByteSink = std::function<void(const uint8_t* bytes, std::size_t count)>;

class InputLink {
 public:
  virtual ~InputLink() = default;  // stops delivery: no sink call runs after it returns
  virtual bool Alive() const = 0;  // false once the device went away
};

class OutputLink {
 public:
  virtual ~OutputLink() = default;
  virtual bool Alive() const = 0;
  // Asked before a long message is queued; a device may refuse it.
  virtual Result Admit(std::size_t /*count*/) { return kOk; }
  // Writes a short message; returns once it is written.
  virtual Result WriteShort(const uint8_t* bytes, std::size_t count) = 0;
  // Writes a long message; returns once the bytes are drained to the device,
  // or soon after `cancel` is cancelled (then with an error).
  virtual Result WriteLong(const uint8_t* bytes, std::size_t count, const CancelToken& cancel) = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Device names in device order; a device number is an index into these.
  virtual std::vector<std::u16string> InputNames() = 0;
  virtual std::vector<std::u16string> OutputNames() = 0;
  virtual Result OpenInput(uint32_t id, ByteSink sink, std::unique_ptr<InputLink>& link) = 0;
  virtual Result OpenOutput(uint32_t id, std::unique_ptr<OutputLink>& link) = 0;
};

}  // namespace platform::midi
