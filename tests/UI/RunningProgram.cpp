/*
 * Runs a built program in a child process and lets a test watch and steer it. The constructor
 * forks a shell that turns into the program, with its output going into a pipe. A reader thread
 * drains that pipe into a string guarded by a mutex, which the output calls poll from the test's
 * thread. Window calls go through xdotool and the child's process id, so WaitForWindow has to
 * succeed before Click or Capture. The destructor kills and reaps a child that still runs, then
 * joins the reader.
 */
#include "RunningProgram.h"

#include <platform/image/Image.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace qltest {

namespace {

// Returns what the command prints, read until the pipe closes. A command that cannot be started
// gives the same empty text as one that prints nothing.
std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> buffer;
        while (const size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return output;
}

} // namespace

RunningProgram::RunningProgram(const std::string& environment, const std::string& executable,
                               const std::string& arguments)
{
    // The exec matters: shell, env and program keep one process id, so m_child is the program
    // itself for the window search, the kill and the wait. The environment stays unquoted so that
    // it can hold several assignments, while the paths are in single quotes and must not contain
    // one.
    const std::string command = "XDG_RUNTIME_DIR='" + m_runtime.Path() + "' XDG_CONFIG_HOME='" + m_settings.Path() +
                                "/config' QL_COMMON_APPDATA='" + m_settings.Path() + "/common' QL_REGISTRY_ROOT='" +
                                m_settings.Path() + "/registry' exec env " + environment + " '" + executable + "' " +
                                arguments + " 2>&1";
    int out[2];
    if (::pipe(out) != 0)
        return;
    m_child = ::fork();
    if (m_child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // A failed fork leaves m_child at -1 and starts no reader; the destructor and WaitForExit both
    // test for that.
    if (m_child < 0) {
        ::close(out[0]);
        return;
    }
    m_reader = std::thread([this, fd = out[0]] { Collect(fd); });
}

RunningProgram::~RunningProgram()
{
    // An exit already collected by WaitForExit is skipped, because the system may have given that
    // process id to another process.
    if (m_child > 0 && !m_exited) {
        ::kill(m_child, SIGKILL);
        int status = 0;
        ::waitpid(m_child, &status, 0);
    }
    if (m_reader.joinable())
        m_reader.join();
}

void RunningProgram::Collect(int fd)
{
    std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got <= 0)
            break;
        // The lock is taken after the blocking read, so Output never waits for the program to
        // print something.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_output.append(buffer.data(), static_cast<size_t>(got));
    }
    ::close(fd);
}

std::string RunningProgram::Output() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
}

bool RunningProgram::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (Output().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last look, for text that came during the final sleep.
    return Output().find(text) != std::string::npos;
}

uint64_t RunningProgram::WaitForWindow(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (m_window == 0 && std::chrono::steady_clock::now() < end) {
        const std::string found =
            RunCommand("xdotool search --onlyvisible --pid " + std::to_string(m_child) + " 2>/dev/null");
        // With several windows, one id per line, stoull stops at the first line break and takes
        // the first. The id is kept, so later calls return at once.
        if (!found.empty())
            m_window = std::stoull(found);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return m_window;
}

void RunningProgram::Click(int x, int y) const
{
    RunCommand("xdotool mousemove --window " + std::to_string(m_window) + " " + std::to_string(x) + " " +
               std::to_string(y) + " click 1");
}

XwdImage RunningProgram::Capture() const
{
    std::string error;
    return CaptureWindow(m_window, &error);
}

int RunningProgram::WaitForExit(std::chrono::milliseconds limit)
{
    if (m_child <= 0)
        return m_exitCode;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (!m_exited) {
        const pid_t done = ::waitpid(m_child, &status, WNOHANG);
        if (done == m_child) {
            m_exited = true;
            // The system passes on only eight bits of the exit code; the signed cast restores
            // negative ones, so 255 becomes -1. The result lies between -128 and 127 and cannot be
            // mistaken for -1000, which stays when a signal ended the program.
            if (WIFEXITED(status))
                m_exitCode = static_cast<signed char>(WEXITSTATUS(status));
            break;
        }
        if (std::chrono::steady_clock::now() >= end)
            return -1000;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return m_exitCode;
}

bool WritePng(const XwdImage& image, const std::string& path)
{
    platform::image::Status status = platform::image::Status::Ok;
    const std::unique_ptr<platform::image::Image> out =
        platform::image::Image::Create(image.width, image.height, 0xFF000000u, status);
    if (!out)
        return false;
    // The alpha byte is forced to full, so the PNG is opaque whatever the capture holds there.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            *out->GetPixelAddress(x, y) = 0xFF000000u | image.At(x, y);
    std::vector<unsigned char> bytes;
    if (!platform::image::EncodePng(*out, bytes, platform::image::PngLayout::Argb))
        return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace qltest
