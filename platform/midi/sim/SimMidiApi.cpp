/*
 * Builds a MIDI service whose devices are simulated mixers: every constructor ends in the private
 * one, and mixers added later go straight into the shared transport.
 */
#include <platform/midi/sim/SimMidiApi.h>

namespace platform::midi {

SimMidiApi::SimMidiApi() : SimMidiApi(std::make_shared<SimTransport>()) {}

SimMidiApi::SimMidiApi(const SimMixerConfig& config) : SimMidiApi() { AddMixer(config); }

// Bases are initialised before members, so DriverMidiApi gets the pointer before the move empties
// the parameter.
SimMidiApi::SimMidiApi(std::shared_ptr<SimTransport> transport)
    : DriverMidiApi(transport), transport_(std::move(transport)) {}

std::shared_ptr<SimMixer> SimMidiApi::AddMixer(const SimMixerConfig& config) {
  auto mixer = std::make_shared<SimMixer>(config);
  transport_->Add(mixer);
  return mixer;
}

std::vector<std::shared_ptr<SimMixer>> SimMidiApi::Mixers() const { return transport_->Mixers(); }

std::shared_ptr<SimMixer> SimMidiApi::Mixer() const {
  std::vector<std::shared_ptr<SimMixer>> mixers = transport_->Mixers();
  return mixers.empty() ? nullptr : mixers.front();
}

}  // namespace platform::midi
