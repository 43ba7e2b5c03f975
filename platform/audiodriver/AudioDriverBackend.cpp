#include <platform/audiodriver/AudioDriverApi.h>
#include <platform/audiodriver/linux/NoAudioDriver.h>

#include <mutex>

namespace platform::audiodriver {

namespace {

std::mutex g_lock;
std::shared_ptr<AudioDriverApi> g_installed;

} // namespace

std::shared_ptr<AudioDriverApi> CurrentAudioDriver()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_installed)
        return g_installed;
    static const std::shared_ptr<AudioDriverApi> none = std::make_shared<NoAudioDriver>();
    return none;
}

void InstallAudioDriver(std::shared_ptr<AudioDriverApi> driver)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_installed = std::move(driver);
}

ScopedAudioDriver::ScopedAudioDriver(std::shared_ptr<AudioDriverApi> driver)
{
    std::lock_guard<std::mutex> lock(g_lock);
    m_previous = g_installed;
    g_installed = std::move(driver);
}

ScopedAudioDriver::~ScopedAudioDriver()
{
    InstallAudioDriver(m_previous);
}

} // namespace platform::audiodriver
