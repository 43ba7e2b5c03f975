#pragma once
// USB devices on Linux: discovery from sysfs (<root>/bus/usb/devices, where
// a device is named <bus>-<port>[.<port>...], a name that is its location:
// it stays while the device stays in its port), control transfers through
// libusb on the device found again by bus and port numbers, once it shows the
// vendor and product the path names. A machine without
// USB (no such folder) has no devices; that is not an error.
#include <platform/usb/UsbApi.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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

    // A device libusb lists: where it sits and what it says it is.
    struct PresentDevice
    {
        int bus = 0;
        std::vector<int> ports;
        uint16_t vendorId = 0;
        uint16_t productId = 0;
    };
    // The index of the device a path names among those present: the one at
    // the path's bus and ports, and only when it has the path's vendor and
    // product (another device may sit in that port by now; nothing of it is
    // touched). -1, with `error`, otherwise.
    static int SelectDevice(const std::string& devicePath, const std::vector<PresentDevice>& present, int& error);

private:
    // libusb is set up on first use, so discovery never needs it.
    libusb_context* Context(int& error);

    std::string m_root;
    std::mutex m_lock;
    libusb_context* m_context = nullptr;
};

} // namespace platform::usb
