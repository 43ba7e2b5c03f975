// QL_SIMULATED_USB_MIXER comes from the environment: whatever it says, it is
// read whole into mixers the bus can run, or refused with a reason and the
// configuration left as it was.
// fuzz-link: platform_usb
#include <platform/usb/sim/SimUsbBus.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::usb::SimUsbConfig config;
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
    return 0;
}
