#pragma once
// The USB updater's processor: the one device it looks for, named by its USB
// ids (the maker's vendor id; runtime product 0x8007, update-mode product
// 0x9007, or those of "-DEVICE_VID=", "-DEVICE_PID=" and
// "-DEVICE_BOOTLOADER_PID="), and its default image file.
#include "Engine/UpdateProcessor.h"

#include <cstdint>

class LZellaryProcessor : public LUpdateProcessor
{
public:
    // The maker's USB vendor id.
    static constexpr int32_t kMakerVendorId = 0x2A4B;
    static constexpr int32_t kRuntimeProductId = 0x8007;
    static constexpr int32_t kUpdateModeProductId = 0x9007;

    static QL::RCPtr<LUpdateProcessor> Create();

    // The definition the command line asks for.
    static LUpdateEngineInterface::DeviceDefinition DefinitionFor(const QL::WString& commandLine);

protected:
    void BuildDeviceDefinitions() override;
    void SetFirmwareFileFromOptions() override;
};
