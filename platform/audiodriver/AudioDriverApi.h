#pragma once
// The maker's audio driver as the USB updater reaches it: the driver's
// topology interfaces (one per device it serves, each with a device path that
// names the driver's interface id and the device's vendor and product) and a
// kernel-streaming property request sent to one of them.
//
// Contract: every call is safe from any thread and blocks until done. A
// handle belongs to the thread that opened it; closing it (its destructor)
// ends nothing but the handle.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audiodriver {

struct TopologyInterface
{
    std::string devicePath;
    // The interface's own location information ("" when it has none) and
    // that of its parent device (the USB device it belongs to).
    std::string location;
    std::string parentLocation;
};

class DriverHandle
{
public:
    virtual ~DriverHandle() = default;
    // Sends the property (the 24-byte set, id and flags) with the payload as
    // the output buffer; false when the driver refuses it.
    virtual bool SetProperty(const uint8_t* property, uint32_t propertySize, uint8_t* payload,
                             uint32_t payloadSize) = 0;
};

class AudioDriverApi
{
public:
    virtual ~AudioDriverApi() = default;
    // The topology interfaces present now; false when they cannot be listed.
    virtual bool EnumerateTopologyInterfaces(std::vector<TopologyInterface>& out) = 0;
    // Opens an interface for reading and writing; null when it cannot be.
    virtual std::unique_ptr<DriverHandle> Open(const std::string& devicePath) = 0;
};

// The driver in use: the installed one, else the system's (on Linux: none).
std::shared_ptr<AudioDriverApi> CurrentAudioDriver();
void InstallAudioDriver(std::shared_ptr<AudioDriverApi> driver);

class ScopedAudioDriver
{
public:
    explicit ScopedAudioDriver(std::shared_ptr<AudioDriverApi> driver);
    ~ScopedAudioDriver();
    ScopedAudioDriver(const ScopedAudioDriver&) = delete;
    ScopedAudioDriver& operator=(const ScopedAudioDriver&) = delete;

private:
    std::shared_ptr<AudioDriverApi> m_previous;
};

} // namespace platform::audiodriver
