#include <platform/audiodriver/linux/NoAudioDriver.h>

namespace platform::audiodriver {

bool NoAudioDriver::EnumerateTopologyInterfaces(std::vector<TopologyInterface>& out)
{
    out.clear();
    return true;
}

std::unique_ptr<DriverHandle> NoAudioDriver::Open(const std::string& /*devicePath*/)
{
    return nullptr;
}

} // namespace platform::audiodriver
