// QL_SIMULATED_USB_MIXER comes from the environment: whatever it says, it is
// read whole into mixers the bus can run, or refused with a reason and the
// configuration left as it was. The input is also read as a list of settings,
// written out in the variable's syntax and applied to a plain model: the
// parsed configuration must equal the model's.
// fuzz-link: platform_usb
#include <platform/usb/sim/SimUsbBus.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

namespace {

using platform::usb::SimMixerConfig;
using platform::usb::SimUsbConfig;

std::string Hex4(FuzzedDataProvider& input, uint16_t& value)
{
    value = input.ConsumeIntegral<uint16_t>();
    char text[8];
    std::snprintf(text, sizeof text, input.ConsumeBool() ? "%04X" : "%04x", value);
    return text;
}

std::string Location(FuzzedDataProvider& input)
{
    std::string text = std::to_string(input.ConsumeIntegralInRange<int>(1, 127)) + "-" +
                       std::to_string(input.ConsumeIntegralInRange<int>(1, 15));
    for (int depth = input.ConsumeIntegralInRange<int>(0, 3); depth > 0; --depth)
        text += "." + std::to_string(input.ConsumeIntegralInRange<int>(1, 15));
    return text;
}

template <class T>
std::string Number(FuzzedDataProvider& input, T& field, uint64_t max)
{
    const uint64_t value = input.ConsumeIntegralInRange<uint64_t>(0, max);
    field = static_cast<T>(value);
    return std::to_string(value);
}

auto Fields(const SimMixerConfig& m)
{
    return std::tie(m.vendorId, m.runtimeProductId, m.updateProductId, m.release, m.location, m.parentLocation,
                    m.startInUpdateMode, m.driverBound, m.audioOnParentOnly, m.refuseRequests, m.ignoredRequests,
                    m.neverSwitch, m.vanish, m.switchGapMs, m.updateLocation, m.dfuStartState, m.busyReplies,
                    m.pollTimeoutMs, m.busyForever, m.stallBlock, m.errorBlock, m.shortReplyBlock, m.disconnectBlock,
                    m.manifestError, m.afterReset, m.newRelease, m.rebootGapMs, m.transferMs);
}

void CheckAgainstModel(FuzzedDataProvider& input)
{
    SimUsbConfig model;
    SimMixerConfig& m = model.mixers.front();
    bool twoMixers = false;
    std::string text;
    const int count = input.ConsumeIntegralInRange<int>(0, 10);
    for (int n = 0; n < count; ++n) {
        std::string item;
        switch (input.ConsumeIntegralInRange<int>(0, 28)) {
        case 0: item = "runtime"; m.startInUpdateMode = false; break;
        case 1: item = "update"; m.startInUpdateMode = true; break;
        case 2: item = "release=" + Hex4(input, m.release); break;
        case 3: item = "location=" + (m.location = Location(input)); break;
        case 4: item = "no-driver"; model.driver.installed = false; break;
        case 5:
            model.driver.displayVersion = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(0, 32));
            for (char& c : model.driver.displayVersion)
                c = "0123456789.abcXYZ -_"[static_cast<unsigned char>(c) % 20];
            item = "driver-version=" + model.driver.displayVersion;
            break;
        case 6: item = "unbound"; m.driverBound = false; break;
        case 7: item = "audio-on-parent"; m.audioOnParentOnly = true; break;
        case 8: item = "ignore=" + Number(input, m.ignoredRequests, 1000000); break;
        case 9: item = "never-switch"; m.neverSwitch = true; break;
        case 10: item = "refuse"; m.refuseRequests = true; break;
        case 11: item = "vanish"; m.vanish = true; break;
        case 12: item = "gap=" + Number(input, m.switchGapMs, 3600000); break;
        case 13: item = "dfu-at=" + (m.updateLocation = Location(input)); break;
        case 14: item = "dfu-state=" + Number(input, m.dfuStartState, 10); break;
        case 15: item = "busy=" + Number(input, m.busyReplies, 1000000); break;
        case 16: item = "poll=" + Number(input, m.pollTimeoutMs, 0xFFFFFF); break;
        case 17: item = "busy-forever"; m.busyForever = true; break;
        case 18: item = "stall-block=" + Number(input, m.stallBlock, 0xFFFFFFFF); break;
        case 19: item = "error-block=" + Number(input, m.errorBlock, 0xFFFFFFFF); break;
        case 20: item = "short-block=" + Number(input, m.shortReplyBlock, 0xFFFFFFFF); break;
        case 21: item = "disconnect-block=" + Number(input, m.disconnectBlock, 0xFFFFFFFF); break;
        case 22: item = "manifest-error"; m.manifestError = true; break;
        case 23: {
            static const char* const kNames[] = {"new", "old", "never"};
            const int which = input.ConsumeIntegralInRange<int>(0, 2);
            m.afterReset = static_cast<SimMixerConfig::AfterReset>(which);
            item = std::string("comes-back=") + kNames[which];
            break;
        }
        case 24: item = "new-release=" + Hex4(input, m.newRelease); break;
        case 25: item = "reboot-gap=" + Number(input, m.rebootGapMs, 3600000); break;
        case 26: item = "transfer-ms=" + Number(input, m.transferMs, 10000); break;
        case 27: item = "two-mixers"; twoMixers = true; break;
        default: item = ""; break;  // an empty item is passed over
        }
        text += (n ? "," : "") + item;
    }
    if (twoMixers) {
        SimMixerConfig second = m;
        second.location = "1-3";
        second.updateLocation.clear();
        model.mixers.push_back(second);
    }
    SimUsbConfig parsed;
    std::string error;
    if (!platform::usb::ParseSimUsbConfig(text, parsed, error) || parsed.mixers.size() != model.mixers.size() ||
        parsed.driver.installed != model.driver.installed ||
        parsed.driver.displayVersion != model.driver.displayVersion ||
        parsed.driver.productCode != model.driver.productCode)
        std::abort();
    for (size_t i = 0; i < model.mixers.size(); ++i)
        if (Fields(parsed.mixers[i]) != Fields(model.mixers[i]))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SimUsbConfig config;
    config.driver.displayVersion = "mark";
    std::string error;
    if (platform::usb::ParseSimUsbConfig(text, config, error)) {
        if (config.mixers.empty() || config.mixers.size() > 2)
            std::abort();
        platform::usb::SimUsbBus bus(config);
        std::vector<platform::usb::DeviceRecord> devices;
        bus.EnumerateDevices(devices);
    } else if (error.empty() || config.driver.displayVersion != "mark" || config.mixers.size() != 1) {
        std::abort();
    }

    FuzzedDataProvider input(data, size);
    CheckAgainstModel(input);
    return 0;
}
