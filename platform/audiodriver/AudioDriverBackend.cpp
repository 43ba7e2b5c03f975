#include <platform/audiodriver/AudioDriverApi.h>
#include <platform/audiodriver/linux/NoAudioDriver.h>

#include <platform/InstalledBackend.h>

namespace platform::audiodriver {

namespace {

InstalledBackend<AudioDriverApi> g_installed;

} // namespace

std::shared_ptr<AudioDriverApi> CurrentAudioDriver()
{
    if (std::shared_ptr<AudioDriverApi> installed = g_installed.Get())
        return installed;
    static const std::shared_ptr<AudioDriverApi> none = std::make_shared<NoAudioDriver>();
    return none;
}

void InstallAudioDriver(std::shared_ptr<AudioDriverApi> driver)
{
    g_installed.Install(std::move(driver));
}

ScopedAudioDriver::ScopedAudioDriver(std::shared_ptr<AudioDriverApi> driver)
    : m_previous(g_installed.Exchange(std::move(driver)))
{
}

ScopedAudioDriver::~ScopedAudioDriver()
{
    InstallAudioDriver(m_previous);
}

} // namespace platform::audiodriver
