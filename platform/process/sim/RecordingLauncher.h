#pragma once
// Test twin of the process service: records every path it is asked to start
// and starts nothing; answers success unless told to fail.
#include <platform/process/ProcessLauncher.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace platform::process {

class RecordingLauncher final : public IProcessLauncher
{
public:
    LaunchResult Launch(const std::string& executablePath) override
    {
        std::lock_guard lock(m_mutex);
        m_paths.push_back(executablePath);
        LaunchResult result;
        result.started = !m_fail;
        result.pid = m_fail ? -1 : 4242;
        result.error = m_fail ? ENOENT : 0;
        return result;
    }

    void FailLaunches(bool fail)
    {
        std::lock_guard lock(m_mutex);
        m_fail = fail;
    }
    std::vector<std::string> Paths() const
    {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_paths;
    bool m_fail = false;
};

// Installs a launcher for a scope.
class ScopedLauncher
{
public:
    explicit ScopedLauncher(IProcessLauncher& launcher) : m_previous(SetLauncher(&launcher)) {}
    ~ScopedLauncher() { SetLauncher(m_previous); }
    ScopedLauncher(const ScopedLauncher&) = delete;
    ScopedLauncher& operator=(const ScopedLauncher&) = delete;

private:
    IProcessLauncher* m_previous;
};

} // namespace platform::process
