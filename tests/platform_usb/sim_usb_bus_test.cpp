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
                                  "ignore=3,never-switch,refuse,vanish,gap=20,dfu-at=2-4,two-mixers,no-release",
                                  config, error))
        << error;
    ASSERT_EQ(config.mixers.size(), 2u);
    const SimMixerConfig& mixer = config.mixers[0];
    EXPECT_TRUE(mixer.startInUpdateMode);
    EXPECT_EQ(mixer.release, 0x1203);
    EXPECT_FALSE(mixer.releaseInHardwareId);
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

namespace {

using namespace platform::usb;

class SimDfuTest : public ::testing::Test
{
protected:
    platform::clock::VirtualClock m_clock{0};
    platform::clock::ScopedClock m_scoped{m_clock};

    static int Send(UsbConnection& connection, uint8_t type, uint8_t request, uint16_t value = 0,
                    std::vector<uint8_t> data = {})
    {
        SetupPacket setup;
        setup.requestType = type;
        setup.request = request;
        setup.value = value;
        setup.length = static_cast<uint16_t>(data.size());
        return connection.ControlTransfer(setup, data.empty() ? nullptr : data.data(), 5000);
    }
    static std::vector<uint8_t> Status(UsbConnection& connection, int& result)
    {
        std::vector<uint8_t> reply(6, 0xEE);
        SetupPacket setup;
        setup.requestType = 0xA1;
        setup.request = 0x03;
        setup.length = 6;
        result = connection.ControlTransfer(setup, reply.data(), 5000);
        return reply;
    }
    static std::unique_ptr<UsbConnection> OpenUpdateMode(SimUsbBus& bus)
    {
        int error = 0;
        return static_cast<UsbApi&>(bus).Open(MakeDevicePath("1-2", kSimVendorId, 0x9007), error);
    }
};

TEST_F(SimDfuTest, FollowsTheDfuStates)
{
    SimUsbConfig config;
    config.mixers[0].startInUpdateMode = true;
    SimUsbBus bus(config);
    int error = 0;
    EXPECT_EQ(static_cast<UsbApi&>(bus).Open(MakeDevicePath("1-2", kSimVendorId, 0x8007), error), nullptr);
    const auto connection = OpenUpdateMode(bus);
    ASSERT_NE(connection, nullptr);
    // The empty download before any block, and clearing outside an error,
    // are stalled and leave the device in dfuERROR.
    EXPECT_EQ(Send(*connection, 0x21, 0x01), kErrorPipe);
    int result = 0;
    EXPECT_EQ(Status(*connection, result), (std::vector<uint8_t>{0x0F, 0, 0, 0, 10, 0}));
    EXPECT_EQ(Send(*connection, 0x21, 0x04), 0);
    EXPECT_EQ(Send(*connection, 0x21, 0x04), kErrorPipe);
    EXPECT_EQ(Send(*connection, 0x21, 0x04), 0);
    EXPECT_EQ(Send(*connection, 0x21, 0x01, 0, {1, 2, 3}), 3);
    EXPECT_EQ(Status(*connection, result)[4], SimUsbBus::kDfuDownloadIdle);
    EXPECT_EQ(Send(*connection, 0x21, 0x06), 0);  // abort: back to idle
    EXPECT_EQ(bus.GetDfuState(0), SimUsbBus::kDfuIdle);
    EXPECT_EQ(Send(*connection, 0x21, 0x01, 1, {4}), 1);
    Status(*connection, result);
    EXPECT_EQ(Send(*connection, 0x21, 0x01), 0);
    EXPECT_EQ(Status(*connection, result)[4], SimUsbBus::kDfuManifest);
    EXPECT_EQ(bus.GetReceivedImage(0), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(Send(*connection, 0x21, 0x42), kErrorPipe);  // unknown requests stall
}

TEST_F(SimDfuTest, TheResetRestartsTheMixerAsConfigured)
{
    struct Case
    {
        SimMixerConfig::AfterReset afterReset;
        SimUsbBus::Mode mode;
        uint16_t release;
    };
    const Case cases[] = {{SimMixerConfig::AfterReset::NewRelease, SimUsbBus::Mode::Runtime, 0x0102},
                          {SimMixerConfig::AfterReset::OldRelease, SimUsbBus::Mode::Runtime, 0x0099},
                          {SimMixerConfig::AfterReset::Never, SimUsbBus::Mode::Gone, 0x0099}};
    for (const Case& c : cases) {
        SimUsbConfig config;
        config.mixers[0].startInUpdateMode = true;
        config.mixers[0].release = 0x0099;
        config.mixers[0].newRelease = 0x0102;
        config.mixers[0].afterReset = c.afterReset;
        config.mixers[0].rebootGapMs = 700;
        SimUsbBus bus(config);
        const auto connection = OpenUpdateMode(bus);
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(Send(*connection, 0x21, 0xF3), 0);
        // The old connection is dead at once.
        int result = 0;
        Status(*connection, result);
        EXPECT_EQ(result, kErrorNoDevice);
        EXPECT_EQ(bus.GetMode(0), SimUsbBus::Mode::Switching);
        m_clock.Advance(700);
        EXPECT_EQ(bus.GetMode(0), c.mode);
        EXPECT_EQ(bus.GetRelease(0), c.release);
    }
}

TEST_F(SimDfuTest, ReadsTheUpdateModeSettings)
{
    SimUsbConfig config;
    std::string error;
    ASSERT_TRUE(ParseSimUsbConfig("dfu-state=10,busy=2,poll=150,busy-forever,stall-block=4,error-block=5,short-block=6,"
                                  "disconnect-block=7,manifest-error,comes-back=old,new-release=0200,reboot-gap=90,"
                                  "transfer-ms=1,partial-block=8,no-idle",
                                  config, error))
        << error;
    const SimMixerConfig& m = config.mixers[0];
    EXPECT_EQ(m.dfuStartState, 10);
    EXPECT_EQ(m.busyReplies, 2u);
    EXPECT_EQ(m.pollTimeoutMs, 150u);
    EXPECT_TRUE(m.busyForever && m.manifestError && m.noIdle);
    EXPECT_EQ(m.stallBlock, 4);
    EXPECT_EQ(m.errorBlock, 5);
    EXPECT_EQ(m.shortReplyBlock, 6);
    EXPECT_EQ(m.disconnectBlock, 7);
    EXPECT_EQ(m.partialBlock, 8);
    EXPECT_EQ(m.afterReset, SimMixerConfig::AfterReset::OldRelease);
    EXPECT_EQ(m.newRelease, 0x0200);
    EXPECT_EQ(m.rebootGapMs, 90u);
    EXPECT_EQ(m.transferMs, 1u);
    for (const char* bad : {"dfu-state=11", "poll=16777216", "comes-back=later", "new-release=12", "no-idle=1"})
        EXPECT_FALSE(ParseSimUsbConfig(bad, config, error)) << bad;
}

} // namespace
