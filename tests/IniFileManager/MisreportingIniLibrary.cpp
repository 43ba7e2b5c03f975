// A stand-in ini-file library that breaks the text protocol in the ways a
// faulty or hostile library could; the key asked for picks the fault.
#include "IniFileManager/IniFileManagerApi.h"

#include <cstring>
#include <string_view>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int32_t Answer(std::string_view key, char* buffer, int32_t size, int32_t* needed)
{
    const bool first = size == 1024;
    if (key == "claims-huge") {  // asks for 2 GiB
        *needed = 0x7FFFFFFF;
        return INIFILE_BUFFER_TOO_SMALL;
    }
    if (key == "claims-small") {  // asks again for less than it had
        *needed = 16;
        return INIFILE_BUFFER_TOO_SMALL;
    }
    if (key == "claims-negative") {
        *needed = -5;
        return INIFILE_BUFFER_TOO_SMALL;
    }
    if (key == "fails-second") {  // fills the second buffer, then fails
        *needed = 2000;
        if (first)
            return INIFILE_BUFFER_TOO_SMALL;
        std::memset(buffer, 'g', static_cast<size_t>(size));
        return INIFILE_E_FAIL;
    }
    if (key == "too-small-again") {
        *needed = 2000;
        return INIFILE_BUFFER_TOO_SMALL;
    }
    if (key == "unterminated") {  // success without a terminating zero
        std::memset(buffer, 'u', static_cast<size_t>(size));
        return 0;
    }
    if (key == "unterminated-second") {
        *needed = 3000;
        if (first)
            return INIFILE_BUFFER_TOO_SMALL;
        std::memset(buffer, 'v', static_cast<size_t>(size));
        return 0;
    }
    if (key == "default-kept") {  // a result that is neither success nor retry
        std::memcpy(buffer, "junk", 5);
        return 1;
    }
    if (key == "invalid-utf8") {
        std::memcpy(buffer, "ab\xC0\xAF", 5);
        return 0;
    }
    *needed = 3;
    std::memcpy(buffer, "ok", 3);
    return 0;
}

} // namespace

FAKE_EXPORT int32_t OpenIniFile(const char*, const char*, const char*, uint32_t* handle)
{
    *handle = 7;
    return 0;
}
FAKE_EXPORT int32_t WriteIniFile(uint32_t) { return 0; }
FAKE_EXPORT int32_t CloseIniFile(uint32_t, int32_t) { return 0; }
FAKE_EXPORT int32_t DoesNodeExist(uint32_t, const char*) { return 1; }
FAKE_EXPORT int32_t GetIniValueInt(uint32_t, const char*, int32_t, int32_t* value)
{
    *value = 666;  // scribbles, then fails
    return INIFILE_E_FAIL;
}
FAKE_EXPORT int32_t SetIniValueInt(uint32_t, const char*, int32_t) { return 0; }
FAKE_EXPORT int32_t GetIniValueStr(uint32_t, const char* key, const char*, char* buffer, int32_t size, int32_t* needed)
{
    return Answer(key, buffer, size, needed);
}
FAKE_EXPORT int32_t SetIniValueStr(uint32_t, const char*, const char*) { return 0; }
FAKE_EXPORT int32_t GetKeyCount(uint32_t, const char* section, int32_t* count)
{
    *count = 3;
    return std::string_view(section) == "fails" ? INIFILE_E_FAIL : 0;
}
FAKE_EXPORT int32_t GetKeyNameAt(uint32_t, const char* section, int32_t, char* buffer, int32_t size, int32_t* needed)
{
    return Answer(section, buffer, size, needed);
}
FAKE_EXPORT int32_t GetArrayCount(uint32_t, const char*, int32_t* count)
{
    *count = 1;
    return 0;
}
FAKE_EXPORT int32_t SetArrayCount(uint32_t, const char*, int32_t) { return 0; }
FAKE_EXPORT int32_t GetArrayItemAt(uint32_t, const char* key, int32_t, char* buffer, int32_t size, int32_t* needed)
{
    return Answer(key, buffer, size, needed);
}
FAKE_EXPORT int32_t SetArrayItemAt(uint32_t, const char*, int32_t, const char*) { return 0; }
FAKE_EXPORT int32_t RemoveArrayItemAt(uint32_t, const char*, int32_t) { return 0; }
