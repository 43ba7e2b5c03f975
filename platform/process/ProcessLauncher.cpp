#include <platform/process/ProcessLauncher.h>

#include <atomic>

namespace platform::process {

namespace {

std::atomic<IProcessLauncher*> g_installed{nullptr};

} // namespace

IProcessLauncher& CurrentLauncher()
{
    IProcessLauncher* installed = g_installed.load();
    return installed ? *installed : SystemLauncher();
}

IProcessLauncher* SetLauncher(IProcessLauncher* launcher)
{
    return g_installed.exchange(launcher);
}

} // namespace platform::process
