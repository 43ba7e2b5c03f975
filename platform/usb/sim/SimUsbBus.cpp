#include <platform/usb/sim/SimUsbBus.h>

#include <platform/clock/Clock.h>
#include <platform/registry/sim/MemoryRegistry.h>

#include <cstdio>

namespace platform::usb {

namespace {

constexpr char kTopologyCategory[] = "{dda54a40-1e4c-11d1-a050-405705c10000}";

} // namespace

class SimUsbBus::Handle final : public audiodriver::DriverHandle
{
public:
    Handle(SimUsbBus& bus, std::string path) : m_bus(bus), m_path(std::move(path)) {}

    bool SetProperty(const uint8_t* property, uint32_t propertySize, uint8_t* payload, uint32_t payloadSize) override
    {
        return m_bus.OnPropertyRequest(m_path, property, propertySize, payload, payloadSize);
    }

private:
    SimUsbBus& m_bus;
    std::string m_path;
};

SimUsbBus::SimUsbBus(SimUsbConfig config) : m_config(std::move(config))
{
    for (const SimMixerConfig& mixerConfig : m_config.mixers) {
        Mixer mixer;
        mixer.config = mixerConfig;
        mixer.mode = mixerConfig.startInUpdateMode ? Mode::Update : Mode::Runtime;
        mixer.location = mixerConfig.startInUpdateMode && !mixerConfig.updateLocation.empty() ? mixerConfig.updateLocation
                                                                                              : mixerConfig.location;
        m_mixers.push_back(mixer);
    }
}

SimUsbBus::~SimUsbBus() = default;

void SimUsbBus::AdvanceLocked(Mixer& mixer)
{
    if (mixer.mode != Mode::Switching)
        return;
    if (clock::NowMs() - mixer.switchStartMs < mixer.config.switchGapMs)
        return;
    mixer.mode = mixer.nextMode;
    if (mixer.mode == Mode::Update && !mixer.config.updateLocation.empty())
        mixer.location = mixer.config.updateLocation;
    else
        mixer.location = mixer.config.location;
}

bool SimUsbBus::EnumerateDevices(std::vector<DeviceRecord>& out)
{
    out.clear();
    std::lock_guard<std::mutex> lock(m_lock);
    for (Mixer& mixer : m_mixers) {
        AdvanceLocked(mixer);
        if (mixer.mode != Mode::Runtime && mixer.mode != Mode::Update)
            continue;
        const bool update = mixer.mode == Mode::Update;
        const uint16_t product = update ? mixer.config.updateProductId : mixer.config.runtimeProductId;
        DeviceRecord record;
        record.devicePath = MakeDevicePath(mixer.location, mixer.config.vendorId, product);
        record.hardwareId = MakeHardwareId(mixer.config.vendorId, product, mixer.config.release);
        record.location = mixer.location;
        record.parentLocation = mixer.config.parentLocation;
        out.push_back(record);
    }
    return true;
}

std::unique_ptr<UsbConnection> SimUsbBus::Open(const std::string& /*devicePath*/, int& error)
{
    // Nothing in the simulation answers control transfers yet.
    error = kErrorNotFound;
    return nullptr;
}

std::string SimUsbBus::TopologyPath(size_t index) const
{
    const SimMixerConfig& config = m_config.mixers.at(index);
    char ids[32];
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", config.vendorId, config.runtimeProductId);
    return std::string("sim:") + config.location + "#" + ids + "&mi_00#" + kTopologyCategory + "\\" + kDriverInterfaceId;
}

int SimUsbBus::FindByTopologyPath(const std::string& path) const
{
    for (size_t i = 0; i < m_mixers.size(); ++i) {
        if (TopologyPath(i) == path)
            return static_cast<int>(i);
    }
    return -1;
}

bool SimUsbBus::EnumerateTopologyInterfaces(std::vector<audiodriver::TopologyInterface>& out)
{
    out.clear();
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_config.driver.installed)
        return true;
    for (size_t i = 0; i < m_mixers.size(); ++i) {
        Mixer& mixer = m_mixers[i];
        AdvanceLocked(mixer);
        if (mixer.mode != Mode::Runtime || !mixer.config.driverBound)
            continue;
        audiodriver::TopologyInterface topology;
        topology.devicePath = TopologyPath(i);
        // The audio function is a child of the USB device.
        topology.location = mixer.config.audioOnParentOnly ? std::string() : mixer.location;
        topology.parentLocation = mixer.location;
        out.push_back(topology);
    }
    return true;
}

std::unique_ptr<audiodriver::DriverHandle> SimUsbBus::Open(const std::string& devicePath)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int index = FindByTopologyPath(devicePath);
    if (index < 0 || !m_config.driver.installed)
        return nullptr;
    Mixer& mixer = m_mixers[static_cast<size_t>(index)];
    AdvanceLocked(mixer);
    if (mixer.mode != Mode::Runtime || !mixer.config.driverBound)
        return nullptr;
    return std::make_unique<Handle>(*this, devicePath);
}

bool SimUsbBus::OnPropertyRequest(const std::string& devicePath, const uint8_t* property, uint32_t propertySize,
                                  uint8_t* payload, uint32_t payloadSize)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int index = FindByTopologyPath(devicePath);
    if (index < 0)
        return false;
    Mixer& mixer = m_mixers[static_cast<size_t>(index)];
    AdvanceLocked(mixer);
    UpdateModeRequest request;
    request.atMs = clock::NowMs();
    request.mixer = static_cast<size_t>(index);
    request.property.assign(property, property + propertySize);
    request.payload.assign(payload, payload + payloadSize);
    m_requests.push_back(request);
    if (mixer.mode != Mode::Runtime || mixer.config.refuseRequests)
        return false;
    ++mixer.requests;
    if (mixer.requests <= mixer.config.ignoredRequests || mixer.config.neverSwitch)
        return true;
    mixer.mode = Mode::Switching;
    mixer.nextMode = mixer.config.vanish ? Mode::Gone : Mode::Update;
    mixer.switchStartMs = clock::NowMs();
    return true;
}

void SimUsbBus::InstallDriverFacts(registry::MemoryRegistry& registry) const
{
    if (!m_config.driver.installed)
        return;
    registry::KeyName driverKey{registry::Hive::LocalMachine, kDriverKeyPath, false};
    registry.PutText(driverKey, "ProductCode", m_config.driver.productCode);
    registry::KeyName uninstallKey{registry::Hive::LocalMachine,
                                   std::string(kUninstallKeyPath) + "\\" + m_config.driver.productCode, false};
    registry.PutText(uninstallKey, "DisplayVersion", m_config.driver.displayVersion);
}

SimUsbBus::Mode SimUsbBus::GetMode(size_t index)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Mixer& mixer = m_mixers.at(index);
    AdvanceLocked(mixer);
    return mixer.mode;
}

std::string SimUsbBus::GetLocation(size_t index)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Mixer& mixer = m_mixers.at(index);
    AdvanceLocked(mixer);
    return mixer.location;
}

std::vector<SimUsbBus::UpdateModeRequest> SimUsbBus::GetUpdateModeRequests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

void SimUsbBus::SetMode(size_t index, Mode mode)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Mixer& mixer = m_mixers.at(index);
    mixer.mode = mode;
    mixer.location = mode == Mode::Update && !mixer.config.updateLocation.empty() ? mixer.config.updateLocation
                                                                                 : mixer.config.location;
}

} // namespace platform::usb
