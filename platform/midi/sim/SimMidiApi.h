// The MIDI service over simulated mixers: the same driver core as the ALSA
// backend, with the devices of SimTransport.
#pragma once

#include <platform/midi/core/DriverMidiApi.h>
#include <platform/midi/sim/SimMixer.h>
#include <platform/midi/sim/SimTransport.h>

#include <memory>
#include <vector>

namespace platform::midi {

class SimMidiApi : public DriverMidiApi {
 public:
  SimMidiApi();
  // One mixer with `config`, already plugged in.
  explicit SimMidiApi(const SimMixerConfig& config);

  // Adds a device behind those already there (device numbers follow this order).
  std::shared_ptr<SimMixer> AddMixer(const SimMixerConfig& config = {});
  std::vector<std::shared_ptr<SimMixer>> Mixers() const;
  // The first mixer added; null when there is none.
  std::shared_ptr<SimMixer> Mixer() const;

 private:
  explicit SimMidiApi(std::shared_ptr<SimTransport> transport);
  std::shared_ptr<SimTransport> transport_;
};

}  // namespace platform::midi
