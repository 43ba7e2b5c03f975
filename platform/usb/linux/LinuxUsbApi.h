#pragma once
// USB devices on Linux: discovery from sysfs (<root>/bus/usb/devices, where
// a device is named <bus>-<port>[.<port>...], a name that is its location:
// it stays while the device stays in its port), control transfers through
// libusb on the device found again by bus and port numbers. A machine without
// USB (no such folder) has no devices; that is not an error.
#include <platform/usb/UsbApi.h>

#include <mutex>
#include <string>

struct libusb_context;

namespace platform::usb {

class LinuxUsbApi final : public UsbApi
{
public:
    // `sysfsRoot` is "/sys" on a running system; tests point it at a tree.
    explicit LinuxUsbApi(std::string sysfsRoot = "/sys");
    ~LinuxUsbApi() override;

    bool EnumerateDevices(std::vector<DeviceRecord>& out) override;
    std::unique_ptr<UsbConnection> Open(const std::string& devicePath, int& error) override;

    // Whether a sysfs entry name is a device (not a root hub or interface).
    static bool IsDeviceName(const std::string& name);
    // Bus and port numbers of a location ("1-2.3": bus 1, ports 2 and 3).
    static bool ParseLocation(const std::string& location, int& bus, std::vector<int>& ports);

private:
    // libusb is set up on first use, so discovery never needs it.
    libusb_context* Context(int& error);

    std::string m_root;
    std::mutex m_lock;
    libusb_context* m_context = nullptr;
};

} // namespace platform::usb
