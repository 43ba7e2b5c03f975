// USB devices are found in sysfs, whose folder names and attribute files the
// kernel (and through it the device) fills: any names, any bytes. A tree made
// from the input is listed, and what is found must be what a plain model
// finds: the folders named "<bus>-<port>[.<port>...]" (numbers of one to
// three digits, at most seven ports), in name order, each with the hardware
// id its "idVendor", "idProduct" and "bcdDevice" give when they hold one to
// four hexadecimal digits (a trailing line end or blank allowed), none when
// the ids cannot be read, no release when only that one cannot.
// fuzz-link: platform_usb
#include <platform/usb/linux/LinuxUsbApi.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool ModelIsDeviceName(const std::string& name)
{
    const size_t dash = name.find('-');
    if (dash == std::string::npos)
        return false;
    const auto number = [](const std::string& part) {
        return !part.empty() && part.size() <= 3 &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!number(name.substr(0, dash)))
        return false;
    size_t ports = 0;
    for (size_t start = dash + 1;;) {
        const size_t dot = name.find('.', start);
        if (!number(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start)) || ++ports > 7)
            return false;
        if (dot == std::string::npos)
            return true;
        start = dot + 1;
    }
}

std::optional<uint16_t> ModelHex(const std::optional<std::string>& content)
{
    if (!content)
        return std::nullopt;
    std::string line = content->substr(0, content->find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    if (line.empty() || line.size() > 4 || !std::all_of(line.begin(), line.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }))
        return std::nullopt;
    return static_cast<uint16_t>(std::stoul(line, nullptr, 16));
}

std::string Name(FuzzedDataProvider& input)
{
    // Mostly device-like names, with the odd character a folder may hold.
    static const char kAlphabet[] = "0123456789-.-.-0123:ab_ \x01\xff";
    std::string name;
    for (size_t n = input.ConsumeIntegralInRange<size_t>(1, 14); n > 0; --n)
        name += kAlphabet[input.ConsumeIntegralInRange<size_t>(0, sizeof kAlphabet - 2)];
    return name == "." || name == ".." ? "x" : name;
}

std::optional<std::string> Attribute(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return std::nullopt;  // no such file
    case 1: return input.ConsumeRandomLengthString(12);
    default: {
        char text[16];
        std::snprintf(text, sizeof text, input.ConsumeBool() ? "%04x\n" : "%X", input.ConsumeIntegral<uint16_t>());
        return std::string(text);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One tree for the whole run, removed when the fuzzer ends.
    static const struct Tree
    {
        fs::path path;
        Tree()
        {
            char pattern[] = "/tmp/sysfs_fuzz_XXXXXX";
            path = ::mkdtemp(pattern);
        }
        ~Tree() { fs::remove_all(path); }
    } tree;
    const fs::path& root = tree.path;
    const fs::path devices = root / "bus/usb/devices";
    fs::remove_all(root / "bus");
    fs::create_directories(devices);

    struct Expected
    {
        std::string hardwareId;
    };
    std::map<std::string, Expected> model;
    FuzzedDataProvider input(data, size);
    for (int n = input.ConsumeIntegralInRange<int>(0, 6); n > 0; --n) {
        const std::string name = Name(input);
        std::error_code error;
        if (!fs::create_directory(devices / name, error))
            continue;  // a name used twice
        std::optional<std::string> contents[3];
        static const char* const kFiles[] = {"idVendor", "idProduct", "bcdDevice"};
        for (int f = 0; f < 3; ++f) {
            contents[f] = Attribute(input);
            if (contents[f])
                std::ofstream(devices / name / kFiles[f], std::ios::binary) << *contents[f];
        }
        if (!ModelIsDeviceName(name))
            continue;
        const auto vendor = ModelHex(contents[0]), product = ModelHex(contents[1]), release = ModelHex(contents[2]);
        Expected expected;
        if (vendor && product)
            expected.hardwareId = release ? platform::usb::MakeHardwareId(*vendor, *product, *release)
                                          : platform::usb::MakeHardwareId(*vendor, *product);
        model[name] = expected;
    }

    platform::usb::LinuxUsbApi api(root.string());
    std::vector<platform::usb::DeviceRecord> found;
    if (!api.EnumerateDevices(found) || found.size() != model.size())
        std::abort();
    size_t i = 0;
    for (const auto& [name, expected] : model) {
        const platform::usb::DeviceRecord& record = found[i++];
        std::string location;
        if (record.location != name || record.hardwareId != expected.hardwareId ||
            !platform::usb::LocationOfDevicePath(record.devicePath, location) || location != name)
            std::abort();
    }
    return 0;
}
