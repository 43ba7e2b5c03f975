#include <platform/registry/linux/FileRegistry.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {

namespace {

const char* const kHiveNames[4] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
constexpr char kSystemFolder[] = "/var/lib/valtro-dj/registry";
constexpr char kUserFolder[] = "valtro-dj/registry";

bool ValidHive(Hive hive)
{
    const auto index = static_cast<int32_t>(hive);
    return index >= 0 && index < 4;
}

std::string Encode(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : FoldCase(name)) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '_' || byte == '-' || byte == '{' ||
            byte == '}') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

Status StatusFor(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return Status::NotFound;
    if (error == EACCES || error == EPERM || error == EROFS)
        return Status::AccessDenied;
    return Status::Failed;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The machine's hives are readable by every user (their values are written
// by an administrator and read by everyone); the user's own hive is private.
mode_t FolderMode(Hive hive)
{
    return hive == Hive::CurrentUser ? 0700 : 0755;
}

mode_t FileMode(Hive hive)
{
    return hive == Hive::CurrentUser ? 0600 : 0644;
}

// mkdir -p; 0 or the errno of the step that failed. The folders it makes
// from `hiveFolder` down get `mode` whatever the umask says; those above it
// are made as any folder is.
int MakeFolders(const std::string& path, const std::string& hiveFolder, mode_t mode)
{
    std::string::size_type at = 0;
    for (;;) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        const bool inHive = part.size() >= hiveFolder.size();
        if (!part.empty()) {
            if (::mkdir(part.c_str(), inHive ? mode : 0755) == 0) {
                if (inHive && ::chmod(part.c_str(), mode) != 0)
                    return errno;
            } else if (errno != EEXIST) {
                return errno;
            }
        }
        if (at == std::string::npos)
            break;
    }
    return IsFolder(path) ? 0 : ENOTDIR;
}

bool IsSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open as `fd`.
bool NamesFile(const std::string& path, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && IsSameFile(opened, named);
}

// A new temporary file `prefix` + 6 characters, locked for as long as it is
// open: the lock tells a live writer's file from one a killed writer left.
// -1 with errno set when none can be made.
int CreateLockedTemporary(const std::string& prefix, std::string& path)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        path = prefix + "XXXXXX";
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Between its making and its locking another writer may have taken
        // it for a stale one and removed it: then make another.
        if (::flock(fd, LOCK_EX) == 0 && NamesFile(path, fd))
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Removes the temporary files of a value that no live writer holds: what a
// writer killed in the middle of its write leaves behind.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            NamesFile(path, fd))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

FileRegistry::Options FileRegistry::OptionsBelow(const std::string& root)
{
    Options options;
    for (int i = 0; i < 4; ++i)
        options.hiveFolders[static_cast<size_t>(i)] = root + "/" + kHiveNames[i];
    return options;
}

FileRegistry::Options FileRegistry::DefaultOptions()
{
    if (const char* root = std::getenv(kRegistryRootVariable); root != nullptr && root[0] != 0)
        return OptionsBelow(root);
    Options options = OptionsBelow(kSystemFolder);
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        config = std::string(home) + "/.config";
    if (!config.empty())
        options.hiveFolders[static_cast<size_t>(Hive::CurrentUser)] = config + "/" + kUserFolder;
    return options;
}

FileRegistry::FileRegistry(Options options) : m_options(std::move(options))
{
}

void FileRegistry::InjectWriteFailure(Hive hive, int error)
{
    if (ValidHive(hive))
        m_injected[static_cast<size_t>(hive)].store(error);
}

int FileRegistry::InjectedError(Hive hive) const
{
    return ValidHive(hive) ? m_injected[static_cast<size_t>(hive)].load() : 0;
}

std::string FileRegistry::KeyFolder(const KeyName& key) const
{
    std::vector<std::string> parts;
    if (!ValidHive(key.hive) || !SplitKeyPath(key.path, parts))
        return std::string();
    std::string folder = m_options.hiveFolders[static_cast<size_t>(key.hive)];
    if (folder.empty())
        return std::string();
    for (const std::string& part : parts) {
        folder += '/';
        folder += Encode(part);
    }
    return folder;
}

