#include "Zellary/ZellaryProcessor.h"

#include <ql/Array.h>
#include <ql/DebugOutput.h>

namespace {

const char16_t kDevicePid[] = u"-DEVICE_PID=";
const char16_t kDeviceVid[] = u"-DEVICE_VID=";
const char16_t kBootloaderPid[] = u"-DEVICE_BOOTLOADER_PID=";
const char16_t kDefaultImageName[] = u"kq27_xmos_update_0x0100.bin";

// A whole decimal number of at most five digits' worth (leading zeros
// aside); false for anything else: a sign, a hex prefix, a blank, a letter.
bool ParseDecimalId(const QL::WString& value, int32_t& number)
{
    if (value.IsEmpty())
        return false;
    int64_t parsed = 0;
    for (int32_t i = 0; i < value.GetLength(); ++i) {
        const char16_t c = value.GetAt(i);
        if (c < u'0' || c > u'9')
            return false;
        parsed = parsed * 10 + (c - u'0');
        if (parsed > 0xFFFF)
            parsed = 0x10000;  // out of range whatever follows
    }
    number = static_cast<int32_t>(parsed);
    return true;
}

// A USB id option's value (decimal). A value that is not a whole decimal
// number, or one a USB id cannot take, would silently never match the mixer:
// it is refused with a log line, and the option counts as not given.
bool ReadUsbId(const QL::WString& commandLine, const char16_t* option, int32_t& id)
{
    QL::WString value;
    if (!LUpdateProcessor::ParseCommandLineOption(commandLine, QL::WString(option), value))
        return false;
    int32_t number = 0;
    if (!ParseDecimalId(value, number) || number > 0xFFFF) {
        QL::LDebugOutput::Get().Narrow() << "LUpdateProcessor: " << QL::ToUTF8String(QL::WString(option))
                                         << QL::ToUTF8String(value)
                                         << " refused: a USB id is a decimal number in 0..65535;"
                                         << " the default is used" << std::endl;
        return false;
    }
    id = number;
    return true;
}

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
    // Decimal values; the vendor id only together with the product id.
    if (ReadUsbId(commandLine, kDevicePid, runtimeProductId))
        ReadUsbId(commandLine, kDeviceVid, vendorId);
    ReadUsbId(commandLine, kBootloaderPid, updateProductId);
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
