// The simulated mixers: their settings text, what the bus lists in each
// identity, and the switch into update mode on the virtual clock.
#include <platform/clock/sim/VirtualClock.h>
#include <platform/registry/sim/MemoryRegistry.h>
#include <platform/usb/sim/SimUsbBus.h>

#include <gtest/gtest.h>

namespace {

using namespace platform::usb;
using Mode = SimUsbBus::Mode;

TEST(SimUsbConfig, ReadsEverySetting)
{
    SimUsbConfig config;
    std::string error;
    ASSERT_TRUE(ParseSimUsbConfig("update,release=1203,location=2-1.3,driver-version=1.0.2,unbound,audio-on-parent,"
                                  "ignore=3,never-switch,refuse,vanish,gap=20,dfu-at=2-4,two-mixers",
                                  config, error))
        << error;
    ASSERT_EQ(config.mixers.size(), 2u);
    const SimMixerConfig& mixer = config.mixers[0];
    EXPECT_TRUE(mixer.startInUpdateMode);
    EXPECT_EQ(mixer.release, 0x1203);
    EXPECT_EQ(mixer.location, "2-1.3");
    EXPECT_EQ(config.driver.displayVersion, "1.0.2");
    EXPECT_FALSE(mixer.driverBound);
    EXPECT_TRUE(mixer.audioOnParentOnly);
    EXPECT_EQ(mixer.ignoredRequests, 3u);
    EXPECT_TRUE(mixer.neverSwitch && mixer.refuseRequests && mixer.vanish);
    EXPECT_EQ(mixer.switchGapMs, 20u);
    EXPECT_EQ(mixer.updateLocation, "2-4");
    EXPECT_EQ(config.mixers[1].location, "1-3");
    ASSERT_TRUE(ParseSimUsbConfig("", config, error));
    EXPECT_EQ(config.mixers.size(), 1u);
    EXPECT_TRUE(config.driver.installed);
    ASSERT_TRUE(ParseSimUsbConfig("no-driver", config, error));
    EXPECT_FALSE(config.driver.installed);
}

TEST(SimUsbConfig, RefusesWhatItCannotRead)
{
    for (const char* bad : {"fast", "release=12345", "release=xyz", "ignore=-1", "gap=", "location=../x", "update=1",
                            "ignore=99999999999"}) {
        SimUsbConfig config;
        config.driver.displayVersion = "untouched";
        std::string error;
        EXPECT_FALSE(ParseSimUsbConfig(bad, config, error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << bad;
        EXPECT_EQ(config.driver.displayVersion, "untouched") << bad;
    }
}

class SimBusTest : public ::testing::Test
{
protected:
    platform::clock::VirtualClock m_clock{1000};
    platform::clock::ScopedClock m_scoped{m_clock};

    static bool Request(SimUsbBus& bus, size_t mixer = 0)
    {
        const auto handle = static_cast<platform::audiodriver::AudioDriverApi&>(bus).Open(bus.TopologyPath(mixer));
        if (!handle)
            return false;
        uint8_t property[24] = {};
        uint8_t payload[4] = {0, 0, 0xD0, 0x07};
        return handle->SetProperty(property, sizeof property, payload, sizeof payload);
    }
};

TEST_F(SimBusTest, ListsTheRuntimeIdentityWithItsDriverInterface)
{
    SimUsbBus bus;
    std::vector<DeviceRecord> devices;
    ASSERT_TRUE(bus.EnumerateDevices(devices));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].hardwareId, MakeHardwareId(kSimVendorId, 0x8007, 0x0100));
    EXPECT_EQ(devices[0].location, "1-2");
    std::vector<platform::audiodriver::TopologyInterface> topology;
    ASSERT_TRUE(bus.EnumerateTopologyInterfaces(topology));
    ASSERT_EQ(topology.size(), 1u);
    EXPECT_NE(topology[0].devicePath.find(kDriverInterfaceId), std::string::npos);
    EXPECT_EQ(topology[0].parentLocation, "1-2");
}

TEST_F(SimBusTest, ARequestRestartsTheMixerIntoUpdateModeAfterTheGap)
{
    SimUsbConfig config;
    config.mixers[0].switchGapMs = 300;
    SimUsbBus bus(config);
    ASSERT_TRUE(Request(bus));
    EXPECT_EQ(bus.GetMode(0), Mode::Switching);
    std::vector<DeviceRecord> devices;
    bus.EnumerateDevices(devices);
    EXPECT_TRUE(devices.empty());
    m_clock.Advance(299);
    EXPECT_EQ(bus.GetMode(0), Mode::Switching);
    m_clock.Advance(1);
    EXPECT_EQ(bus.GetMode(0), Mode::Update);
    bus.EnumerateDevices(devices);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].hardwareId, MakeHardwareId(kSimVendorId, 0x9007, 0x0100));
    std::vector<platform::audiodriver::TopologyInterface> topology;
    bus.EnumerateTopologyInterfaces(topology);
    EXPECT_TRUE(topology.empty());
    // A device in update mode has no driver interface to ask.
    EXPECT_FALSE(Request(bus));
    EXPECT_EQ(bus.GetUpdateModeRequests().size(), 1u);
}

TEST_F(SimBusTest, Faults)
{
    struct Case
    {
        const char* name;
        void (*configure)(SimMixerConfig&);
        int requests;
        Mode mode;
        std::string location;
    };
    const Case cases[] = {
        {"ignores two", [](SimMixerConfig& m) { m.ignoredRequests = 2; }, 2, Mode::Runtime, "1-2"},
        {"switches on the third", [](SimMixerConfig& m) { m.ignoredRequests = 2; }, 3, Mode::Update, "1-2"},
        {"never switches", [](SimMixerConfig& m) { m.neverSwitch = true; }, 5, Mode::Runtime, "1-2"},
        {"vanishes", [](SimMixerConfig& m) { m.vanish = true; }, 1, Mode::Gone, "1-2"},
        {"another port", [](SimMixerConfig& m) { m.updateLocation = "1-5"; }, 1, Mode::Update, "1-5"},
    };
    for (const Case& c : cases) {
        SimUsbConfig config;
        c.configure(config.mixers[0]);
        SimUsbBus bus(config);
        for (int i = 0; i < c.requests; ++i)
            Request(bus);
        m_clock.Advance(config.mixers[0].switchGapMs);
        EXPECT_EQ(bus.GetMode(0), c.mode) << c.name;
        EXPECT_EQ(bus.GetLocation(0), c.location) << c.name;
    }
}

TEST_F(SimBusTest, TheDriverFactsGoToTheRegistry)
{
    SimUsbConfig config;
    config.driver.displayVersion = "1.0.7";
    SimUsbBus bus(config);
    platform::registry::MemoryRegistry registry;
    bus.InstallDriverFacts(registry);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    using platform::registry::Hive;
    ASSERT_EQ(registry.QueryValue({Hive::LocalMachine, kDriverKeyPath, false}, "ProductCode", type, data),
              platform::registry::Status::Ok);
    const std::string uninstall = std::string(kUninstallKeyPath) + "\\" + config.driver.productCode;
    ASSERT_EQ(registry.QueryValue({Hive::LocalMachine, uninstall, false}, "DisplayVersion", type, data),
              platform::registry::Status::Ok);
    EXPECT_EQ(type, platform::registry::kTypeString);
    EXPECT_EQ(data, (std::vector<uint8_t>{'1', 0, '.', 0, '0', 0, '.', 0, '7', 0, 0, 0}));
}

} // namespace
