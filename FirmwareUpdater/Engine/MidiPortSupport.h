#pragma once
// What the two MIDI port kinds share: finding a device by part of its name,
// and the length of a short MIDI message.
#include <ql/StringT.h>

#include <platform/midi/MidiApi.h>

#include <cstdint>
#include <string>

namespace QL::MidiPortSupport {

// A device serves a requested name when its lower-cased name contains the
// lower-cased requested name.
bool MatchesName(const WString& deviceName, const WString& requestedName);

WString ToWString(const std::u16string& text);

// Bytes of the short message that `status` starts: 3 for 80-BF and E0-EF, 2
// for C0-DF, 1 for anything else (system messages and lone data bytes).
// (Captured messages are measured so; what is sent is measured as the
// device reads it, platform::midi::ShortMessageLength.)
uint32_t ShortMessageLength(uint8_t status);

// Opens the first device, in device order, whose name matches: open(id) is
// tried on it alone, and its result returned. `deviceName` ends as the name
// of the device opened, or of the last one examined. kErrNoDriver when there
// are no devices or none matches.
template <class NameOf, class Open>
platform::midi::Result OpenFirstMatchingDevice(uint32_t deviceCount, NameOf nameOf, Open open,
                                               const WString& requestedName, WString& deviceName)
{
    if (deviceCount == 0)
        return platform::midi::kErrNoDriver;
    for (uint32_t id = 0; id < deviceCount; ++id) {
        std::u16string name;
        if (nameOf(id, name) != platform::midi::kOk)
            continue;  // unplugged since it was counted
        deviceName = ToWString(name);
        if (MatchesName(deviceName, requestedName))
            return open(id);
    }
    return platform::midi::kErrNoDriver;
}

} // namespace QL::MidiPortSupport
