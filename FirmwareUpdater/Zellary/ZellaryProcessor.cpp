#include "Zellary/ZellaryProcessor.h"

#include <ql/Array.h>

namespace {

const char16_t kDevicePid[] = u"-DEVICE_PID=";
const char16_t kDeviceVid[] = u"-DEVICE_VID=";
const char16_t kBootloaderPid[] = u"-DEVICE_BOOTLOADER_PID=";
const char16_t kDefaultImageName[] = u"kq27_xmos_update_0x0100.bin";

} // namespace

QL::RCPtr<LUpdateProcessor> LZellaryProcessor::Create()
{
    return QL::RCPtr<LUpdateProcessor>(new LZellaryProcessor());
}

LUpdateEngineInterface::DeviceDefinition LZellaryProcessor::DefinitionFor(const QL::WString& commandLine)
{
    LUpdateEngineInterface::DeviceDefinition definition;
    int32_t vendorId = kMakerVendorId;
    int32_t runtimeProductId = kRuntimeProductId;
    int32_t updateProductId = kUpdateModeProductId;
    QL::WString value;
    // Decimal values; the vendor id only together with the product id.
    if (ParseCommandLineOption(commandLine, QL::WString(kDevicePid), value)) {
        runtimeProductId = value.ToInt();
        if (ParseCommandLineOption(commandLine, QL::WString(kDeviceVid), value))
            vendorId = value.ToInt();
    }
    if (ParseCommandLineOption(commandLine, QL::WString(kBootloaderPid), value))
        updateProductId = value.ToInt();
    definition.normalModeVendorId = vendorId;
    definition.normalModeProductId = runtimeProductId;
    definition.updateModeVendorId = vendorId;
    definition.updateModeProductId = updateProductId;
    return definition;
}

void LZellaryProcessor::BuildDeviceDefinitions()
{
    QL::Array<LUpdateEngineInterface::DeviceDefinition> definitions;
    definitions.AddItem(DefinitionFor(GetCommandLine()));
    GetEngine()->SetDeviceDefinitions(definitions);
}

void LZellaryProcessor::SetFirmwareFileFromOptions()
{
    ApplyFirmwareFileOptions(QL::WString(kDefaultImageName));
}
