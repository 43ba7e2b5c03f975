#pragma once
// The USB engine's private state and its device look-ups: probing the USB
// devices for a definition, finding the driver's interface of a runtime
// device and the update-mode identity of a device, reading ids and versions,
// and the driver's automatic-update switch in the registry.
#include "Engine/USB_DFU/FirmwareImage.h"
#include "Engine/USB_DFU/UpdateEngine.h"
#include "Engine/USB_DFU/WinUsbDevice.h"

#include <platform/usb/UsbApi.h>

#include <cstdint>
#include <vector>

class LUpdateEngine::PlatformSpecificMemberData
{
public:
    // The device properties read from a USB device record.
    enum Property { HardwareId, LocationInformation };
    using DeviceSet = std::vector<platform::usb::DeviceRecord>;

    static constexpr uint16_t kDefaultRequestValue = 2000;

    PlatformSpecificMemberData();
    ~PlatformSpecificMemberData();

    // Opens a set of the present USB devices; false when it cannot be.
    static bool OpenDeviceSet(DeviceSet& set);

    // Probes for the record's device (in the set given, else in a new one).
    QLRESULT FindDevice(DeviceDefinitionEx& record, const DeviceSet* set);
    // The driver's interface of the runtime identity at `location`: stores
    // its path; 0, or E_FAIL when there is none.
    QLRESULT FindAudioDeviceInterface(DeviceDefinitionEx& record, const QL::WString& location);
    // The update-mode identity at the record's location, present now: 1 when
    // the stored path is that device, 0 when found (path stored), else E_FAIL
    // (and a stored path that is gone is dropped).
    QLRESULT FindDfuDevice(DeviceDefinitionEx& record);

    // A property's text, up to its first NUL; empty (and one debug line on
    // stderr) when the property is missing.
    static QL::WString GetDeviceRegistryPropertyWStr(const platform::usb::DeviceRecord& device, Property property);
    static QL::WString GetParentLocationInformation(const platform::usb::DeviceRecord& device);
    // "VID_" and "PID_" followed by four hex digits each (either case); a
    // missing marker, a character that is no digit, or the end of the text
    // counts as 0.
    static void ParseVidAndPid(const QL::WString& text, int32_t& vendorId, int32_t& productId);
    // The version from "REV_" (update-mode identity: 0.0.0 and 1).
    static QLRESULT ReadDeviceRevision(DeviceDefinitionEx& record, const QL::WString& hardwareId);
    static void BcdToVersion(uint16_t release, FirmwareVersion& version);

    // Sets "SuppressAutoUpdates" under the driver's key; always 0. A
    // failure is logged, never thrown (this also runs on the job thread).
    static QLRESULT SuppressAutomaticFirmwareUpdates(bool on);

    // A new image in place of the one held, opened with 64-byte blocks.
    QLRESULT OpenFirmwareImage(const QL::WString& path);
    // A new image of the file, opened with 64-byte blocks (its bytes read):
    // 0, or E_FAIL when the download could not take it.
    static QLRESULT LoadFirmwareImage(const QL::WString& path, QL::RCPtr<LFirmwareImage>& image);

    static constexpr uint16_t kBlockSize = 64;

    // The current device: an index into the found devices (-1 none).
    int32_t currentDevice = -1;
    bool requestFlag = false;
    int32_t requestValue = kDefaultRequestValue;
    // The image and the DFU connection of the download (job thread only).
    QL::RCPtr<LFirmwareImage> firmwareImage;
    WinUsbDevice winUsbDevice;
};

// The driver's interface id, and the registry keys of the driver.
extern const char16_t kDriverInterfaceId[];
extern const char16_t kDriverKeyPath[];
extern const char16_t kUninstallKeyPath[];
