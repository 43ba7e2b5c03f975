#pragma once
// The USB engine against simulated mixers: a virtual clock, the simulated
// bus as the USB devices and the audio driver, and an in-memory registry
// holding the driver's facts.
#include "Engine/USB_DFU/UpdateEngine.h"

#include <platform/audiodriver/AudioDriverApi.h>
#include <platform/clock/sim/VirtualClock.h>
#include <platform/registry/RegistryApi.h>
#include <platform/registry/sim/MemoryRegistry.h>
#include <platform/usb/UsbApi.h>
#include <platform/usb/sim/SimUsbBus.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace usbtest {

class UsbEngineTest : public ::testing::Test
{
protected:
    using Engine = LUpdateEngine;

    UsbEngineTest();
    ~UsbEngineTest() override;

    // A bus with these mixers and driver, the registry filled by the driver's
    // installer, and a new engine (its notifications not posted).
    void Start(const platform::usb::SimUsbConfig& config = platform::usb::SimUsbConfig());
    // The one definition of the simulated mixer.
    static LUpdateEngineInterface::DeviceDefinition MixerDefinition();
    // Sets that definition and scans.
    void DefineAndScan();
    Engine::DeviceDefinitionEx Found(int32_t index = 0);

    // The values written to "SuppressAutoUpdates", in order.
    std::vector<std::vector<uint8_t>> SuppressWrites() const;

    platform::clock::VirtualClock m_clock{0};
    std::shared_ptr<platform::usb::SimUsbBus> m_bus;
    std::shared_ptr<platform::registry::MemoryRegistry> m_registry;
    QL::RCPtr<Engine> m_engine;

private:
    platform::clock::ScopedClock m_scopedClock{m_clock};
    std::optional<platform::usb::ScopedUsbApi> m_scopedUsb;
    std::optional<platform::audiodriver::ScopedAudioDriver> m_scopedDriver;
    std::optional<platform::registry::ScopedRegistry> m_scopedRegistry;
};

std::string Utf8(const QL::WString& text);

} // namespace usbtest
