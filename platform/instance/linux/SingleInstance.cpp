#include <platform/instance/SingleInstance.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::instance {

namespace {

constexpr char kMagic[4] = {'Q', 'L', 'C', 'D'};
constexpr int kHeaderSize = 12;
// How long either side waits for the other in one exchange.
constexpr int kExchangeMs = 1000;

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

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes, waiting at most kExchangeMs for each piece.
bool ReadAll(int fd, void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        pollfd ready{fd, POLLIN, 0};
        const int waited = poll(&ready, 1, kExchangeMs);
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

void PutWord(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetWord(const unsigned char* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

bool SendMessage(int fd, uint32_t id, const std::string& payload)
{
    unsigned char header[kHeaderSize];
    std::memcpy(header, kMagic, 4);
    PutWord(header + 4, id);
    PutWord(header + 8, static_cast<uint32_t>(payload.size()));
    return WriteAll(fd, header, sizeof header) && WriteAll(fd, payload.data(), payload.size());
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
    if (m_listener >= 0) {
        close(m_listener);
        unlink(m_socketPath.c_str());
    }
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
    instance->m_lock = open(instance->m_lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (instance->m_lock < 0) {
        if (error)
            *error = "cannot open " + instance->m_lockPath + ": " + std::strerror(errno);
        return instance;
    }
    while (flock(instance->m_lock, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        instance->m_first = errno != EWOULDBLOCK;
        break;
    }
    return instance;
}

bool SingleInstance::Listen()
{
    if (!m_first || m_lock < 0 || m_listener >= 0)
        return m_listener >= 0;
    sockaddr_un address;
    if (!Address(m_socketPath, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // We hold the lock: whatever lies at the path is a former instance's.
    unlink(m_socketPath.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(m_socketPath.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    m_listener = fd;
    return true;
}

void SingleInstance::ReadFrom(int connection, std::vector<Message>& messages)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid())
        return;
    for (;;) {
        unsigned char header[kHeaderSize];
        if (!ReadAll(connection, header, sizeof header) || std::memcmp(header, kMagic, 4) != 0)
            return;
        Message message;
        message.id = GetWord(header + 4);
        const uint32_t size = GetWord(header + 8);
        if (size > kMaxText || (message.id != kActivate && message.id != kCommandLine))
            return;
        message.text.resize(size);
        if (size > 0 && !ReadAll(connection, message.text.data(), size))
            return;
        // The text ends at its first zero, whether or not the sender sent one.
        if (const size_t zero = message.text.find('\0'); zero != std::string::npos)
            message.text.resize(zero);
        messages.push_back(std::move(message));
    }
}

std::vector<Message> SingleInstance::Poll()
{
    std::vector<Message> messages;
    if (m_listener < 0)
        return messages;
    for (;;) {
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        ReadFrom(connection, messages);
        close(connection);
    }
    return messages;
}

bool SingleInstance::HandOver(const std::string& commandLine)
{
    sockaddr_un address;
    if (m_first || m_socketPath.empty() || !Address(m_socketPath, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const timeval timeout{kExchangeMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    bool sent = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                SendMessage(fd, kActivate, std::string());
    if (sent && !commandLine.empty())
        sent = SendMessage(fd, kCommandLine, commandLine + '\0');
    close(fd);
    return sent;
}

} // namespace platform::instance
