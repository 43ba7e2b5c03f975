#pragma once
// The simulated USB mixer installed for a test's scope: it serves the USB
// devices and plays the audio driver, whose installer's facts fill an
// in-memory registry.
#include <platform/registry/sim/MemoryRegistry.h>
#include <platform/usb/sim/SimUsbBus.h>

#include <memory>

namespace zellary_test {

class SimulatedUsbMixer
{
public:
    explicit SimulatedUsbMixer(const platform::usb::SimUsbConfig& config)
        : m_bus(std::make_shared<platform::usb::SimUsbBus>(config)),
          m_registry(InstalledBy(*m_bus)), m_usb(m_bus), m_driver(m_bus), m_scopedRegistry(m_registry)
    {
    }

    platform::usb::SimUsbBus& Bus() { return *m_bus; }

private:
    // A registry holding what the driver's installer writes.
    static std::shared_ptr<platform::registry::MemoryRegistry> InstalledBy(const platform::usb::SimUsbBus& bus)
    {
        const auto registry = std::make_shared<platform::registry::MemoryRegistry>();
        bus.InstallDriverFacts(*registry);
        return registry;
    }

    std::shared_ptr<platform::usb::SimUsbBus> m_bus;
    std::shared_ptr<platform::registry::MemoryRegistry> m_registry;
    platform::usb::ScopedUsbApi m_usb;
    platform::audiodriver::ScopedAudioDriver m_driver;
    platform::registry::ScopedRegistry m_scopedRegistry;
};

} // namespace zellary_test
