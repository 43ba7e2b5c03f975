#pragma once
// How the simulated USB mixers behave, and the text form of it that the
// environment variable QL_SIMULATED_USB_MIXER carries: a comma-separated list
// of settings for the (first) mixer and the driver:
//   runtime | update      the identity it starts in (default runtime)
//   release=XXXX          its release number, four hex digits (default 0100)
//   location=L            its port (default 1-2)
//   no-driver             the maker's driver is not installed
//   driver-version=V      the installed driver's version (default 1.0.3)
//   unbound               the driver serves no interface of the mixer
//   audio-on-parent       the driver's interface has no location of its own
//   ignore=N              the first N update-mode requests do nothing
//   never-switch          no request makes it switch
//   refuse                the driver refuses the request
//   vanish                after a request it leaves and never comes back
//   gap=MS                time without either identity while switching (default 1500)
//   dfu-at=L              comes back in update mode at another port
//   two-mixers            a second, identical mixer at port 1-3
// An empty value means the defaults.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::usb {

// The vendor id the simulated mixers carry unless told otherwise.
inline constexpr uint16_t kSimVendorId = 0x2A4B;

struct SimMixerConfig
{
    uint16_t vendorId = kSimVendorId;
    uint16_t runtimeProductId = 0x8007;
    uint16_t updateProductId = 0x9007;
    uint16_t release = 0x0100;
    std::string location = "1-2";
    std::string parentLocation = "usb1";
    bool startInUpdateMode = false;

    // The driver's side of this mixer.
    bool driverBound = true;
    bool audioOnParentOnly = false;
    bool refuseRequests = false;

    // The switch into update mode.
    uint32_t ignoredRequests = 0;
    bool neverSwitch = false;
    bool vanish = false;
    uint32_t switchGapMs = 1500;
    std::string updateLocation;  // empty: the same port
};

struct SimDriverConfig
{
    bool installed = true;
    std::string productCode = "{5C0E2B7A-41D3-4F8E-9A26-7D1B3C4E5F60}";
    std::string displayVersion = "1.0.3";
};

struct SimUsbConfig
{
    std::vector<SimMixerConfig> mixers{SimMixerConfig()};
    SimDriverConfig driver;
};

// false, with a message naming the setting, for a value that cannot be read.
bool ParseSimUsbConfig(const std::string& text, SimUsbConfig& config, std::string& error);

} // namespace platform::usb
