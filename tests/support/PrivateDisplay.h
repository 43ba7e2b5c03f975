#pragma once
// An X server of the test's own (Xvfb), which the test may kill under the
// programs it runs: the loss of the display, as a log-out or a server
// restart gives it. The server picks a free display number itself, so two
// tests (or test runs) never meet on one.
#include <sys/types.h>

#include <string>

namespace qltest {

class PrivateDisplay
{
public:
    // Starts the server and waits until it takes connections (at most 30 s).
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool IsUp() const { return !m_name.empty() && m_server > 0; }
    // ":N", for DISPLAY.
    const std::string& Name() const { return m_name; }
    // Ends the server (its clients' connections break) and waits for it.
    void Kill();
    // Runs "DISPLAY=<name> <command>" through the shell; its output.
    std::string Run(const std::string& command) const;

private:
    pid_t m_server = -1;
    std::string m_name;
};

} // namespace qltest
