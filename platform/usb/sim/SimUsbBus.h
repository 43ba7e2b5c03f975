#pragma once
// Simulated mixers on a simulated USB bus, with the maker's audio driver that
// serves them. A mixer shows up under its runtime identity (with a topology
// interface of the driver when the driver is bound) or under its update-mode
// identity, at its port. The driver's property request restarts it: after a
// gap with neither identity it comes back in update mode. Time is the
// process clock (platform/clock), so a virtual clock makes every gap exact
// and instant. The faults of SimMixerConfig change this story.
//
// Thread-safe: one lock around everything.
#include <platform/audiodriver/AudioDriverApi.h>
#include <platform/usb/UsbApi.h>
#include <platform/usb/sim/SimUsbConfig.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::registry {
class MemoryRegistry;
}

namespace platform::usb {

// The audio driver's interface id and the keys its facts are kept under.
inline constexpr char kDriverInterfaceId[] = "{d58471f8-2a4c-4860-a699-48bfb73a6313}";
inline constexpr char kDriverKeyPath[] = "Software\\Corvane\\Audio\\Drivers\\{d58471f8-2a4c-4860-a699-48bfb73a6313}";
inline constexpr char kUninstallKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class SimUsbBus final : public UsbApi, public audiodriver::AudioDriverApi
{
public:
    enum class Mode { Runtime, Switching, Update, Gone };

    struct UpdateModeRequest
    {
        uint32_t atMs = 0;
        size_t mixer = 0;
        std::vector<uint8_t> property;
        std::vector<uint8_t> payload;
    };

    explicit SimUsbBus(SimUsbConfig config = SimUsbConfig());
    ~SimUsbBus() override;

    // UsbApi
    bool EnumerateDevices(std::vector<DeviceRecord>& out) override;
    std::unique_ptr<UsbConnection> Open(const std::string& devicePath, int& error) override;

    // AudioDriverApi
    bool EnumerateTopologyInterfaces(std::vector<audiodriver::TopologyInterface>& out) override;
    std::unique_ptr<audiodriver::DriverHandle> Open(const std::string& devicePath) override;

    // Writes the installed driver's facts ("ProductCode" under the driver's
    // key, "DisplayVersion" under its uninstall entry), as its installer would.
    void InstallDriverFacts(registry::MemoryRegistry& registry) const;

    // Observations for tests.
    Mode GetMode(size_t mixer);
    std::string GetLocation(size_t mixer);
    std::vector<UpdateModeRequest> GetUpdateModeRequests() const;
    // The topology path of a mixer's driver interface.
    std::string TopologyPath(size_t mixer) const;

    // Changes a mixer's mode now (a user pulling the plug, say).
    void SetMode(size_t mixer, Mode mode);

    const SimUsbConfig& GetConfig() const { return m_config; }

private:
    struct Mixer
    {
        SimMixerConfig config;
        Mode mode = Mode::Runtime;
        Mode nextMode = Mode::Update;  // what a switch ends in
        uint32_t switchStartMs = 0;
        std::string location;
        uint32_t requests = 0;
    };
    class Handle;

    // Lets due switches happen (with the lock held).
    void AdvanceLocked(Mixer& mixer);
    bool OnPropertyRequest(const std::string& devicePath, const uint8_t* property, uint32_t propertySize,
                           uint8_t* payload, uint32_t payloadSize);
    // The mixer whose topology path this is, or -1.
    int FindByTopologyPath(const std::string& path) const;

    SimUsbConfig m_config;
    mutable std::mutex m_lock;
    std::vector<Mixer> m_mixers;
    std::vector<UpdateModeRequest> m_requests;
};

} // namespace platform::usb
