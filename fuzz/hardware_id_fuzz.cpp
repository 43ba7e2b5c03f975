// Hardware ids come from the device and the operating system: any text. The
// vendor, product and release read from one must be what a plain model reads:
// the four characters after the first "VID_", "PID_" or "REV_" (in either
// case), each a hexadecimal digit or else 0, and the end of the text as 0; a
// missing "REV_" is no version. And an id made from three numbers reads back
// as those numbers.
// fuzz-link: updater_usb_engine
#include "Engine/USB_DFU/PlatformSpecificMemberData.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using Data = LUpdateEngine::PlatformSpecificMemberData;

std::optional<int32_t> ModelHexAfter(const std::u16string& text, const std::u16string& marker)
{
    std::u16string upper = text;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    const size_t at = upper.find(marker);
    if (at == std::u16string::npos)
        return std::nullopt;
    int32_t value = 0;
    for (size_t i = at + 4; i < at + 8; ++i) {
        const char16_t c = i < text.size() ? text[i] : u'0';
        const int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F'                                 ? c - u'A' + 10
                                                                                   : 0;
        value = value * 16 + digit;
    }
    return value;
}

void Check(const std::u16string& text)
{
    int32_t vendor = -1, product = -1;
    Data::ParseVidAndPid(QL::WString(text.c_str()), vendor, product);
    if (vendor != ModelHexAfter(text, u"VID_").value_or(0) || product != ModelHexAfter(text, u"PID_").value_or(0))
        std::abort();

    LUpdateEngine::DeviceDefinitionEx record;
    record.inUpdateMode = false;
    const QLRESULT result = Data::ReadDeviceRevision(record, QL::WString(text.c_str()));
    const std::optional<int32_t> release = ModelHexAfter(text, u"REV_");
    LUpdateEngineInterface::FirmwareVersion expected;
    if (release)
        Data::BcdToVersion(static_cast<uint16_t>(*release), expected);
    if ((result == S_OK) != release.has_value() || record.version.majorNumber != expected.majorNumber ||
        record.version.minorNumber != expected.minorNumber || record.version.buildNumber != expected.buildNumber ||
        !(record.version.text == expected.text))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The text as UTF-16 units, without the NULs a wide text cannot hold.
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit != 0)
            text += unit;
    }
    Check(text);
    // The same bytes as narrow characters, where the markers are found quickly.
    std::u16string narrow;
    for (size_t i = 0; i < size; ++i)
        if (data[i] != 0)
            narrow += static_cast<char16_t>(data[i]);
    Check(narrow);

    FuzzedDataProvider input(data, size);
    const uint16_t vendor = input.ConsumeIntegral<uint16_t>();
    const uint16_t product = input.ConsumeIntegral<uint16_t>();
    const uint16_t release = input.ConsumeIntegral<uint16_t>();
    const std::string made = platform::usb::MakeHardwareId(vendor, product, release);
    const std::u16string wide(made.begin(), made.end());
    int32_t readVendor = -1, readProduct = -1;
    Data::ParseVidAndPid(QL::WString(wide.c_str()), readVendor, readProduct);
    LUpdateEngine::DeviceDefinitionEx record;
    LUpdateEngineInterface::FirmwareVersion expected;
    Data::BcdToVersion(release, expected);
    if (readVendor != vendor || readProduct != product ||
        Data::ReadDeviceRevision(record, QL::WString(wide.c_str())) != S_OK ||
        record.version.majorNumber != expected.majorNumber || record.version.minorNumber != expected.minorNumber ||
        record.version.buildNumber != expected.buildNumber)
        std::abort();
    return 0;
}
