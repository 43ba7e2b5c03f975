// USB discovery from sysfs, against synthetic trees laid out as the kernel
// lays them out: devices under devices/, linked from bus/usb/devices.
#include <platform/usb/linux/LinuxUsbApi.h>

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using platform::usb::DeviceRecord;
using platform::usb::LinuxUsbApi;
namespace fs = std::filesystem;

class SysfsTree
{
public:
    // A device folder at `realPath` (below devices/) with its attributes,
    // linked as bus/usb/devices/<name>. Empty attribute values are left out.
    void AddDevice(const std::string& realPath, const std::string& vendor, const std::string& product,
                   const std::string& release)
    {
        const fs::path device = fs::path(m_root.Path()) / "devices" / realPath;
        fs::create_directories(device);
        const auto write = [&](const char* name, const std::string& value) {
            if (!value.empty())
                std::ofstream(device / name) << value << "\n";
        };
        write("idVendor", vendor);
        write("idProduct", product);
        write("bcdDevice", release);
        const fs::path links = fs::path(m_root.Path()) / "bus/usb/devices";
        fs::create_directories(links);
        fs::create_directory_symlink(device, links / device.filename());
    }

    const std::string& Root() const { return m_root.Path(); }

private:
    qltest::TempFolder m_root;
};

TEST(SysfsDiscovery, ListsDevicesWithIdsLocationsParentsAndPaths)
{
    SysfsTree tree;
    tree.AddDevice("pci0/usb1", "1d6b", "0002", "0515");                // root hub: not a device here
    tree.AddDevice("pci0/usb1/1-2", "2a4b", "8007", "0100");
    tree.AddDevice("pci0/usb1/1-2/1-2.4", "2A4B", "9007", "1203");     // behind a hub
    tree.AddDevice("pci0/usb1/1-2/1-2:1.0", "", "", "");                // an interface: skipped

    LinuxUsbApi api(tree.Root());
    std::vector<DeviceRecord> devices;
    ASSERT_TRUE(api.EnumerateDevices(devices));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].hardwareId, "USB\\VID_2A4B&PID_8007&REV_0100");
    EXPECT_EQ(devices[0].location, "1-2");
    EXPECT_EQ(devices[0].parentLocation, "usb1");
    EXPECT_EQ(devices[0].devicePath, "usb:1-2#vid_2a4b&pid_8007#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
    EXPECT_EQ(devices[1].hardwareId, "USB\\VID_2A4B&PID_9007&REV_1203");
    EXPECT_EQ(devices[1].location, "1-2.4");
    EXPECT_EQ(devices[1].parentLocation, "1-2");
}

TEST(SysfsDiscovery, AnUnreadableReleaseLeavesTheReleaseOutOfTheHardwareId)
{
    SysfsTree tree;
    tree.AddDevice("usb2/2-1", "2a4b", "8007", "");
    LinuxUsbApi api(tree.Root());
    std::vector<DeviceRecord> devices;
    ASSERT_TRUE(api.EnumerateDevices(devices));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].hardwareId, "USB\\VID_2A4B&PID_8007");
    EXPECT_EQ(devices[0].location, "2-1");
}

// A release that is not one to four hexadecimal digits is no release, whatever
// a lenient number reader would make of it.
TEST(SysfsDiscovery, AReleaseThatIsNotHexadecimalDigitsIsNoRelease)
{
    const std::string cases[] = {std::string("\0", 1), std::string("\0'", 2), "-1", "+12", " 12", "0x1", "12g", "12345"};
    for (const std::string& release : cases) {
        SCOPED_TRACE(release);
        SysfsTree tree;
        tree.AddDevice("usb2/2-1", "2a4b", "8007", release);
        LinuxUsbApi api(tree.Root());
        std::vector<DeviceRecord> devices;
        ASSERT_TRUE(api.EnumerateDevices(devices));
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].hardwareId, "USB\\VID_2A4B&PID_8007");
    }
}

TEST(SysfsDiscovery, AMachineWithoutUsbHasNoDevicesAndNoError)
{
    qltest::TempFolder empty;
    LinuxUsbApi api(empty.Path());
    std::vector<DeviceRecord> devices{DeviceRecord()};
    EXPECT_TRUE(api.EnumerateDevices(devices));
    EXPECT_TRUE(devices.empty());
}

