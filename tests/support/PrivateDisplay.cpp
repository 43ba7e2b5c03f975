#include "PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>

namespace qltest {

PrivateDisplay::PrivateDisplay()
{
    int number[2];
    if (::pipe(number) != 0)
        return;
    const std::string fd = std::to_string(number[1]);
    m_server = ::fork();
    if (m_server == 0) {
        ::close(number[0]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // Its own process group: a kill of the test's group leaves it be.
        ::setpgid(0, 0);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(number[1]);
    // The server writes its number once it listens.
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_server > 0 && text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd ready{number[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        std::array<char, 32> buffer;
        const ssize_t got = ::read(number[0], buffer.data(), buffer.size());
        if (got <= 0)
            break;
        text.append(buffer.data(), static_cast<size_t>(got));
    }
    ::close(number[0]);
    if (text.find('\n') != std::string::npos)
        m_name = ":" + text.substr(0, text.find('\n'));
}

PrivateDisplay::~PrivateDisplay()
{
    Kill();
}

void PrivateDisplay::Kill()
{
    if (m_server <= 0)
        return;
    // A terminated server drops every connection at once and clears its
    // lock and socket itself (so that no other server's are touched).
    ::kill(m_server, SIGTERM);
    int status = 0;
    for (int waited = 0; ::waitpid(m_server, &status, WNOHANG) == 0; waited += 50) {
        if (waited >= 10000) {
            ::kill(m_server, SIGKILL);
            ::waitpid(m_server, &status, 0);
            break;
        }
        ::usleep(50000);
    }
    m_server = -1;
}

std::string PrivateDisplay::Run(const std::string& command) const
{
    std::string output;
    if (FILE* pipe = ::popen(("DISPLAY='" + m_name + "' " + command).c_str(), "r")) {
        std::array<char, 256> buffer;
        while (const size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return output;
}

} // namespace qltest
