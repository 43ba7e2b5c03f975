#include <platform/usb/sim/SimUsbBus.h>

#include <platform/clock/Clock.h>
#include <platform/registry/sim/MemoryRegistry.h>

#include <algorithm>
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

class SimUsbBus::Connection final : public UsbConnection
{
public:
    Connection(SimUsbBus& bus, size_t mixer, uint32_t enumeration)
        : m_bus(bus), m_mixer(mixer), m_enumeration(enumeration)
    {
    }

    int ControlTransfer(const SetupPacket& setup, uint8_t* data, uint32_t /*timeoutMs*/) override
    {
        return m_bus.OnTransfer(m_mixer, m_enumeration, setup, data);
    }

private:
    SimUsbBus& m_bus;
    size_t m_mixer;
    uint32_t m_enumeration;
};

SimUsbBus::SimUsbBus(SimUsbConfig config) : m_config(std::move(config))
{
    for (const SimMixerConfig& mixerConfig : m_config.mixers) {
        Mixer mixer;
        mixer.config = mixerConfig;
        mixer.release = mixerConfig.release;
        mixer.dfuState = mixerConfig.dfuStartState;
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
    if (clock::NowMs() - mixer.switchStartMs < mixer.gapMs)
        return;
    mixer.mode = mixer.nextMode;
    if (mixer.mode == Mode::Update) {
        mixer.dfuState = mixer.config.dfuStartState;
        mixer.dfuStatus = kStatusOk;
    }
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
        record.hardwareId = mixer.config.releaseInHardwareId ? MakeHardwareId(mixer.config.vendorId, product, mixer.release)
                                                             : MakeHardwareId(mixer.config.vendorId, product);
        record.location = mixer.location;
        record.parentLocation = mixer.config.parentLocation;
        out.push_back(record);
    }
    return true;
}

std::unique_ptr<UsbConnection> SimUsbBus::Open(const std::string& devicePath, int& error)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 0; i < m_mixers.size(); ++i) {
        Mixer& mixer = m_mixers[i];
        AdvanceLocked(mixer);
        if (mixer.mode == Mode::Update &&
            MakeDevicePath(mixer.location, mixer.config.vendorId, mixer.config.updateProductId) == devicePath) {
            error = 0;
            return std::make_unique<Connection>(*this, i, mixer.enumeration);
        }
    }
    error = kErrorNotFound;
    return nullptr;
}

void SimUsbBus::Leave(Mixer& mixer, Mode next, uint32_t gapMs)
{
    mixer.mode = Mode::Switching;
    mixer.nextMode = next;
    mixer.gapMs = gapMs;
    mixer.switchStartMs = clock::NowMs();
    ++mixer.enumeration;
}

int SimUsbBus::OnTransfer(size_t index, uint32_t enumeration, const SetupPacket& setup, uint8_t* data)
{
    if (m_config.mixers[index].transferMs > 0)
        clock::SleepMs(m_config.mixers[index].transferMs);
    std::lock_guard<std::mutex> lock(m_lock);
    Mixer& mixer = m_mixers[index];
    AdvanceLocked(mixer);
    Transfer transfer;
    transfer.atMs = clock::NowMs();
    transfer.mixer = index;
    transfer.setup = setup;
    const bool toDevice = (setup.requestType & 0x80) == 0;
    if (toDevice && data != nullptr)
        transfer.data.assign(data, data + setup.length);
    int result = kErrorNoDevice;
    if (mixer.mode == Mode::Update && mixer.enumeration == enumeration)
        result = DfuRequest(mixer, setup, data);
    transfer.result = result;
    if (!toDevice && result > 0)
        transfer.data.assign(data, data + result);
    m_transfers.push_back(transfer);
    return result;
}

