#include "Door.h"

#include "Wire.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace platform::instance {

namespace {

// A whole knock: an activation and a command line with their headers.
constexpr size_t kMaxKnockBytes = kMaxMessagesPerKnock * wire::kHeaderSize + kMaxText;

bool FromOurUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

} // namespace

Door::Door(int listener, std::string display) : m_listener(listener), m_display(std::move(display))
{
}

Door::~Door()
{
    for (const Knock& knock : m_knocks)
        close(knock.fd);
    close(m_listener);
}

void Door::Accept()
{
    while (m_knocks.size() < static_cast<size_t>(kMaxOpenKnocks)) {
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!FromOurUser(fd)) {
            close(fd);
            continue;
        }
        m_knocks.push_back(Knock{fd, Clock::now() + std::chrono::milliseconds(kKnockMs), {}, {}, false});
    }
}

// Takes every whole message out of the knock's bytes; false when one is
// malformed or there are too many.
bool Door::TakeMessages(Knock& knock)
{
    while (knock.bytes.size() >= wire::kHeaderSize) {
        uint32_t id = 0, size = 0;
        if (!wire::Decode(knock.bytes.data(), id, size) || (id != kActivate && id != kCommandLine) || size > kMaxText)
            return false;
        if (knock.bytes.size() < wire::kHeaderSize + size)
            return true;
        if (knock.messages.size() >= static_cast<size_t>(kMaxMessagesPerKnock))
            return false;
        Message message{id, knock.bytes.substr(wire::kHeaderSize, size)};
        // The text ends at its first zero, whether or not the sender sent one.
        if (const size_t zero = message.text.find('\0'); zero != std::string::npos)
            message.text.resize(zero);
        knock.messages.push_back(std::move(message));
        knock.bytes.erase(0, wire::kHeaderSize + size);
    }
    return true;
}

bool Door::Read(Knock& knock, Clock::time_point budgetEnd)
{
    char buffer[16 * 1024];
    size_t taken = 0;
    while (Clock::now() < budgetEnd) {
        const ssize_t n = recv(knock.fd, buffer, sizeof buffer, 0);
        if (n < 0)
            return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
        if (n == 0) {
            // The sender is done: what it sent must be whole.
            knock.complete = knock.bytes.empty() && !knock.messages.empty();
            return knock.complete;
        }
        taken += static_cast<size_t>(n);
        if (taken > kMaxKnockBytes)
            return false;
        knock.bytes.append(buffer, static_cast<size_t>(n));
        if (!TakeMessages(knock))
            return false;
    }
    return true;
}

void Door::Answer(const Knock& knock) const
{
    // A few bytes into an empty socket: they fit; a sender that has gone
    // simply misses them.
    const std::string receipt = wire::Encode(wire::kReceipt, m_display);
    (void)!send(knock.fd, receipt.data(), receipt.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::vector<Message> Door::Poll()
{
    const Clock::time_point budgetEnd = Clock::now() + std::chrono::milliseconds(kPollBudgetMs);
    std::vector<Message> messages;
    int taken = 0;
    Accept();
    for (size_t i = 0; i < m_knocks.size();) {
        Knock& knock = m_knocks[i];
        bool keep = knock.complete || Read(knock, budgetEnd);
        if (keep && knock.complete) {
            if (taken == kKnocksPerPoll) {
                ++i;
                continue;
            }
            Answer(knock);
            messages.insert(messages.end(), knock.messages.begin(), knock.messages.end());
            ++taken;
            keep = false;
        } else if (keep && Clock::now() >= knock.deadline) {
            keep = false;  // too slow
        }
        if (keep) {
            ++i;
        } else {
            close(knock.fd);
            m_knocks.erase(m_knocks.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return messages;
}

} // namespace platform::instance
