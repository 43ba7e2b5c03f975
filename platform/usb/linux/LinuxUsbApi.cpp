#include <platform/usb/linux/LinuxUsbApi.h>

#include <libusb.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace platform::usb {

namespace {

// The first line of a sysfs attribute, trimmed; false when unreadable.
bool ReadAttribute(const std::string& path, std::string& value)
{
    std::ifstream in(path);
    if (!in || !std::getline(in, value))
        return false;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ' || value.back() == '\r'))
        value.pop_back();
    return true;
}

bool ReadHex16(const std::string& path, uint16_t& value)
{
    // Hexadecimal digits only: strtoul would also take blanks, a sign, "0x"
    // or an empty text before a NUL byte, and read "-1" or "\0" as a number.
    std::string text;
    if (!ReadAttribute(path, text) || text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
        return false;
    value = static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

std::string BaseName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class LibusbConnection final : public UsbConnection
{
public:
    explicit LibusbConnection(libusb_device_handle* handle) : m_handle(handle) {}
    ~LibusbConnection() override
    {
        libusb_release_interface(m_handle, 0);
        libusb_close(m_handle);
    }

    int ControlTransfer(const SetupPacket& setup, uint8_t* data, uint32_t timeoutMs) override
    {
        const int result = libusb_control_transfer(m_handle, setup.requestType, setup.request, setup.value, setup.index,
                                                   data, setup.length, timeoutMs);
        return result >= 0 ? result : (result >= -12 ? result : kErrorOther);
    }

private:
    libusb_device_handle* m_handle;
};

} // namespace

LinuxUsbApi::LinuxUsbApi(std::string sysfsRoot) : m_root(std::move(sysfsRoot))
{
}

LinuxUsbApi::~LinuxUsbApi()
{
    if (m_context != nullptr)
        libusb_exit(m_context);
}

bool LinuxUsbApi::IsDeviceName(const std::string& name)
{
    int bus = 0;
    std::vector<int> ports;
    return ParseLocation(name, bus, ports);
}

bool LinuxUsbApi::ParseLocation(const std::string& location, int& bus, std::vector<int>& ports)
{
    ports.clear();
    const std::string::size_type dash = location.find('-');
    if (dash == std::string::npos || dash == 0)
        return false;
    const auto number = [](const std::string& text, int& value) {
        if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        value = std::atoi(text.c_str());
        return true;
    };
    if (!number(location.substr(0, dash), bus))
        return false;
    std::string::size_type start = dash + 1;
    for (;;) {
        const std::string::size_type dot = location.find('.', start);
        int port = 0;
        if (!number(location.substr(start, dot == std::string::npos ? std::string::npos : dot - start), port) ||
            ports.size() >= 7)
            return false;
        ports.push_back(port);
        if (dot == std::string::npos)
            return true;
        start = dot + 1;
    }
}

bool LinuxUsbApi::EnumerateDevices(std::vector<DeviceRecord>& out)
{
    out.clear();
    const std::string folder = m_root + "/bus/usb/devices";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return errno == ENOENT;  // no USB on this machine: nothing present
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (IsDeviceName(name))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const std::string device = folder + "/" + name;
        DeviceRecord record;
        record.location = name;
        uint16_t vendor = 0;
        uint16_t product = 0;
        uint16_t release = 0;
        const bool ids = ReadHex16(device + "/idVendor", vendor) && ReadHex16(device + "/idProduct", product);
        if (ids)
            record.hardwareId = ReadHex16(device + "/bcdDevice", release) ? MakeHardwareId(vendor, product, release)
                                                                          : MakeHardwareId(vendor, product);
        record.devicePath = MakeDevicePath(name, vendor, product);
        // The parent is the folder the device's real folder lies in.
        char resolved[PATH_MAX];
        if (::realpath(device.c_str(), resolved) != nullptr) {
            std::string real = resolved;
            const std::string::size_type slash = real.find_last_of('/');
            if (slash != std::string::npos && slash > 0)
                record.parentLocation = BaseName(real.substr(0, slash));
        }
        out.push_back(record);
    }
    return true;
}

libusb_context* LinuxUsbApi::Context(int& error)
{
    if (m_context == nullptr) {
        const int result = libusb_init(&m_context);
        if (result != 0) {
            m_context = nullptr;
            error = result;
            return nullptr;
        }
    }
    return m_context;
}

int LinuxUsbApi::SelectDevice(const std::string& devicePath, const std::vector<PresentDevice>& present, int& error)
{
    error = kErrorNotFound;
    std::string location;
    int bus = 0;
    std::vector<int> ports;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    if (!LocationOfDevicePath(devicePath, location) || !ParseLocation(location, bus, ports) ||
        !IdsOfDevicePath(devicePath, vendorId, productId))
        return -1;
    for (size_t i = 0; i < present.size(); ++i) {
        const PresentDevice& device = present[i];
        if (device.bus != bus || device.ports != ports)
            continue;
        if (device.vendorId != vendorId || device.productId != productId)
            return -1;  // another device in that port
        error = 0;
        return static_cast<int>(i);
    }
    return -1;
}

std::unique_ptr<UsbConnection> LinuxUsbApi::Open(const std::string& devicePath, int& error)
{
    error = kErrorNotFound;
    std::lock_guard<std::mutex> lock(m_lock);
    libusb_context* context = Context(error);
    if (context == nullptr)
        return nullptr;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) {
        error = static_cast<int>(count);
        return nullptr;
    }
    std::vector<PresentDevice> present;
    for (ssize_t i = 0; i < count; ++i) {
        PresentDevice device;
        device.bus = libusb_get_bus_number(list[i]);
        uint8_t numbers[8];
        const int depth = libusb_get_port_numbers(list[i], numbers, sizeof numbers);
        device.ports.assign(numbers, numbers + std::max(depth, 0));
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) == 0) {
            device.vendorId = descriptor.idVendor;
            device.productId = descriptor.idProduct;
        }
        present.push_back(device);
    }
    libusb_device_handle* handle = nullptr;
    const int index = SelectDevice(devicePath, present, error);
    if (index >= 0)
        error = libusb_open(list[index], &handle);
    libusb_free_device_list(list, 1);
    if (handle == nullptr)
        return nullptr;
    libusb_set_auto_detach_kernel_driver(handle, 1);
    error = libusb_claim_interface(handle, 0);
    if (error != 0) {
        libusb_close(handle);
        return nullptr;
    }
    return std::make_unique<LibusbConnection>(handle);
}

} // namespace platform::usb
