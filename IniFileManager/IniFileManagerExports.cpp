// The library's exported functions: one process-wide store behind the C
// interface that the framework loads at run time.
#include "IniFileManagerApi.h"
#include "IniStore.h"

namespace {

// Built by the first export called, and only once even when threads arrive together, as C++
// guarantees for a local static. Apart from SetLockWait, the exports pass their arguments on as
// they come, so null pointers, unknown handles and bad ranges are judged in IniStore.
inifile::IniStore& Store()
{
    // Destroyed when the library is unloaded, after which nobody can call it.
    static inifile::IniStore store;
    return store;
}

} // namespace

// Plain C names let the functions be looked up by name at run time, and default visibility keeps
// them exported when the library is built with hidden symbols.
#define INIFILE_EXPORT extern "C" __attribute__((visibility("default")))

INIFILE_EXPORT int32_t OpenIniFile(const char* path, const char* version, const char* productName,
                                   uint32_t* outHandle)
{
    return Store().OpenIniFile(path, version, productName, outHandle);
}

INIFILE_EXPORT int32_t WriteIniFile(uint32_t handle)
{
    return Store().WriteIniFile(handle);
}

INIFILE_EXPORT int32_t CloseIniFile(uint32_t handle, int32_t writeFlag)
{
    return Store().CloseIniFile(handle, writeFlag);
}

// Answers 1 or 0 only: an unknown handle or a null key also reads as 0, not as an INIFILE_E_*
// code.
INIFILE_EXPORT int32_t DoesNodeExist(uint32_t handle, const char* key)
{
    return Store().DoesNodeExist(handle, key);
}

INIFILE_EXPORT int32_t GetIniValueInt(uint32_t handle, const char* key, int32_t defaultValue, int32_t* outValue)
{
    return Store().GetIniValueInt(handle, key, defaultValue, outValue);
}

INIFILE_EXPORT int32_t SetIniValueInt(uint32_t handle, const char* key, int32_t value)
{
    return Store().SetIniValueInt(handle, key, value);
}

// A null buffer with size 0 is allowed and asks for the size alone: the result is -2 and `needed`
// says what to allocate.
INIFILE_EXPORT int32_t GetIniValueStr(uint32_t handle, const char* key, const char* defaultValue, char* buffer,
                                      int32_t bufferSize, int32_t* needed)
{
    return Store().GetIniValueStr(handle, key, defaultValue, buffer, bufferSize, needed);
}

INIFILE_EXPORT int32_t SetIniValueStr(uint32_t handle, const char* key, const char* value)
{
    return Store().SetIniValueStr(handle, key, value);
}

INIFILE_EXPORT int32_t GetKeyCount(uint32_t handle, const char* section, int32_t* outCount)
{
    return Store().GetKeyCount(handle, section, outCount);
}

INIFILE_EXPORT int32_t GetKeyNameAt(uint32_t handle, const char* section, int32_t index, char* buffer,
                                    int32_t bufferSize, int32_t* needed)
{
    return Store().GetKeyNameAt(handle, section, index, buffer, bufferSize, needed);
}

INIFILE_EXPORT int32_t GetArrayCount(uint32_t handle, const char* key, int32_t* outCount)
{
    return Store().GetArrayCount(handle, key, outCount);
}

INIFILE_EXPORT int32_t SetArrayCount(uint32_t handle, const char* key, int32_t count)
{
    return Store().SetArrayCount(handle, key, count);
}

INIFILE_EXPORT int32_t GetArrayItemAt(uint32_t handle, const char* key, int32_t index, char* buffer,
                                      int32_t bufferSize, int32_t* needed)
{
    return Store().GetArrayItemAt(handle, key, index, buffer, bufferSize, needed);
}

INIFILE_EXPORT int32_t SetArrayItemAt(uint32_t handle, const char* key, int32_t index, const char* value)
{
    return Store().SetArrayItemAt(handle, key, index, value);
}

INIFILE_EXPORT int32_t SetLockWait(int32_t limitMs, IniStopWaitingFn stopWaiting)
{
    // Applies to every file of the store. A negative limit counts as 0, which still means one try,
    // because FileLock tries the lock before it looks at the deadline.
    Store().SetLockWait({std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs), stopWaiting});
    return 0;
}

#ifndef INIFILE_OMIT_REMOVE_ARRAY_ITEM
// A build that defines INIFILE_OMIT_REMOVE_ARRAY_ITEM lacks this name, so looking it up can fail.
INIFILE_EXPORT int32_t RemoveArrayItemAt(uint32_t handle, const char* key, int32_t index)
{
    return Store().RemoveArrayItemAt(handle, key, index);
}
#endif
