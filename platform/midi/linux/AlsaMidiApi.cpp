/*
 * Builds the MIDI service by putting the shared driver core on top of an ALSA transport.
 */
#include <platform/midi/linux/AlsaMidiApi.h>

#include <platform/midi/core/DriverMidiApi.h>
#include <platform/midi/linux/AlsaTransport.h>

namespace platform::midi {

std::shared_ptr<MidiApi> CreateAlsaMidiApi() {
  return std::make_shared<DriverMidiApi>(std::make_shared<AlsaTransport>());
}

}  // namespace platform::midi