TEST(SysfsDiscovery, TheRunningSystemCanBeListed)
{
    // Whatever this machine has (a build machine: no USB at all), listing
    // it works and names only devices.
    LinuxUsbApi api;
    std::vector<DeviceRecord> devices;
    EXPECT_TRUE(api.EnumerateDevices(devices));
    for (const DeviceRecord& device : devices)
        EXPECT_TRUE(LinuxUsbApi::IsDeviceName(device.location)) << device.location;
}

TEST(SysfsDiscovery, DeviceNamesAndLocations)
{
    struct Case
    {
        const char* name;
        bool device;
        int bus;
        std::vector<int> ports;
    };
    const Case cases[] = {
        {"1-2", true, 1, {2}},       {"3-1.4.2", true, 3, {1, 4, 2}}, {"usb1", false, 0, {}},
        {"1-2:1.0", false, 0, {}},   {"1-", false, 0, {}},            {"-2", false, 0, {}},
        {"1-2..3", false, 0, {}},    {"1-2.x", false, 0, {}},
    };
    for (const Case& c : cases) {
        int bus = 0;
        std::vector<int> ports;
        EXPECT_EQ(LinuxUsbApi::ParseLocation(c.name, bus, ports), c.device) << c.name;
        if (c.device) {
            EXPECT_EQ(bus, c.bus) << c.name;
            EXPECT_EQ(ports, c.ports) << c.name;
        }
    }
}

TEST(SysfsDiscovery, OpeningADeviceThatIsNotThereFailsCleanly)
{
    // On a build machine libusb finds no device at all; on any machine,
    // nothing sits at port 99 of bus 99.
    LinuxUsbApi api;
    int error = 0;
    EXPECT_EQ(api.Open(platform::usb::MakeDevicePath("99-99", 0x2a4b, 0x9007), error), nullptr);
    EXPECT_LT(error, 0);
    EXPECT_EQ(api.Open("not a device path", error), nullptr);
}

// The device a path names is found again by its port, but opened only when
// it is still the device the path names: a port holds whatever is plugged in
// now, and nothing of another device is claimed.
TEST(LinuxUsbOpen, TakesTheDeviceAtThePortOnlyWithThePathsIds)
{
    using Present = LinuxUsbApi::PresentDevice;
    const std::vector<Present> present = {
        {1, {2}, 0x2a4b, 0x8007},     // the mixer in its runtime identity
        {1, {3, 1}, 0x2a4b, 0x9007},  // a mixer in update mode behind a hub
        {2, {2}, 0x046d, 0xc52b},     // something else on another bus
    };
    struct Case
    {
        std::string path;
        int index;
    };
    const Case cases[] = {
        {platform::usb::MakeDevicePath("1-3.1", 0x2a4b, 0x9007), 1},
        {platform::usb::MakeDevicePath("1-2", 0x2a4b, 0x8007), 0},
        {platform::usb::MakeDevicePath("1-2", 0x2a4b, 0x9007), -1},  // the same port, another product
        {platform::usb::MakeDevicePath("2-2", 0x2a4b, 0x9007), -1},  // another vendor there
        {platform::usb::MakeDevicePath("1-3", 0x2a4b, 0x9007), -1},  // the hub's port, not the device's
        {platform::usb::MakeDevicePath("1-4", 0x2a4b, 0x8007), -1},  // nothing there
        {"usb:1-2#vid_2a4b#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", -1},  // no product named
        {"usb:1-2#vid_2a4b&pid_8007", -1},
        {"usb:1-2#vid_2a4g&pid_8007#x", -1},
    };
    for (const Case& c : cases) {
        int error = 1;
        EXPECT_EQ(LinuxUsbApi::SelectDevice(c.path, present, error), c.index) << c.path;
        EXPECT_EQ(error, c.index >= 0 ? 0 : platform::usb::kErrorNotFound) << c.path;
    }
}

TEST(DevicePaths, CarryTheLocationBack)
{
    std::string location;
    ASSERT_TRUE(platform::usb::LocationOfDevicePath(platform::usb::MakeDevicePath("1-2.3", 1, 2), location));
    EXPECT_EQ(location, "1-2.3");
    EXPECT_FALSE(platform::usb::LocationOfDevicePath("usb:#vid_0001", location));
    EXPECT_FALSE(platform::usb::LocationOfDevicePath("sim:1-2#x", location));
    uint16_t vendor = 0;
    uint16_t product = 0;
    ASSERT_TRUE(platform::usb::IdsOfDevicePath(platform::usb::MakeDevicePath("1-2.3", 0xABCD, 0x9007), vendor, product));
    EXPECT_EQ(vendor, 0xABCD);
    EXPECT_EQ(product, 0x9007);
}

} // namespace
