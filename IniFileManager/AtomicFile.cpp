#include "AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace inifile {

namespace {

StepHook g_hook = nullptr;
void* g_hookContext = nullptr;

StepFault Ask(WriteStep step)
{
    return g_hook ? g_hook(step, g_hookContext) : StepFault::None;
}

// The result of a step that the hook made fail, else the call's own.
constexpr int kInjected = EIO;
// A simulated crash: the caller stops where it is.
constexpr int kCrashed = -1;

int WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FileStamp FileStamp::Of(const struct stat& info)
{
    return {info.st_dev, info.st_ino, info.st_size,
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

FileAttributes FileAttributes::Of(const struct stat& info)
{
    return {static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
}

void SetWriteStepHook(StepHook hook, void* context)
{
    g_hook = hook;
    g_hookContext = context;
}

int WriteFileAtomically(const std::string& path, std::string_view bytes, const FileAttributes& attributes,
                        FileStamp* written)
{
    std::vector<char> temp(path.begin(), path.end());
    for (char c : std::string_view(".tmp.XXXXXX"))
        temp.push_back(c);
    temp.push_back('\0');

    StepFault fault = Ask(WriteStep::CreateTemp);
    if (fault == StepFault::Crash)
        return kCrashed;
    if (fault == StepFault::Fail)
        return kInjected;
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;

    int result = 0;
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.data());
        return error;
    };

    fault = Ask(WriteStep::WriteData);
    if (fault == StepFault::Crash) {
        WriteAll(fd, bytes.data(), bytes.size() / 2);
        ::close(fd);
        return kCrashed;
    }
    if (fault == StepFault::Fail)
        return abandon(kInjected);
    if ((result = WriteAll(fd, bytes.data(), bytes.size())) != 0)
        return abandon(result);
    // The owner first: a change of owner may clear mode bits. Only the
    // superuser may give a file away, and others only to a group of their
    // own; where even that is refused the new file stays the writer's.
    if (attributes.owner != ::geteuid() || attributes.group != ::getegid()) {
        [[maybe_unused]] const bool kept = ::fchown(fd, attributes.owner, attributes.group) == 0 ||
                                           ::fchown(fd, static_cast<uid_t>(-1), attributes.group) == 0;
    }
    if (::fchmod(fd, attributes.mode) != 0)
        return abandon(errno);

    fault = Ask(WriteStep::SyncData);
    if (fault == StepFault::Crash) {
        ::close(fd);
        return kCrashed;
    }
    if (fault == StepFault::Fail)
        return abandon(kInjected);
    if (::fsync(fd) != 0)
        return abandon(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return abandon(errno);

    fault = Ask(WriteStep::CloseTemp);
    if (fault == StepFault::Crash) {
        ::close(fd);
        return kCrashed;
    }
    if (fault == StepFault::Fail)
        return abandon(kInjected);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.data());
        return error;
    }

    fault = Ask(WriteStep::Rename);
    if (fault == StepFault::Crash)
        return kCrashed;
    if (fault == StepFault::Fail || ::rename(temp.data(), path.c_str()) != 0) {
        const int error = fault == StepFault::Fail ? kInjected : errno;
        ::unlink(temp.data());
        return error;
    }

    // The new name is in place; making the folder's entry durable can fail
    // without undoing the write, which readers already see.
    if (written)
        *written = FileStamp::Of(info);
    fault = Ask(WriteStep::SyncFolder);
    if (fault == StepFault::Crash)
        return kCrashed;
    if (fault == StepFault::None) {
        const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return 0;
}

int ReadWholeFile(const std::string& path, size_t maxBytes, std::string& bytes, FileStamp* stamp)
{
    bytes.clear();
    int fd;
    // Without blocking: a named pipe with no writer would otherwise hold the
    // caller for ever. Only a regular file holds settings.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return kNotRegularFile;
    }
    const int blockingFlags = ::fcntl(fd, F_GETFL);
    if (blockingFlags < 0 || ::fcntl(fd, F_SETFL, blockingFlags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    char buffer[65536];
    int result = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result = errno;
            break;
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            result = EFBIG;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (result != 0)
        bytes.clear();
    else if (stamp)
        *stamp = FileStamp::Of(info);
    return result;
}

} // namespace inifile
