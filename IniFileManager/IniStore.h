#pragma once
// The open settings files of a process and the operations the library
// exports on them. Every change is written through to disk at once, so the
// file is current even when nobody writes or closes it; a change that cannot
// be written is undone in memory too, so memory and disk always agree.
//
// Other processes may write the same file: each change locks the file, reads
// it again when it changed since this store read or wrote it, and applies
// itself to what is there. A new file is private in the user's own folders
// and readable by everyone elsewhere; a write keeps the file's mode, and a
// file the process may not write is not replaced. A change waits a bounded
// time for a lock another process holds, then is dropped (INIFILE_E_BUSY;
// INIFILE_E_ABORT when told to stop waiting).
//
// Thread-safe: one lock around everything.
#include "AtomicFile.h"
#include "FileLock.h"
#include "IniDocument.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace inifile {

class IniStore
{
public:
    // How long later changes wait for a file's lock.
    void SetLockWait(const LockWait& wait);
    int32_t OpenIniFile(const char* path, const char* version, const char* productName, uint32_t* outHandle);
    int32_t WriteIniFile(uint32_t handle);
    int32_t CloseIniFile(uint32_t handle, int32_t writeFlag);
    int32_t DoesNodeExist(uint32_t handle, const char* key);
    int32_t GetIniValueInt(uint32_t handle, const char* key, int32_t defaultValue, int32_t* outValue);
    int32_t SetIniValueInt(uint32_t handle, const char* key, int32_t value);
    int32_t GetIniValueStr(uint32_t handle, const char* key, const char* defaultValue, char* buffer,
                           int32_t bufferSize, int32_t* needed);
    int32_t SetIniValueStr(uint32_t handle, const char* key, const char* value);
    int32_t GetKeyCount(uint32_t handle, const char* section, int32_t* outCount);
    int32_t GetKeyNameAt(uint32_t handle, const char* section, int32_t index, char* buffer, int32_t bufferSize,
                         int32_t* needed);
    int32_t GetArrayCount(uint32_t handle, const char* key, int32_t* outCount);
    int32_t SetArrayCount(uint32_t handle, const char* key, int32_t count);
    int32_t GetArrayItemAt(uint32_t handle, const char* key, int32_t index, char* buffer, int32_t bufferSize,
                           int32_t* needed);
    int32_t SetArrayItemAt(uint32_t handle, const char* key, int32_t index, const char* value);
    int32_t RemoveArrayItemAt(uint32_t handle, const char* key, int32_t index);

    // Why the last OpenIniFile of a malformed file failed ("line 3: ...").
    std::string GetLastError() const;

private:
    struct OpenFile {
        std::string path;
        std::string productName;
        std::string version;
        IniDocument document;
        FileStamp stamp;  // of the file the document was read from or written to
        int32_t opens = 0;
        bool lockedOut = false;  // the last change found the lock held past its wait
    };

    OpenFile* Find(uint32_t handle) const;
    // Reads the file into `file`'s document and stamp; a missing file is an
    // empty document. A failure keeps why in the last error.
    int32_t Read(OpenFile& file);
    // Under the file's lock: takes in what others wrote, applies `change` to
    // a copy, writes the copy, and keeps it only when the write succeeded.
    template <class Change>
    int32_t Commit(OpenFile& file, Change change);

    mutable std::mutex m_lock;
    LockWait m_lockWait;
    uint32_t m_lastHandle = 0;
    std::map<uint32_t, std::shared_ptr<OpenFile>> m_handles;
    std::string m_lastError;
};

} // namespace inifile
