#pragma once
// Simulated mixers on a simulated USB bus, with the maker's audio driver that
// serves them. A mixer shows up under its runtime identity (with a topology
// interface of the driver when the driver is bound) or under its update-mode
// identity, at its port. The driver's property request restarts it: after a
// gap with neither identity it comes back in update mode. Time is the
// process clock (platform/clock), so a virtual clock makes every gap exact
// and instant. The faults of SimMixerConfig change this story.
//
// In update mode the mixer is a DFU 1.1 device on the control pipe: it takes
// the blocks of a download (kept byte for byte), answers status requests
// (busy for a while when told to), manifests the image after the empty
// download, and restarts on the request 0xF3, coming back in its runtime
// identity after a gap. Every control transfer goes to a transcript.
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

    // One control transfer as the mixer saw it: the data sent, or the reply.
    struct Transfer
    {
        uint32_t atMs = 0;
        size_t mixer = 0;
        SetupPacket setup;
        std::vector<uint8_t> data;
        int result = 0;
    };

    // The DFU states and status codes the simulation uses.
    static constexpr uint8_t kDfuIdle = 2;
    static constexpr uint8_t kDfuDownloadSync = 3;
    static constexpr uint8_t kDfuDownloadBusy = 4;
    static constexpr uint8_t kDfuDownloadIdle = 5;
    static constexpr uint8_t kDfuManifestSync = 6;
    static constexpr uint8_t kDfuManifest = 7;
    static constexpr uint8_t kDfuManifestWaitReset = 8;
    static constexpr uint8_t kDfuError = 10;
    static constexpr uint8_t kStatusOk = 0;
    static constexpr uint8_t kStatusErrWrite = 0x03;
    static constexpr uint8_t kStatusErrVerify = 0x07;
    static constexpr uint8_t kStatusErrStalledPacket = 0x0F;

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

    std::vector<Transfer> GetTransfers() const;
    // The bytes of every block the mixer took, in order.
    std::vector<uint8_t> GetReceivedImage(size_t mixer) const;
    uint8_t GetDfuState(size_t mixer) const;
    uint16_t GetRelease(size_t mixer) const;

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
        uint16_t release = 0;
        uint32_t gapMs = 0;
        // Bumped whenever the mixer leaves the bus: connections to its
        // earlier appearance are dead.
        uint32_t enumeration = 0;
        // DFU
        uint8_t dfuState = kDfuIdle;
        uint8_t dfuStatus = kStatusOk;
        uint32_t busyLeft = 0;
        int64_t blocks = 0;
        bool errorPending = false;
        bool shortPending = false;
        std::vector<uint8_t> image;
    };
    class Handle;
    class Connection;

    int OnTransfer(size_t mixer, uint32_t enumeration, const SetupPacket& setup, uint8_t* data);
    int DfuRequest(Mixer& mixer, const SetupPacket& setup, uint8_t* data);
    static void Leave(Mixer& mixer, Mode next, uint32_t gapMs);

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
    std::vector<Transfer> m_transfers;
};

} // namespace platform::usb
