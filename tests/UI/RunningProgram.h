#pragma once
// A built program started as a process on the test's X display and driven
// like a user does: its window found by its process id, clicked with
// xdotool, read back with xwd; its console output (its debug log) collected
// as it comes; its exit code awaited. Each run has its own runtime and
// settings folders, so it never meets another run as its running instance.
#include "TempFolder.h"
#include "XwdCapture.h"

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace qltest {

class RunningProgram
{
public:
    // Starts "<environment> '<executable>' <arguments>"; environment is a
    // shell prefix such as "NAME=value".
    RunningProgram(const std::string& environment, const std::string& executable, const std::string& arguments);
    // Ends the program if it still runs.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    std::string Output() const;
    // Waits until the output holds the text: false after the time.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit) const;
    // The program's visible window; 0 when none came within the time.
    uint64_t WaitForWindow(std::chrono::milliseconds limit);
    // A left click at the window's client point.
    void Click(int x, int y) const;
    XwdImage Capture() const;
    // The exit code, or -1000 when the program did not end within the time
    // (it is then killed) or did not end normally.
    int WaitForExit(std::chrono::milliseconds limit);

private:
    void Collect(int fd);

    TempFolder m_runtime;
    TempFolder m_settings;
    pid_t m_child = -1;
    uint64_t m_window = 0;
    mutable std::mutex m_mutex;
    std::string m_output;
    std::thread m_reader;
    bool m_exited = false;
    int m_exitCode = -1000;
};

// Writes the image as a PNG file; false when it cannot.
bool WritePng(const XwdImage& image, const std::string& path);

} // namespace qltest
