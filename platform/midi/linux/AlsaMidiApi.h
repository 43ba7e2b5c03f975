// The MIDI service over ALSA rawmidi.
#pragma once

#include <platform/midi/MidiApi.h>

#include <memory>

namespace platform::midi {

std::shared_ptr<MidiApi> CreateAlsaMidiApi();

}  // namespace platform::midi