int SimUsbBus::DfuRequest(Mixer& mixer, const SetupPacket& setup, uint8_t* data)
{
    const SimMixerConfig& config = mixer.config;
    const auto stall = [&mixer] {
        mixer.dfuState = kDfuError;
        mixer.dfuStatus = kStatusErrStalledPacket;
        return kErrorPipe;
    };
    if (setup.requestType == 0x21 && setup.request == 0x01) {  // DNLOAD
        if (setup.length == 0) {
            if (mixer.dfuState != kDfuDownloadIdle)
                return stall();
            mixer.dfuState = kDfuManifestSync;
            return 0;
        }
        const int64_t block = mixer.blocks;
        if (block == config.disconnectBlock) {
            Leave(mixer, Mode::Gone, 0);
            return kErrorNoDevice;
        }
        if (block == config.stallBlock || (mixer.dfuState != kDfuIdle && mixer.dfuState != kDfuDownloadIdle) ||
            data == nullptr)
            return stall();
        const uint16_t taken = block == config.partialBlock ? setup.length / 2 : setup.length;
        mixer.image.insert(mixer.image.end(), data, data + taken);
        ++mixer.blocks;
        mixer.dfuState = kDfuDownloadSync;
        mixer.busyLeft = config.busyReplies;
        mixer.errorPending = block == config.errorBlock;
        mixer.shortPending = block == config.shortReplyBlock;
        return taken;
    }
    if (setup.requestType == 0xA1 && setup.request == 0x03) {  // GETSTATUS
        if (setup.length < 6 || data == nullptr)
            return stall();
        uint32_t poll = 0;
        uint8_t replyState = mixer.dfuState;
        if (mixer.dfuState == kDfuDownloadSync || mixer.dfuState == kDfuDownloadBusy) {
            if (mixer.errorPending) {
                mixer.errorPending = false;
                mixer.dfuState = kDfuError;
                mixer.dfuStatus = kStatusErrWrite;
            } else if (config.busyForever || mixer.busyLeft > 0) {
                if (mixer.busyLeft > 0)
                    --mixer.busyLeft;
                mixer.dfuState = kDfuDownloadBusy;
                poll = config.pollTimeoutMs;
            } else {
                mixer.dfuState = kDfuDownloadIdle;
            }
            replyState = mixer.dfuState;
        } else if (mixer.dfuState == kDfuManifestSync) {
            if (config.manifestError) {
                mixer.dfuState = kDfuError;
                mixer.dfuStatus = kStatusErrVerify;
                replyState = kDfuError;
            } else {
                // Manifests, then waits for the reset that starts the image.
                replyState = kDfuManifest;
                mixer.dfuState = kDfuManifestWaitReset;
            }
        }
        const uint8_t reply[6] = {mixer.dfuStatus,
                                  static_cast<uint8_t>(poll),
                                  static_cast<uint8_t>(poll >> 8),
                                  static_cast<uint8_t>(poll >> 16),
                                  replyState,
                                  0};
        if (mixer.shortPending) {
            mixer.shortPending = false;
            std::copy(reply, reply + 3, data);
            return 3;
        }
        std::copy(reply, reply + 6, data);
        return 6;
    }
    if (setup.requestType == 0x21 && setup.request == 0x04) {  // CLRSTATUS
        if (mixer.dfuState != kDfuError)
            return stall();
        if (config.noIdle)
            return 0;
        mixer.dfuState = kDfuIdle;
        mixer.dfuStatus = kStatusOk;
        return 0;
    }
    if (setup.requestType == 0x21 && setup.request == 0x06) {  // ABORT
        const uint8_t state = mixer.dfuState;
        if (state != kDfuIdle && state != kDfuDownloadSync && state != kDfuDownloadIdle && state != kDfuManifestSync &&
            state != 9)
            return stall();
        if (!config.noIdle)
            mixer.dfuState = kDfuIdle;
        return 0;
    }
    if (setup.requestType == 0x21 && setup.request == 0xF3) {  // leave update mode
        switch (config.afterReset) {
        case SimMixerConfig::AfterReset::NewRelease:
            mixer.release = config.newRelease;
            Leave(mixer, Mode::Runtime, config.rebootGapMs);
            break;
        case SimMixerConfig::AfterReset::OldRelease:
            Leave(mixer, Mode::Runtime, config.rebootGapMs);
            break;
        case SimMixerConfig::AfterReset::Never:
            Leave(mixer, Mode::Gone, config.rebootGapMs);
            break;
        }
        return 0;
    }
    return stall();
}

std::vector<SimUsbBus::Transfer> SimUsbBus::GetTransfers() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_transfers;
}

std::vector<uint8_t> SimUsbBus::GetReceivedImage(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mixers.at(index).image;
}

uint8_t SimUsbBus::GetDfuState(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mixers.at(index).dfuState;
}

uint16_t SimUsbBus::GetRelease(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mixers.at(index).release;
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
    Leave(mixer, mixer.config.vanish ? Mode::Gone : Mode::Update, mixer.config.switchGapMs);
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
    if (mixer.mode != mode)
        ++mixer.enumeration;
    if (mode == Mode::Update && mixer.mode != Mode::Update) {
        mixer.dfuState = mixer.config.dfuStartState;
        mixer.dfuStatus = kStatusOk;
    }
    mixer.mode = mode;
    mixer.location = mode == Mode::Update && !mixer.config.updateLocation.empty() ? mixer.config.updateLocation
                                                                                 : mixer.config.location;
}

} // namespace platform::usb
