#pragma once
// The framework's file: opened by path, read and written at explicit offsets,
// measured, and closed when the last object sharing its descriptor lets go.
// Beside it the path and folder operations the application needs.
//
// Paths are wide strings. Both "\" and "/" separate their parts; paths this
// class builds use "/".
#include <ql/Holder.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

template <class C, class O>
class StringArrayT;

class File
{
public:
    // Open flags, any combination. A file is never truncated on opening.
    static constexpr uint32_t flagRead = 0x10000;           // reading needs no flag; every reader passes this
    static constexpr uint32_t flagWrite = 0x20000;          // read and write; without it Write refuses
    static constexpr uint32_t flagExclusive = 0x40000;      // with flagCreate: fail when the file exists
    static constexpr uint32_t flagCreate = 0x80000;         // create the file when it does not exist
    static constexpr uint32_t flagDeleteOnClose = 0x100000; // delete the file when its descriptor closes

    File();
    // Opens at once; the result of Open is not kept (its exception passes on).
    File(const WString& directoryOrPath, const WString& name, uint32_t flags);
    // Copies share the descriptor: the last of them to let go closes it.
    File(const File&) = default;
    File& operator=(const File&) = default;
    virtual ~File();

    // name empty: directoryOrPath is the file's path; otherwise the file is
    // name inside the folder directoryOrPath. S_FALSE when already open
    // (nothing changes), S_OK when opened, E_FAIL when the system refused
    // (folders are refused too). Throws for an empty path.
    virtual QLRESULT Open(const WString& directoryOrPath, const WString& name, uint32_t flags);
    // Closes the descriptor unless another File shares it; always 0.
    virtual QLRESULT Close();
    // Up to count bytes at offset (-1: the current position); 0 at the end.
    // Throws when the position cannot be reached or the read fails.
    virtual int32_t Read(void* buffer, int32_t count, int32_t offset);
    // count bytes at offset (-1: the current position); the number written.
    // Throws without flagWrite, or when the position or the write fails.
    virtual int32_t Write(const void* data, int32_t count, int32_t offset);
    // origin 0 from the start, 1 from the current position, 2 from the end;
    // the new position, or -1.
    virtual int32_t Seek(int32_t offset, int32_t origin);
    // The size in bytes; throws when it cannot be read (a closed file, one
    // beyond 2 GB).
    int32_t GetLength() const;

    bool IsOpen() const noexcept { return static_cast<bool>(m_descriptor); }
    // The name given to Open apart from its folder (empty when none was).
    const WString& GetName() const noexcept { return m_fileName; }
    // The full path last opened.
    const WString& GetPath() const noexcept { return m_path; }
    uint32_t GetFlags() const noexcept { return m_flags; }

    // An existing entry that is not a folder.
    static bool Exists(const WString& path);
    // An existing regular file (a link is followed): what Open accepts for
    // reading. false for a folder, a pipe, a socket, a device, or nothing.
    static bool IsRegularFile(const WString& path);
    static bool DirectoryExists(const WString& path);
    // S_FALSE for an existing folder, E_FAIL for an existing file; otherwise
    // creates the folder with its parents: S_OK, or E_FAIL when it then does
    // not exist.
    static QLRESULT EnsureDirectory(const WString& path);
    // Creates every folder along the path (and, unless pathNamesFile, the
    // path itself); whether the folder (or the file's folder) exists afterwards.
    static bool CreateDirectoryChain(const WString& path, bool pathNamesFile);
    // The full paths of the files (not folders) in folder whose names match
    // the wildcard pattern (MatchesWildcard). The count, E_NOTIMPL for
    // a folder that does not exist, E_FAIL when the listing breaks off (the
    // paths found so far stay in out).
    static int32_t ListFiles(const WString& folder, const WString& pattern, StringArrayT<char16_t, char>& out);
    // Whether a file name matches a folder-search pattern: "*" stands for any
    // run of characters, "?" for any one, everything else for itself (no
    // character sets, no escapes), ASCII letters without regard to case. A
    // pattern ending in ".*" also matches the name without that ending, so
    // "*.*" matches every name, dotted or not.
    static bool MatchesWildcard(const WString& name, const WString& pattern);
    // The long form of a path; this system has no short forms, so the path.
    static WString GetLongPathName(const WString& path);
    // A copy with each of \ / : * ? " < > | & ; , ^ ( ) replaced by "_".
    static WString MakeValidFileName(const WString& name);
    // The text before the last separator; the whole path when there is none,
    // the root when the only separator leads.
    static WString GetDirectory(const WString& path);
    // The text after the last separator; the whole path when there is none,
    // or when the path ends in one.
    static WString GetFileName(const WString& path);
    // The folder of the running program's file, without a trailing
    // separator; empty when it cannot be read.
    static WString GetProgramFolder();

private:
    int Descriptor() const noexcept;

    ConstRCPtr<LHolder<int>> m_descriptor;
    WString m_fileName;
    WString m_path;
    uint32_t m_flags = flagRead;
};

} // namespace QL