std::string FileRegistry::ValueFileName(const std::string& name)
{
    std::string file(1, '@');
    file += Encode(name);
    return file;
}

std::string FileRegistry::TemporaryPrefix(const std::string& name)
{
    // Appended piece by piece: "." + a temporary string draws a false
    // -Wrestrict warning from GCC 12 in optimised builds.
    std::string prefix(1, '.');
    prefix += ValueFileName(name);
    prefix += '-';
    return prefix;
}

Status FileRegistry::OpenKey(const KeyName& key)
{
    const std::string folder = KeyFolder(key);
    if (folder.empty())
        return Status::Failed;
    return IsFolder(folder) ? Status::Ok : Status::NotFound;
}

Status FileRegistry::CreateKey(const KeyName& key)
{
    const std::string folder = KeyFolder(key);
    if (folder.empty())
        return Status::Failed;
    if (const int injected = InjectedError(key.hive); injected != 0)
        return StatusFor(injected);
    const std::string& hiveFolder = m_options.hiveFolders[static_cast<size_t>(key.hive)];
    if (const int error = MakeFolders(folder, hiveFolder, FolderMode(key.hive)); error != 0)
        return StatusFor(error);
    // Opening for writing needs the right to write, as it does in the registry.
    return ::access(folder.c_str(), W_OK) == 0 ? Status::Ok : StatusFor(errno);
}

Status FileRegistry::QueryValue(const KeyName& key, const std::string& name, uint32_t& type,
                                std::vector<uint8_t>& data)
{
    const std::string folder = KeyFolder(key);
    if (folder.empty())
        return Status::Failed;
    int fd;
    // Without blocking, so that a named pipe in the key's folder cannot hold
    // the caller; only a regular file holds a value.
    do {
        fd = ::open((folder + "/" + ValueFileName(name)).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return StatusFor(errno);
    struct stat info {};
    const int blockingFlags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 4 ||
        static_cast<uint64_t>(info.st_size) - 4 > kMaxValueBytes || blockingFlags < 0 ||
        ::fcntl(fd, F_SETFL, blockingFlags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return Status::Failed;  // not a value file of ours
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return StatusFor(error);
        }
        if (got == 0)
            break;
        // Grown since it was measured: no value either.
        if (bytes.size() + static_cast<size_t>(got) > 4 + kMaxValueBytes) {
            ::close(fd);
            return Status::Failed;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    if (bytes.size() < 4)
        return Status::Failed;  // not a value file of ours
    type = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[3]) << 24;
    data.assign(bytes.begin() + 4, bytes.end());
    return Status::Ok;
}

Status FileRegistry::SetValue(const KeyName& key, const std::string& name, uint32_t type,
                              const std::vector<uint8_t>& data)
{
    const std::string folder = KeyFolder(key);
    if (folder.empty() || data.size() > kMaxValueBytes)
        return Status::Failed;
    if (!IsFolder(folder))
        return Status::NotFound;
    const std::string prefix = TemporaryPrefix(name);
    RemoveStaleTemporaries(folder, prefix);
    std::string temporary;
    const int fd = CreateLockedTemporary(folder + "/" + prefix, temporary);
    if (fd < 0)
        return StatusFor(errno);
    const uint8_t header[4] = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                               static_cast<uint8_t>(type >> 16), static_cast<uint8_t>(type >> 24)};
    bool written = ::fchmod(fd, FileMode(key.hive)) == 0 && WriteAll(fd, header, sizeof header) && WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) {
        if (const int injected = InjectedError(key.hive); injected != 0) {
            written = false;
            error = injected;
        } else if (::rename(temporary.c_str(), (folder + "/" + ValueFileName(name)).c_str()) != 0) {
            written = false;
            error = errno;
        }
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return StatusFor(error);
    }
    return Status::Ok;
}

} // namespace platform::registry
