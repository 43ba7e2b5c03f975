#include <ql/QLFile.h>

#include <ql/Exception.h>
#include <ql/StringArrayT.h>
#include <ql/WideCRT.h>

#include <platform/version/VersionInfo.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QL {

namespace {

// The file's exceptions name this source as it has always been named, with
// the line each failure has always been reported at.
constexpr const char* kSourceText = "Utilities\\Storage\\QLFile";

[[noreturn]] void ThrowFileError(const char* message, const char* method, int line)
{
    ThrowException(ExceptionKind::Runtime, message, method, kSourceText, line);
}

// The system's form of a path: UTF-8 with "/" separators.
std::string NativePath(const WString& path)
{
    std::string native(path.ToUTF8().c_str());
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}

int32_t LastSeparator(const WString& path)
{
    return std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
}

bool StatPath(const std::string& native, struct stat& status)
{
    return !native.empty() && ::stat(native.c_str(), &status) == 0;
}

// The open descriptor. It closes itself (and deletes its file when asked) as
// the last reference goes, so no descriptor is left open whatever order the
// sharing File objects close or go in.
class OpenDescriptor final : public LHolder<int>
{
public:
    OpenDescriptor(int descriptor, std::string path, bool deleteOnClose)
        : LHolder<int>(descriptor), m_path(std::move(path)), m_deleteOnClose(deleteOnClose)
    {
    }

    ~OpenDescriptor() override
    {
        ::close(GetValue());
        if (m_deleteOnClose)
            ::unlink(m_path.c_str());
    }

private:
    const std::string m_path;
    const bool m_deleteOnClose;
};

} // namespace

File::File() = default;

File::File(const WString& directoryOrPath, const WString& name, uint32_t flags)
{
    Open(directoryOrPath, name, flags);
}

File::~File()
{
    File::Close();
}

int File::Descriptor() const noexcept
{
    return m_descriptor ? m_descriptor->GetValue() : -1;
}

QLRESULT File::Open(const WString& directoryOrPath, const WString& name, uint32_t flags)
{
    if (m_descriptor)
        return S_FALSE;
    if (!name.IsEmpty()) {
        m_fileName = name;
        m_path = directoryOrPath + WString(u'/') + name;
    } else {
        if (directoryOrPath.IsEmpty())
            ThrowFileError("invalid pathname", "QL::File::Open", 297);
        m_path = directoryOrPath;
    }
    m_flags = flags;

    int mode = O_CLOEXEC | ((flags & flagWrite) ? O_RDWR : O_RDONLY);
    if (flags & flagCreate) {
        mode |= O_CREAT;
        if (flags & flagExclusive)
            mode |= O_EXCL;
    }
    const std::string native = NativePath(m_path);
    int descriptor;
    // Without blocking: opening a named pipe would otherwise wait for a
    // writer for ever, and a device may wait for its carrier.
    do {
        descriptor = ::open(native.c_str(), mode | O_NONBLOCK | O_NOCTTY, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return E_FAIL;
    // Only regular files hold data to read at offsets: a folder, a pipe, a
    // socket or a device is refused like a missing file.
    struct stat status;
    const int blockingFlags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || blockingFlags < 0 ||
        ::fcntl(descriptor, F_SETFL, blockingFlags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return E_FAIL;
    }
    m_descriptor = new OpenDescriptor(descriptor, native, (flags & flagDeleteOnClose) != 0);
    return S_OK;
}

QLRESULT File::Close()
{
    // Another File sharing the descriptor keeps it open.
    if (!m_descriptor || m_descriptor->GetRefCount() != 1)
        return 0;
    m_descriptor = nullptr;  // closes it, and deletes the file when asked
    return 0;
}

int32_t File::Read(void* buffer, int32_t count, int32_t offset)
{
    const int descriptor = Descriptor();
    if (offset != -1 && ::lseek(descriptor, offset, SEEK_SET) != offset)
        ThrowFileError("lseek", "QL::File::Read", 475);
    if (count < 0)
        ThrowFileError("read", "QL::File::Read", 502);
    ssize_t got;
    do {
        got = ::read(descriptor, buffer, static_cast<size_t>(count));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        ThrowFileError("read", "QL::File::Read", 502);
    return static_cast<int32_t>(got);
}

int32_t File::Write(const void* data, int32_t count, int32_t offset)
{
    if (!(m_flags & flagWrite))
        ThrowFileError("file is read only", "QL::File::Write", 601);
    const int descriptor = Descriptor();
    if (offset != -1 && ::lseek(descriptor, offset, SEEK_SET) != offset)
        ThrowFileError("lseek", "QL::File::Write", 610);
    if (count < 0)
        ThrowFileError("write", "QL::File::Write", 646);
    ssize_t put;
    do {
        put = ::write(descriptor, data, static_cast<size_t>(count));
    } while (put < 0 && errno == EINTR);
    if (put < 0)
        ThrowFileError("write", "QL::File::Write", 646);
    return static_cast<int32_t>(put);
}

int32_t File::Seek(int32_t offset, int32_t origin)
{
    int whence;
    switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return -1;
    }
    const off_t position = ::lseek(Descriptor(), offset, whence);
    if (position < 0 || position > INT32_MAX)
        return -1;
    return static_cast<int32_t>(position);
}

int32_t File::GetLength() const
{
    struct stat status;
    // Lengths are 32-bit: a larger file has no length to report.
    if (::fstat(Descriptor(), &status) != 0 || status.st_size > INT32_MAX)
        ThrowFileError("fstat", "QL::File::GetLength", 116);
    return static_cast<int32_t>(status.st_size);
}

bool File::Exists(const WString& path)
{
    struct stat status;
    return StatPath(NativePath(path), status) && !S_ISDIR(status.st_mode);
}

bool File::IsRegularFile(const WString& path)
{
    struct stat status;
    return StatPath(NativePath(path), status) && S_ISREG(status.st_mode);
}

bool File::DirectoryExists(const WString& path)
{
    std::string native = NativePath(path);
    // One trailing separator names the same folder; the root keeps its own.
    if (native.size() > 1 && native.back() == '/')
        native.pop_back();
    struct stat status;
    return StatPath(native, status) && S_ISDIR(status.st_mode);
}

QLRESULT File::EnsureDirectory(const WString& path)
{
    struct stat status;
    if (StatPath(NativePath(path), status))
        return S_ISDIR(status.st_mode) ? S_FALSE : E_FAIL;
    return CreateDirectoryChain(path, false) ? S_OK : E_FAIL;
}

bool File::CreateDirectoryChain(const WString& path, bool pathNamesFile)
{
    const std::string native = NativePath(path);
    // Every folder along the way; existing ones simply fail.
    size_t last = std::string::npos;
    for (size_t i = 1; i < native.size(); ++i) {
        if (native[i] != '/')
            continue;
        ::mkdir(native.substr(0, i).c_str(), 0777);
        last = i;
    }
    if (!pathNamesFile) {
        if (native.empty())
            return false;
        ::mkdir(native.c_str(), 0777);
        return ::access(native.c_str(), F_OK) == 0;
    }
    if (last == std::string::npos)
        return true;
    return ::access(native.substr(0, last).c_str(), F_OK) == 0;
}

int32_t File::ListFiles(const WString& folder, const WString& pattern, StringArrayT<char16_t, char>& out)
{
    out.RemoveAll();
    if (!DirectoryExists(folder))
        return E_NOTIMPL;
    const std::string native = NativePath(folder);
    DIR* directory = ::opendir(native.c_str());
    // A search that cannot start finds nothing: no files (the folder may be
    // one this user cannot read). Only a listing that breaks off fails.
    if (!directory)
        return 0;
    QLRESULT result = S_OK;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (!entry) {
            if (errno != 0)
                result = E_FAIL;  // the listing broke off
            break;
        }
        WString name;
        name.AssignUTF8(entry->d_name, static_cast<int32_t>(std::char_traits<char>::length(entry->d_name)));
        if (!MatchesWildcard(name, pattern))
            continue;
        // Folders are left out (the entries "." and ".." with them); a link
        // counts as what it points to.
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status;
            isFolder = StatPath(native + "/" + entry->d_name, status) && S_ISDIR(status.st_mode);
        }
        if (isFolder)
            continue;
        out.AddItem(folder + WString(u'/') + name);
    }
    ::closedir(directory);
    return result == S_OK ? static_cast<int32_t>(out.GetCount()) : result;
}

