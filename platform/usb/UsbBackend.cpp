#include <platform/usb/UsbApi.h>

#include <platform/InstalledBackend.h>
#include <platform/audiodriver/AudioDriverApi.h>
#include <platform/registry/RegistryApi.h>
#include <platform/registry/sim/MemoryRegistry.h>
#include <platform/usb/linux/LinuxUsbApi.h>
#include <platform/usb/sim/SimUsbBus.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace platform::usb {

namespace {

InstalledBackend<UsbApi> g_installed;
std::mutex g_defaultLock;
std::shared_ptr<UsbApi> g_default;  // the environment's choice

constexpr char kUsbDeviceClass[] = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// An enumeration of nothing, for a simulator that could not be set up.
class NoUsbApi final : public UsbApi
{
public:
    bool EnumerateDevices(std::vector<DeviceRecord>& out) override
    {
        out.clear();
        return true;
    }
    std::unique_ptr<UsbConnection> Open(const std::string& /*devicePath*/, int& error) override
    {
        error = kErrorNotFound;
        return nullptr;
    }
};

} // namespace

std::string MakeDevicePath(const std::string& location, uint16_t vendorId, uint16_t productId)
{
    char ids[32];
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", vendorId, productId);
    return "usb:" + location + "#" + ids + "#" + kUsbDeviceClass;
}

bool LocationOfDevicePath(const std::string& devicePath, std::string& location)
{
    if (devicePath.rfind("usb:", 0) != 0)
        return false;
    const std::string::size_type hash = devicePath.find('#', 4);
    if (hash == std::string::npos || hash == 4)
        return false;
    location = devicePath.substr(4, hash - 4);
    return true;
}

bool IdsOfDevicePath(const std::string& devicePath, uint16_t& vendorId, uint16_t& productId)
{
    std::string location;
    if (!LocationOfDevicePath(devicePath, location))
        return false;
    // "vid_xxxx&pid_xxxx" between the location's "#" and the next one.
    const std::string::size_type start = 4 + location.size() + 1;
    const std::string::size_type end = devicePath.find('#', start);
    const std::string ids = devicePath.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto hex = [](const std::string& digits, uint16_t& value) {
        if (digits.size() != 4 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        value = static_cast<uint16_t>(std::strtoul(digits.c_str(), nullptr, 16));
        return true;
    };
    return end != std::string::npos && ids.size() == 17 && ids.compare(0, 4, "vid_") == 0 &&
           ids.compare(8, 5, "&pid_") == 0 && hex(ids.substr(4, 4), vendorId) && hex(ids.substr(13, 4), productId);
}

std::string MakeHardwareId(uint16_t vendorId, uint16_t productId, uint16_t release)
{
    char text[64];
    std::snprintf(text, sizeof text, "USB\\VID_%04X&PID_%04X&REV_%04X", vendorId, productId, release);
    return text;
}

std::string MakeHardwareId(uint16_t vendorId, uint16_t productId)
{
    char text[64];
    std::snprintf(text, sizeof text, "USB\\VID_%04X&PID_%04X", vendorId, productId);
    return text;
}

bool SelectBackendsFromEnvironment()
{
    static std::once_flag once;
    static bool readable = true;
    std::call_once(once, [] {
        const char* value = std::getenv(kSimulatedUsbMixerVariable);
        std::shared_ptr<UsbApi> api;
        if (value == nullptr) {
            api = std::make_shared<LinuxUsbApi>();
        } else {
            SimUsbConfig config;
            std::string error;
            if (ParseSimUsbConfig(value, config, error)) {
                const auto bus = std::make_shared<SimUsbBus>(config);
                const auto registry = std::make_shared<registry::MemoryRegistry>();
                bus->InstallDriverFacts(*registry);
                audiodriver::InstallAudioDriver(bus);
                registry::InstallRegistry(registry);
                api = bus;
            } else {
                std::cerr << kSimulatedUsbMixerVariable << ": " << error << "; no simulated mixer" << std::endl;
                readable = false;
                api = std::make_shared<NoUsbApi>();
            }
        }
        std::lock_guard<std::mutex> lock(g_defaultLock);
        g_default = api;
    });
    return readable;
}

std::shared_ptr<UsbApi> CurrentUsbApi()
{
    if (std::shared_ptr<UsbApi> installed = g_installed.Get())
        return installed;
    // The environment's choice, made once (it may install a simulator).
    SelectBackendsFromEnvironment();
    if (std::shared_ptr<UsbApi> installed = g_installed.Get())
        return installed;
    std::lock_guard<std::mutex> lock(g_defaultLock);
    return g_default;
}

void InstallUsbApi(std::shared_ptr<UsbApi> api)
{
    g_installed.Install(std::move(api));
}

ScopedUsbApi::ScopedUsbApi(std::shared_ptr<UsbApi> api) : m_previous(g_installed.Exchange(std::move(api)))
{
}

ScopedUsbApi::~ScopedUsbApi()
{
    InstallUsbApi(m_previous);
}

} // namespace platform::usb
