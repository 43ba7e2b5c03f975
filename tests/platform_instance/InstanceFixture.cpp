/*
 * Points XDG_RUNTIME_DIR at a temporary folder for the length of one test, so the lock and door
 * made there stay apart from a real session's. Raw knocks are built by WholeKnock from Header and
 * sent by Knock over a connection from Connect. Poller drains a first instance on its own thread
 * while the test reads the results under a shared mutex, waiting through Eventually.
 */
#include "InstanceFixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace instance_test {

InstanceTest::InstanceTest()
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // A copy, because the setenv below may invalidate the pointer getenv returned; m_had keeps an
    // unset variable apart from an empty one.
    m_saved = saved ? saved : "";
    m_had = saved != nullptr;
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
}

InstanceTest::~InstanceTest()
{
    if (m_had)
        ::setenv("XDG_RUNTIME_DIR", m_saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

int InstanceTest::Connect() const
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (runtime / "AppPrevent.sock").c_str());
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool InstanceTest::Knock(const std::string& bytes) const
{
    const int fd = Connect();
    // A short send counts as a failure, and MSG_NOSIGNAL turns a closed peer into an error instead
    // of a SIGPIPE.
    const bool sent =
        fd >= 0 && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0)
        ::close(fd);
    return sent;
}

std::string InstanceTest::Header(uint32_t id, uint32_t size)
{
    std::string h = "QLCD";
    // Low byte first: a size of 3 becomes 03 00 00 00, and a header is 12 bytes long.
    for (const uint32_t word : {id, size})
        for (int i = 0; i < 4; ++i)
            h += static_cast<char>(word >> (8 * i));
    return h;
}

std::string InstanceTest::WholeKnock(const std::string& commandLine)
{
    // The size counts the closing zero byte, so "-X" is announced as 3.
    return Header(platform::instance::kActivate, 0) +
           Header(platform::instance::kCommandLine, static_cast<uint32_t>(commandLine.size() + 1)) + commandLine +
           '\0';
}

Poller::Poller(SingleInstance& first)
    : m_thread([this, &first] {
          while (!m_stop) {
              std::vector<Message> taken = first.Poll();
              {
                  const std::lock_guard<std::mutex> lock(m_mutex);
                  m_most = std::max(m_most, taken.size());
                  m_taken.insert(m_taken.end(), taken.begin(), taken.end());
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
      })
{
}

Poller::~Poller()
{
    // Set before the join, or the loop would never end.
    m_stop = true;
    m_thread.join();
}

std::vector<Message> Poller::Taken()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_taken;
}

size_t Poller::MostInOnePoll()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_most;
}

bool Poller::WaitFor(const std::function<bool(const std::vector<Message>&)>& done)
{
    return Eventually([&] { return done(Taken()); });
}

bool Eventually(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        // Checked after done, so even a timeout of zero tries once.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace instance_test