namespace {

// Matches name[n..] against pattern[p..]. Iterative, with one point to return
// to after the last "*": linear for patterns without "*", and never more than
// name length times pattern length steps, whatever the pattern.
bool MatchFrom(const char16_t* name, size_t nameLength, const char16_t* pattern, size_t patternLength)
{
    size_t n = 0, p = 0;
    size_t starPattern = SIZE_MAX, starName = 0;
    while (n < nameLength) {
        if (p < patternLength && pattern[p] == u'*') {
            starPattern = ++p;
            starName = n;
        } else if (p < patternLength &&
                   (pattern[p] == u'?' || ToUpperChar(pattern[p]) == ToUpperChar(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != SIZE_MAX) {
            p = starPattern;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < patternLength && pattern[p] == u'*')
        ++p;
    return p == patternLength;
}

} // namespace

bool File::MatchesWildcard(const WString& name, const WString& pattern)
{
    const char16_t* const nameText = name.c_str();
    const char16_t* const patternText = pattern.c_str();
    const size_t nameLength = static_cast<size_t>(name.GetLength());
    const size_t patternLength = static_cast<size_t>(pattern.GetLength());
    if (MatchFrom(nameText, nameLength, patternText, patternLength))
        return true;
    // "x.*" also finds "x": the search reads a missing extension as an empty one.
    return patternLength >= 2 && patternText[patternLength - 2] == u'.' && patternText[patternLength - 1] == u'*' &&
           MatchFrom(nameText, nameLength, patternText, patternLength - 2);
}

WString File::GetLongPathName(const WString& path)
{
    return path;
}

WString File::MakeValidFileName(const WString& name)
{
    WString valid(name);
    valid.ReplaceCharacters(u"\\/:*?\"<>|&;,^()", u'_');
    return valid;
}

WString File::GetDirectory(const WString& path)
{
    const int32_t at = LastSeparator(path);
    if (at < 0)
        return path;
    if (at == 0)
        return path.Left(1);  // "/name": the folder is the root itself
    return path.Left(at);
}

WString File::GetFileName(const WString& path)
{
    const int32_t at = LastSeparator(path);
    if (at < 0 || at == path.GetLength() - 1)
        return path;
    return path.Mid(at + 1);
}

WString File::GetProgramFolder()
{
    std::string program;
    if (!platform::version::GetExecutablePath(program))
        return WString();
    return GetDirectory(WString(program.c_str()));
}

} // namespace QL
