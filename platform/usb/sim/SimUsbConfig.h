#pragma once
// How the simulated USB mixers behave, and the text form of it that the
// environment variable QL_SIMULATED_USB_MIXER carries: a comma-separated list
// of settings for the (first) mixer and the driver:
//   runtime | update      the identity it starts in (default runtime)
//   release=XXXX          its release number, four hex digits (default 0100)
//   no-release            its hardware id carries no release ("REV_") part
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
// and for its update mode (a DFU 1.1 device):
//   dfu-state=S           the DFU state it starts in (default 2, dfuIDLE), as
//                         an interrupted download would leave it (5, say)
//   no-idle               takes ABORT and CLRSTATUS but stays in the state it
//                         is in (never back in dfuIDLE)
//   busy=N                N busy replies (dfuDNBUSY) after each block (default 0)
//   poll=MS               the poll time-out a busy reply asks for (default 0)
//   busy-forever          stays busy after every block
//   stall-block=N         stalls the download of block N (from 0)
//   error-block=N         reports an error status after block N
//   short-block=N         answers the status request after block N with 3 bytes
//   partial-block=N       takes only the first half of block N's bytes
//   disconnect-block=N    leaves the bus at the download of block N
//   manifest-error        the firmware it received does not verify
//   comes-back=new|old|never   after the reset request: back in its runtime
//                         identity with the new release, the old one, or not
//                         at all (default new)
//   new-release=XXXX      the release it comes back with (default 0100)
//   reboot-gap=MS         time without either identity after the reset (default 1500)
//   transfer-ms=N         each control transfer takes N ms (default 0)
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
    bool releaseInHardwareId = true;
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

    // The DFU device of the update mode. A block number N is the N-th
    // download that carries data (counted from 0); -1 means never.
    enum class AfterReset { NewRelease, OldRelease, Never };
    uint8_t dfuStartState = 2;
    bool noIdle = false;
    uint32_t busyReplies = 0;
    uint32_t pollTimeoutMs = 0;
    bool busyForever = false;
    int64_t stallBlock = -1;
    int64_t errorBlock = -1;
    int64_t shortReplyBlock = -1;
    int64_t partialBlock = -1;
    int64_t disconnectBlock = -1;
    bool manifestError = false;
    AfterReset afterReset = AfterReset::NewRelease;
    uint16_t newRelease = 0x0100;
    uint32_t rebootGapMs = 1500;
    uint32_t transferMs = 0;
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
