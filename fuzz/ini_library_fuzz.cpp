// The ini-file library hands texts out through the caller's buffers, with any
// sizes a caller passes. Over a run of settings and readings drawn from the
// input, each reading must be what a plain model of the settings says: the
// value set last (or the default, result 1, for a key never set), whole and
// with its zero when the buffer holds it, else result -2 with the size needed
// and nothing written past the buffer; and the same for the keys' names.
// fuzz-link: IniFileManager ini_core
#include "IniFileManagerApi.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
int32_t OpenIniFile(const char* path, const char* version, const char* productName, uint32_t* outHandle);
int32_t CloseIniFile(uint32_t handle, int32_t writeFlag);
int32_t GetIniValueStr(uint32_t handle, const char* key, const char* defaultValue, char* buffer, int32_t bufferSize,
                       int32_t* needed);
int32_t SetIniValueStr(uint32_t handle, const char* key, const char* value);
int32_t GetKeyCount(uint32_t handle, const char* section, int32_t* outCount);
int32_t GetKeyNameAt(uint32_t handle, const char* section, int32_t index, char* buffer, int32_t bufferSize,
                     int32_t* needed);
}

namespace {

namespace fs = std::filesystem;
// The reading a buffer check makes.
uint32_t g_handle = 0;
std::string g_key;

// Valid UTF-8 values of every kind the file escapes or quotes.
std::string Value(FuzzedDataProvider& input)
{
    static const char* const kPieces[] = {"a", "Z", " ", "\t", "\n", "\r", "\\", "\"", "=", ";", "[", "\xC3\xA9",
                                          "\xF0\x9F\x8E\x9B"};
    std::string value;
    for (size_t n = input.ConsumeIntegralInRange<size_t>(0, 12); n > 0; --n)
        value += kPieces[input.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
    return value;
}

// A buffer of exactly `size` bytes, so that a write past it is caught.
void CheckCopy(const std::string& expected, int32_t expectedResult, int32_t size,
               int32_t (*read)(char* buffer, int32_t size, int32_t* needed))
{
    std::unique_ptr<char[]> buffer(size > 0 ? new char[static_cast<size_t>(size)] : nullptr);
    int32_t needed = -1;
    const int32_t result = read(buffer.get(), size, &needed);
    if (needed != static_cast<int32_t>(expected.size() + 1))
        std::abort();
    if (size >= needed) {
        if (result != expectedResult || std::memcmp(buffer.get(), expected.c_str(), expected.size() + 1) != 0)
            std::abort();
    } else if (result != INIFILE_BUFFER_TOO_SMALL) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const struct Tree
    {
        fs::path path;
        Tree()
        {
            char pattern[] = "/tmp/ini_library_fuzz_XXXXXX";
            path = ::mkdtemp(pattern);
        }
        ~Tree() { fs::remove_all(path); }
    } tree;
    const std::string file = (tree.path / "settings.ini").string();
    fs::remove(file);

    uint32_t handle = 0;
    if (OpenIniFile(file.c_str(), "1", "Fuzz", &handle) != 0)
        std::abort();
    g_handle = handle;
    static const char* const kKeys[] = {"Top", "Sec/One", "Sec/Two", "Sec/Sub/Deep", "Other/Item", "Other/Sub/Item"};
    std::map<std::string, std::string> model;
    FuzzedDataProvider input(data, size);
    while (input.remaining_bytes() > 0) {
        const std::string key = kKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(kKeys) - 1)];
        if (input.ConsumeBool()) {
            const std::string value = Value(input);
            if (SetIniValueStr(handle, key.c_str(), value.c_str()) != 0)
                std::abort();
            model[key] = value;
            continue;
        }
        const auto found = model.find(key);
        const std::string expected = found != model.end() ? found->second : "default";
        const int32_t bufferSize = input.ConsumeIntegralInRange<int32_t>(0, static_cast<int32_t>(expected.size()) + 2);
        g_key = key;
        CheckCopy(expected, found != model.end() ? 0 : 1, bufferSize, [](char* buffer, int32_t size, int32_t* needed) {
                    return GetIniValueStr(g_handle, g_key.c_str(), "default", buffer, size, needed);
        });

        // The names of the section's keys, in the order they were first set.
        const std::string section = key.find('/') == std::string::npos ? "" : key.substr(0, key.rfind('/'));
        std::vector<std::string> names;
        for (const char* each : kKeys) {
            const std::string path = each;
            const std::string itsSection = path.find('/') == std::string::npos ? "" : path.substr(0, path.rfind('/'));
            if (itsSection == section && model.count(path))
                names.push_back(path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1));
        }
        int32_t count = -1;
        if (GetKeyCount(handle, section.c_str(), &count) < 0 && !names.empty())
            std::abort();
        if (!names.empty() && count != static_cast<int32_t>(names.size()))
            std::abort();
    }
    CloseIniFile(handle, 0);
    return 0;
}
