// The simulated mixers' side of the driver core: lists the ports of the
// plugged-in mixers in the order they were added, and links the core's
// devices to them.
#pragma once

#include <platform/midi/core/Transport.h>
#include <platform/midi/sim/SimMixer.h>

#include <memory>
#include <mutex>
#include <vector>

namespace platform::midi {

class SimTransport : public Transport {
 public:
  void Add(std::shared_ptr<SimMixer> mixer);
  std::vector<std::shared_ptr<SimMixer>> Mixers() const;

  std::vector<std::u16string> InputNames() override;
  std::vector<std::u16string> OutputNames() override;
  Result OpenInput(uint32_t id, ByteSink sink, std::unique_ptr<InputLink>& link) override;
  Result OpenOutput(uint32_t id, std::unique_ptr<OutputLink>& link) override;

 private:
  // Plugged-in mixers with an input (or output) port, in device order.
  std::vector<std::shared_ptr<SimMixer>> Present(bool input) const;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<SimMixer>> mixers_;
};

}  // namespace platform::midi
