#include "Engine/USB_DFU/PlatformSpecificMemberData.h"

#include "Engine/USB_DFU/RegistryKey.h"

#include <ql/DebugOutput.h>

#include <platform/audiodriver/AudioDriverApi.h>

#include <iostream>

using QL::WString;
using Data = LUpdateEngine::PlatformSpecificMemberData;

const char16_t kDriverInterfaceId[] = u"{d58471f8-2a4c-4860-a699-48bfb73a6313}";
const char16_t kDriverKeyPath[] = u"Software\\Corvane\\Audio\\Drivers\\{d58471f8-2a4c-4860-a699-48bfb73a6313}";
const char16_t kUninstallKeyPath[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

namespace {

constexpr int32_t kLocalMachine = 2;
// The error a missing property reports (no such value).
constexpr int kPropertyMissing = 2;

int32_t HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return 0;
}

// The four hex digits after `marker` (found in an upper-cased copy, read
// from the text itself); false when the marker is missing.
bool ReadHexAfter(const WString& text, const char16_t* marker, int32_t& value)
{
    value = 0;
    const int32_t at = text.ToUpper().Find(WString(marker));
    if (at < 0)
        return false;
    const int32_t length = text.GetLength();
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t position = at + 4 + i;
        value = value * 16 + (position < length ? HexDigit(text.GetAt(position)) : 0);
    }
    return true;
}

} // namespace

Data::PlatformSpecificMemberData() = default;
Data::~PlatformSpecificMemberData() = default;

bool Data::OpenDeviceSet(DeviceSet& set)
{
    return platform::usb::CurrentUsbApi()->EnumerateDevices(set);
}

WString Data::GetDeviceRegistryPropertyWStr(const platform::usb::DeviceRecord& device, Property property)
{
    const std::string& text = property == HardwareId ? device.hardwareId : device.location;
    if (text.empty()) {
        std::cerr << "DEBUG: error in GetDeviceRegistryPropertyWStr (" << static_cast<int32_t>(E_FAIL) << ", "
                  << kPropertyMissing << ")" << std::endl;
        return WString();
    }
    // The record's size bounds the text; a NUL inside ends it earlier.
    return WString(text.c_str());
}

WString Data::GetParentLocationInformation(const platform::usb::DeviceRecord& device)
{
    return WString(device.parentLocation.c_str());
}

void Data::ParseVidAndPid(const WString& text, int32_t& vendorId, int32_t& productId)
{
    ReadHexAfter(text, u"VID_", vendorId);
    ReadHexAfter(text, u"PID_", productId);
}

void Data::BcdToVersion(uint16_t release, FirmwareVersion& version)
{
    version.majorNumber = 10 * (release >> 12) + ((release >> 8) & 15);
    version.minorNumber = (release >> 4) & 15;
    version.buildNumber = release & 15;
    version.revisionNumber = 0;
    version.text = release != 0 ? WString::Format(u"%d.%d.%d", version.majorNumber, version.minorNumber,
                                                  version.buildNumber)
                                : WString();
}

QLRESULT Data::ReadDeviceRevision(DeviceDefinitionEx& record, const WString& hardwareId)
{
    record.version = FirmwareVersion();
    if (record.inUpdateMode)
        return S_FALSE;
    int32_t release = 0;
    if (!ReadHexAfter(hardwareId, u"REV_", release))
        return E_FAIL;
    BcdToVersion(static_cast<uint16_t>(release), record.version);
    return S_OK;
}

