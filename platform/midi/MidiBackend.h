// Which MIDI backend the process uses.
//
// The environment variable QL_SIMULATED_MIXER selects the simulated mixer in
// place of ALSA, so the programs can be shown and tested without a device.
// Its value is a comma-separated list:
//   normal | update         the mode the mixer starts in (default normal:
//                           it answers the identity request; update: it stays
//                           silent and takes the firmware stream)
//   version=A.B.C.D         firmware version it reports (default 1.1.0.7)
//   no-reply                never answer the identity request
//   reply-delay=MS          answer this many milliseconds late
//   reply-length=N          answer with N bytes instead of 37
//   refuse-long=N           refuse the long message with index N (from 0)
//   no-done=N               never finish the long message with index N
//   vanish-after=BYTES      the ports vanish once this many bytes arrived
//   reboot-after=BYTES      in update mode, restart in normal mode after this
//   reboot-version=A.B.C.D  many firmware bytes, reporting this version
// An empty value means "normal". A value that cannot be read is reported on
// stderr and leaves the simulator without any device.
#pragma once

#include <platform/midi/MidiApi.h>

#include <memory>

namespace platform::midi {

inline constexpr char kSimulatedMixerVariable[] = "QL_SIMULATED_MIXER";

// The backend in use: the one installed by InstallMidiApi, else the default
// one, created on first use and kept for the life of the process.
std::shared_ptr<MidiApi> CurrentMidiApi();

// A new default backend: the simulated mixer when QL_SIMULATED_MIXER is set,
// else ALSA.
std::shared_ptr<MidiApi> CreateDefaultMidiApi();

// Makes `api` the backend CurrentMidiApi returns; null returns to the default.
// Holders of the previous backend keep it alive until they let go.
void InstallMidiApi(std::shared_ptr<MidiApi> api);

// Installs a backend for a scope (a test) and puts the previous one back.
class ScopedMidiApi {
 public:
  explicit ScopedMidiApi(std::shared_ptr<MidiApi> api);
  ~ScopedMidiApi();
  ScopedMidiApi(const ScopedMidiApi&) = delete;
  ScopedMidiApi& operator=(const ScopedMidiApi&) = delete;

 private:
  std::shared_ptr<MidiApi> previous_;
};

}  // namespace platform::midi
