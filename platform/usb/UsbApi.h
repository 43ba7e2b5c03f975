#pragma once
// USB devices as the USB updater sees them: the devices present now, each
// with a hardware id ("USB\VID_xxxx&PID_xxxx&REV_xxxx"), a location that
// stays the same while the device stays in its port (also when it
// re-enumerates under another product id), its parent's location and a device
// path that names its vendor and product; and control transfers on one of
// them.
//
// Contract:
// - EnumerateDevices lists what is present at the moment of the call. A
//   property that cannot be read is an empty text.
// - Open claims interface 0 of the device the path names (the device at its
//   location, refused unless it has the path's vendor and product); the connection
//   releases it and closes the device when destroyed. A connection belongs to
//   the thread that uses it (one at a time).
// - ControlTransfer is synchronous: the byte count moved, or a negative error
//   (the k* codes below, as libusb numbers them) once the device answered
//   wrongly, vanished or the time-out ran out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::usb {

struct DeviceRecord
{
    std::string devicePath;
    std::string hardwareId;
    std::string location;
    std::string parentLocation;
};

struct SetupPacket
{
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
};

inline constexpr int kErrorIo = -1;
inline constexpr int kErrorInvalidParam = -2;
inline constexpr int kErrorAccess = -3;
inline constexpr int kErrorNoDevice = -4;
inline constexpr int kErrorNotFound = -5;
inline constexpr int kErrorBusy = -6;
inline constexpr int kErrorTimeout = -7;
inline constexpr int kErrorOverflow = -8;
inline constexpr int kErrorPipe = -9;  // the device stalled the request
inline constexpr int kErrorOther = -99;

class UsbConnection
{
public:
    virtual ~UsbConnection() = default;
    // `data` holds `setup.length` bytes (read into for device-to-host requests).
    virtual int ControlTransfer(const SetupPacket& setup, uint8_t* data, uint32_t timeoutMs) = 0;
};

class UsbApi
{
public:
    virtual ~UsbApi() = default;
    // false when the devices cannot be listed at all.
    virtual bool EnumerateDevices(std::vector<DeviceRecord>& out) = 0;
    // Null, with `error` set, when the device cannot be opened or claimed.
    virtual std::unique_ptr<UsbConnection> Open(const std::string& devicePath, int& error) = 0;
};

// "usb:<location>#vid_xxxx&pid_xxxx#{a5dcbf10-6530-11d2-901f-00c04fb951ed}":
// carries the vendor and product the updater reads from a path, and the
// location a backend needs to find the device again.
std::string MakeDevicePath(const std::string& location, uint16_t vendorId, uint16_t productId);
// The location a device path names; false for a path not made above.
bool LocationOfDevicePath(const std::string& devicePath, std::string& location);
// The vendor and product a device path names; false for a path not made above.
bool IdsOfDevicePath(const std::string& devicePath, uint16_t& vendorId, uint16_t& productId);
// "USB\VID_xxxx&PID_xxxx&REV_xxxx" (upper-case hexadecimal).
std::string MakeHardwareId(uint16_t vendorId, uint16_t productId, uint16_t release);
// Without a release: the device is still found, with version 0.0.0.
std::string MakeHardwareId(uint16_t vendorId, uint16_t productId);

// The environment variable that selects the simulated mixer (see
// sim/SimUsbConfig.h for its value) for the USB devices, the audio driver and
// the registry.
inline constexpr char kSimulatedUsbMixerVariable[] = "QL_SIMULATED_USB_MIXER";

// Chooses the backends once per process: with the variable set, the
// simulated mixer serves the USB devices and plays the audio driver, and an
// in-memory registry holds the driver's facts; otherwise the Linux backends
// (sysfs and libusb, no audio driver, the file registry). False when the
// variable's value cannot be read (reported on stderr; no device then).
bool SelectBackendsFromEnvironment();

// The devices in use: the installed backend, else the default one.
std::shared_ptr<UsbApi> CurrentUsbApi();
void InstallUsbApi(std::shared_ptr<UsbApi> api);

class ScopedUsbApi
{
public:
    explicit ScopedUsbApi(std::shared_ptr<UsbApi> api);
    ~ScopedUsbApi();
    ScopedUsbApi(const ScopedUsbApi&) = delete;
    ScopedUsbApi& operator=(const ScopedUsbApi&) = delete;

private:
    std::shared_ptr<UsbApi> m_previous;
};

} // namespace platform::usb