QLRESULT Data::FindDevice(DeviceDefinitionEx& record, const DeviceSet* set)
{
    record.version.text.Clear();
    // What a probe finds is what holds now: an earlier identity or path
    // must not survive it. The location stays: only that port is accepted.
    record.inUpdateMode = false;
    record.audioInterfacePath.Clear();
    record.usbDevicePath.Clear();
    DeviceSet own;
    if (set == nullptr) {
        if (!OpenDeviceSet(own))
            return E_FAIL;
        set = &own;
    }
    const DeviceDefinition& definition = record.definition;
    QLRESULT result = E_FAIL;
    for (const platform::usb::DeviceRecord& device : *set) {
        if (result >= 0)
            break;
        const WString hardwareId = GetDeviceRegistryPropertyWStr(device, HardwareId);
        int32_t vendorId = 0;
        int32_t productId = 0;
        ParseVidAndPid(hardwareId, vendorId, productId);
        const bool update = vendorId == definition.updateModeVendorId && productId == definition.updateModeProductId;
        const bool runtime = vendorId == definition.normalModeVendorId && productId == definition.normalModeProductId;
        if (!update && !runtime)
            continue;
        const WString location = GetDeviceRegistryPropertyWStr(device, LocationInformation);
        if (!record.location.IsEmpty() && location != record.location)
            continue;
        if (update) {
            record.usbDevicePath = WString(device.devicePath.c_str());
        } else {
            FindAudioDeviceInterface(record, location);
            if (record.audioInterfacePath.IsEmpty())
                continue;
        }
        // Only a device that passed every check claims the location.
        record.location = location;
        record.inUpdateMode = update;
        result = S_OK;
        ReadDeviceRevision(record, hardwareId);
    }
    return result;
}

QLRESULT Data::FindAudioDeviceInterface(DeviceDefinitionEx& record, const WString& location)
{
    std::vector<platform::audiodriver::TopologyInterface> interfaces;
    if (!platform::audiodriver::CurrentAudioDriver()->EnumerateTopologyInterfaces(interfaces))
        return E_FAIL;
    const WString driverId = WString(kDriverInterfaceId).ToUpper();
    for (const platform::audiodriver::TopologyInterface& topology : interfaces) {
        const WString path(topology.devicePath.c_str());
        if (path.ToUpper().Find(driverId) < 0)
            continue;
        int32_t vendorId = 0;
        int32_t productId = 0;
        ParseVidAndPid(path, vendorId, productId);
        if (vendorId != record.definition.normalModeVendorId || productId != record.definition.normalModeProductId)
            continue;
        if (WString(topology.location.c_str()) != location && WString(topology.parentLocation.c_str()) != location)
            continue;
        record.audioInterfacePath = path;
        return S_OK;
    }
    return E_FAIL;
}

QLRESULT Data::FindDfuDevice(DeviceDefinitionEx& record)
{
    DeviceSet set;
    if (!OpenDeviceSet(set))
        return E_FAIL;
    for (const platform::usb::DeviceRecord& device : set) {
        const WString path(device.devicePath.c_str());
        int32_t vendorId = 0;
        int32_t productId = 0;
        ParseVidAndPid(path, vendorId, productId);
        if (vendorId != record.definition.updateModeVendorId || productId != record.definition.updateModeProductId)
            continue;
        // Only the mixer at the port the scan found: another mixer already
        // in update mode must never be taken for it.
        if (WString(device.location.c_str()) != record.location)
            continue;
        if (!record.usbDevicePath.IsEmpty() && record.usbDevicePath == path)
            return S_FALSE;
        record.usbDevicePath = path;
        return S_OK;
    }
    record.usbDevicePath.Clear();
    return E_FAIL;
}

QLRESULT Data::OpenFirmwareImage(const WString& path)
{
    return LoadFirmwareImage(path, firmwareImage);
}

QLRESULT Data::LoadFirmwareImage(const WString& path, QL::RCPtr<LFirmwareImage>& image)
{
    image = LFirmwareImage::Create();
    if (QL::Failed(image->Open(path)))
        return E_FAIL;
    const QLRESULT sized = image->SetBlockSize(kBlockSize);
    return sized == S_OK ? S_OK : E_FAIL;
}

QLRESULT Data::SuppressAutomaticFirmwareUpdates(bool on)
{
    const QL::RCPtr<QL::LRegistryKey> key =
        QL::LRegistryKey::Create(kLocalMachine, WString(kDriverKeyPath) + WString(u"\\FirmwareUpdate"), false);
    QL::VariantEx value;
    const uint8_t flag = on ? 1 : 0;
    value.Set(QL::Variant::TypeBool, &flag, 1);
    if (!key || QL::Failed(key->SetValue(WString(u"SuppressAutoUpdates"), value)))
        QL::LDebugOutput::Get().Narrow() << "LUpdateEngine: the driver's automatic updates could not be switched "
                                         << (on ? "off" : "on") << " (registry write refused)" << std::endl;
    return S_OK;
}
