#include <platform/instance/SingleInstance.h>

#include "Door.h"
#include "Wire.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::instance {

namespace {

// How long a second start waits for each piece of the first one's receipt:
// longer than a knock may take, so that a knock the first one took is
// answered in time.
constexpr int kReceiptMs = 2 * kKnockMs;
// Between two knocks of a waiting start.
constexpr auto kKnockInterval = std::chrono::milliseconds(50);

std::string FileName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\0')
            c = '_';
    return safe;
}

// A name too long for a socket address is replaced by its hash.
std::string SocketPath(const std::string& folder, const std::string& name)
{
    std::string path = folder + "/" + name + ".sock";
    if (path.size() < sizeof(sockaddr_un{}.sun_path))
        return path;
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    char text[32];
    std::snprintf(text, sizeof text, "ql-%016llx.sock", static_cast<unsigned long long>(hash));
    return folder + "/" + text;
}

bool Address(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A folder of ours alone: a real folder (no link), owned by this user,
// that nobody else may enter or write to.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

// Why the file open at `fd` cannot be the lock: empty when it can. Only a
// plain file of ours with no other name is one; writing our process id into
// anything else would change a file that is not ours to change.
std::string LockFileProblem(int fd)
{
    struct stat info{};
    if (fstat(fd, &info) != 0)
        return std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "it is not a plain file";
    if (info.st_uid != getuid())
        return "it belongs to another user";
    if (info.st_nlink != 1)
        return "it has further names (a hard link)";
    return std::string();
}

// Only a socket of our own user is knocked at: what a link there points to
// may be anybody's.
bool IsOurSocket(const std::string& path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid();
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes, waiting at most kReceiptMs for each piece.
bool ReadAll(int fd, char* bytes, size_t size)
{
    while (size > 0) {
        pollfd ready{fd, POLLIN, 0};
        const int waited = poll(&ready, 1, kReceiptMs);
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited <= 0)
            return false;
        const ssize_t n = recv(fd, bytes, size, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadReceipt(int fd, std::string& display)
{
    char header[wire::kHeaderSize];
    uint32_t id = 0, size = 0;
    if (!ReadAll(fd, header, sizeof header) || !wire::Decode(header, id, size) || id != wire::kReceipt ||
        size > wire::kMaxReceipt)
        return false;
    display.assign(size, '\0');
    return ReadAll(fd, display.data(), size);
}

} // namespace

std::string RuntimeFolder(std::string* error)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && IsPrivateFolder(runtime))
        return runtime;
    const std::string fallback = "/tmp/ql-runtime-" + std::to_string(getuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot make " + fallback + ": " + std::strerror(errno);
        return std::string();
    }
    if (!IsPrivateFolder(fallback)) {
        if (error)
            *error = fallback + " is not a private folder of this user";
        return std::string();
    }
    return fallback;
}

SingleInstance::~SingleInstance()
{
    Close();
    if (m_lock >= 0)
        close(m_lock);
}

std::unique_ptr<SingleInstance> SingleInstance::Claim(const std::string& name, std::string* error)
{
    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    instance->m_folder = RuntimeFolder(error);
    if (instance->m_folder.empty())
        return instance;
    const std::string file = FileName(name);
    instance->m_lockPath = instance->m_folder + "/" + file + ".lock";
    instance->m_socketPath = SocketPath(instance->m_folder, file);
    // O_NONBLOCK: a pipe planted there must not hold the start.
    const int fd = open(instance->m_lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    const std::string problem = fd < 0 ? (errno == ELOOP ? "it is a symbolic link" : std::strerror(errno))
                                       : LockFileProblem(fd);
    if (!problem.empty()) {
        if (fd >= 0)
            close(fd);
        if (error)
            *error = "cannot use " + instance->m_lockPath + " as the lock: " + problem;
        return instance;
    }
    instance->m_lock = fd;
    if (!instance->TryLock() && errno != EWOULDBLOCK) {
        // Not held by another: this file cannot be locked at all.
        if (error)
            *error = "cannot lock " + instance->m_lockPath + ": " + std::strerror(errno);
        close(fd);
        instance->m_lock = -1;
    }
    return instance;
}

bool SingleInstance::TryLock()
{
    while (flock(m_lock, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return false;
    m_first = true;
    // For a later start to name us while it waits.
    const std::string id = std::to_string(getpid()) + "\n";
    if (ftruncate(m_lock, 0) != 0 || pwrite(m_lock, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
        // Only a later start's message lacks the number.
    }
    return true;
}

pid_t SingleInstance::GetHolderId() const
{
    char text[24] = {};
    if (m_lock < 0 || pread(m_lock, text, sizeof text - 1, 0) <= 0)
        return 0;
    return static_cast<pid_t>(std::atol(text));
}

bool SingleInstance::Listen(const std::string& display)
{
    if (!IsFirst() || m_door)
        return m_door != nullptr;
    sockaddr_un address;
    if (!Address(m_socketPath, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // We hold the lock: whatever lies at the path is a former instance's.
    unlink(m_socketPath.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(m_socketPath.c_str(), 0600) != 0 || listen(fd, kMaxOpenKnocks) != 0) {
        close(fd);
        return false;
    }
    m_door = std::make_unique<Door>(fd, display);
    return true;
}

void SingleInstance::Close()
{
    if (!m_door)
        return;
    m_door.reset();
    unlink(m_socketPath.c_str());
}

std::vector<Message> SingleInstance::Poll()
{
    return m_door ? m_door->Poll() : std::vector<Message>();
}

bool SingleInstance::HandOver(const std::string& commandLine, Holder* holder)
{
    sockaddr_un address;
    if (m_first || m_lock < 0 || !Address(m_socketPath, address) || !IsOurSocket(m_socketPath))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const timeval timeout{kReceiptMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ucred peer{};
    socklen_t length = sizeof peer;
    std::string knock = wire::Encode(kActivate, std::string());
    if (!commandLine.empty())
        knock += wire::Encode(kCommandLine, commandLine + '\0');
    std::string display;
    const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid() &&
                       WriteAll(fd, knock) && shutdown(fd, SHUT_WR) == 0 && ReadReceipt(fd, display);
    close(fd);
    if (taken && holder)
        *holder = Holder{peer.pid, display};
    return taken;
}

WaitOutcome SingleInstance::WaitForHolder(const std::string& commandLine, const Waiting& waiting, Holder* holder)
{
    if (m_lock < 0)
        return WaitOutcome::NoAnswer;
    const auto deadline = std::chrono::steady_clock::now() + waiting.limit;
    bool told = false;
    for (;;) {
        if (IsFirst() || TryLock())
            return WaitOutcome::Claimed;
        if (HandOver(commandLine, holder))
            return WaitOutcome::HandedOver;
        if (waiting.stop && waiting.stop())
            return WaitOutcome::Stopped;
        if (std::chrono::steady_clock::now() >= deadline)
            return WaitOutcome::NoAnswer;
        if (!told && waiting.started)
            waiting.started(GetHolderId());
        told = true;
        std::this_thread::sleep_for(kKnockInterval);
    }
}

} // namespace platform::instance
