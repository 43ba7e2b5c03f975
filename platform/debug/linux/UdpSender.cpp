#include <platform/debug/UdpSender.h>

#include <arpa/inet.h>
#include <climits>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::debug {

namespace {

struct SenderState
{
    std::mutex lock;
    int socket = -1;
    sockaddr_in target{};
    std::string address;
};

// Never destroyed: the log still sends while the program's statics go away.
SenderState& State()
{
    static SenderState* state = new SenderState;
    return *state;
}

bool ResolveIPv4(const std::string& name, std::string& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    bool ok = false;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            address = text;
            ok = true;
        }
        break;  // the first address only
    }
    ::freeaddrinfo(found);
    return ok;
}

std::string ComputerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

void SendLocked(SenderState& state, const char* host, int port, const char* text)
{
    if (state.socket < 0) {
        const std::string address = ChooseUdpTarget(host, ComputerName(), ResolveIPv4);
        state.target = sockaddr_in{};
        state.target.sin_family = AF_INET;
        state.target.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &state.target.sin_addr);
        state.socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (state.socket >= 0) {
            state.address = address;
            SendLocked(state, host, port, kLaunchedText);
            SendLocked(state, host, port, address.c_str());
            SendLocked(state, host, port, kLaunchedEnd);
        }
    }
    // Without a socket the text is lost; the next piece tries the set-up again.
    if (state.socket < 0 || !text)
        return;
    const size_t length = std::strlen(text);
    if (length == 0)
        return;
    ::sendto(state.socket, text, length, 0, reinterpret_cast<const sockaddr*>(&state.target), sizeof state.target);
}

} // namespace

std::string ChooseUdpTarget(const char* host, const std::string& computerName, const Resolver& resolve)
{
    std::string address;
    if (host && resolve(host, address))
        return address;
    if (!computerName.empty() && resolve(computerName, address))
        return address;
    return kLoopbackAddress;
}

void SendUdp(const char* host, int port, const char* text)
{
    SenderState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    SendLocked(state, host, port, text);
}

std::string UdpTargetAddress()
{
    SenderState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.socket >= 0 ? state.address : std::string();
}

void ResetUdpSender()
{
    SenderState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.socket >= 0)
        ::close(state.socket);
    state.socket = -1;
    state.target = sockaddr_in{};
    state.address.clear();
}

} // namespace platform::debug
