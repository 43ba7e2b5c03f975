#pragma once
// The exports of the ini-file library, a C interface loaded at run time.
//
// Texts are UTF-8. Results: 0 done; 1 the key (or section) is missing and the
// default was used; -2 the buffer is too small, `needed` holds the size
// (terminating zero included) a second call needs; INIFILE_E_* failures.
// Every text-returning call stores `needed` whatever its result.
//
// Every change is written to disk before the call returns, atomically: the
// file holds either the settings before the call or those after it. Writers
// of one file take turns under an advisory lock on it (flock), and each
// change is applied to what the file holds then, so that processes sharing a
// file lose none of each other's changes.
#include <cstdint>

// A settings file that cannot be read as one: its line numbered in the
// library's message; the file is left as it is.
#define INIFILE_E_MALFORMED static_cast<int32_t>(0x8007000Du)
#define INIFILE_E_INVALIDARG static_cast<int32_t>(0x80070057u)
// A change to a file the user may not write: nothing is written.
#define INIFILE_E_ACCESSDENIED static_cast<int32_t>(0x80070005u)
#define INIFILE_E_FAIL static_cast<int32_t>(0x80004005u)
#define INIFILE_E_OUTOFMEMORY static_cast<int32_t>(0x8007000Eu)
// A change to a file another process kept locked past the wait (see
// SetLockWait): nothing is written, the settings in memory stay as they were.
#define INIFILE_E_BUSY static_cast<int32_t>(0x800700AAu)
// The same, when the wait was ended by its stop function (see SetLockWait).
#define INIFILE_E_ABORT static_cast<int32_t>(0x80004004u)
#define INIFILE_BUFFER_TOO_SMALL (-2)

// The largest settings file read or written. Every key and value stored is
// shorter, so the `needed` of a stored text never exceeds it.
#define INIFILE_MAX_FILE_BYTES (4u << 20)

extern "C" {

using IniOpenIniFileFn = int32_t (*)(const char* path, const char* version, const char* productName,
                                     uint32_t* outHandle);
using IniWriteIniFileFn = int32_t (*)(uint32_t handle);
using IniCloseIniFileFn = int32_t (*)(uint32_t handle, int32_t writeFlag);
using IniDoesNodeExistFn = int32_t (*)(uint32_t handle, const char* key);
using IniGetIniValueIntFn = int32_t (*)(uint32_t handle, const char* key, int32_t defaultValue, int32_t* outValue);
using IniSetIniValueIntFn = int32_t (*)(uint32_t handle, const char* key, int32_t value);
using IniGetIniValueStrFn = int32_t (*)(uint32_t handle, const char* key, const char* defaultValue, char* buffer,
                                        int32_t bufferSize, int32_t* needed);
using IniSetIniValueStrFn = int32_t (*)(uint32_t handle, const char* key, const char* value);
using IniGetKeyCountFn = int32_t (*)(uint32_t handle, const char* section, int32_t* outCount);
using IniGetKeyNameAtFn = int32_t (*)(uint32_t handle, const char* section, int32_t index, char* buffer,
                                      int32_t bufferSize, int32_t* needed);
using IniGetArrayCountFn = int32_t (*)(uint32_t handle, const char* key, int32_t* outCount);
using IniSetArrayCountFn = int32_t (*)(uint32_t handle, const char* key, int32_t count);
using IniGetArrayItemAtFn = int32_t (*)(uint32_t handle, const char* key, int32_t index, char* buffer,
                                        int32_t bufferSize, int32_t* needed);
using IniSetArrayItemAtFn = int32_t (*)(uint32_t handle, const char* key, int32_t index, const char* value);
using IniRemoveArrayItemAtFn = int32_t (*)(uint32_t handle, const char* key, int32_t index);
// Optional: how long a change waits for a lock another process holds on its
// file (2 s before any call), and a function asked between tries, on the
// waiting thread, that ends the wait at once by answering nonzero (null:
// none). Answers 0.
using IniStopWaitingFn = int32_t (*)();
using IniSetLockWaitFn = int32_t (*)(int32_t limitMs, IniStopWaitingFn stopWaiting);

} // extern "C"
