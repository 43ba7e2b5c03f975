#include "UsbEngineTestSupport.h"

#include <ql/Array.h>
#include <ql/NotificationCenterManager.h>

namespace usbtest {

UsbEngineTest::UsbEngineTest() = default;

UsbEngineTest::~UsbEngineTest()
{
    m_engine = nullptr;
    QL::LNotificationCenterManager::ReleaseInstance();
    LUpdateEngine::SetWow64Probe(nullptr);
}

void UsbEngineTest::Start(const platform::usb::SimUsbConfig& config)
{
    m_engine = nullptr;
    m_scopedRegistry.reset();
    m_scopedDriver.reset();
    m_scopedUsb.reset();
    m_bus = std::make_shared<platform::usb::SimUsbBus>(config);
    m_registry = std::make_shared<platform::registry::MemoryRegistry>();
    m_bus->InstallDriverFacts(*m_registry);
    m_scopedUsb.emplace(m_bus);
    m_scopedDriver.emplace(m_bus);
    m_scopedRegistry.emplace(m_registry);
    m_engine = Engine::Create();
    m_engine->SetPostingEnabled(false);
}

LUpdateEngineInterface::DeviceDefinition UsbEngineTest::MixerDefinition()
{
    LUpdateEngineInterface::DeviceDefinition definition;
    definition.normalModeVendorId = platform::usb::kSimVendorId;
    definition.normalModeProductId = 0x8007;
    definition.updateModeVendorId = platform::usb::kSimVendorId;
    definition.updateModeProductId = 0x9007;
    return definition;
}

void UsbEngineTest::DefineAndScan()
{
    QL::Array<LUpdateEngineInterface::DeviceDefinition> definitions;
    definitions.AddItem(MixerDefinition());
    ASSERT_EQ(m_engine->SetDeviceDefinitions(definitions), S_OK);
    m_engine->ScanForDevices();
}

LUpdateEngine::DeviceDefinitionEx UsbEngineTest::Found(int32_t index)
{
    Engine::DeviceDefinitionEx record;
    EXPECT_TRUE(m_engine->GetFoundDevice(index, record));
    return record;
}

std::vector<std::vector<uint8_t>> UsbEngineTest::SuppressWrites() const
{
    std::vector<std::vector<uint8_t>> values;
    for (const auto& write : m_registry->GetWrites()) {
        if (write.name == "SuppressAutoUpdates")
            values.push_back(write.data);
    }
    return values;
}

std::string Utf8(const QL::WString& text)
{
    return QL::ToUTF8String(text);
}

} // namespace usbtest
