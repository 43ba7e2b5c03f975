#pragma once
// Linux has no driver of the mixer's maker: no topology interface is listed
// and none can be opened, so the updater's driver check fails honestly
// rather than pretending a driver is there.
#include <platform/audiodriver/AudioDriverApi.h>

namespace platform::audiodriver {

class NoAudioDriver final : public AudioDriverApi
{
public:
    bool EnumerateTopologyInterfaces(std::vector<TopologyInterface>& out) override;
    std::unique_ptr<DriverHandle> Open(const std::string& devicePath) override;
};

} // namespace platform::audiodriver
