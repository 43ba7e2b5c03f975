// The driver check at start-up and the switch into update mode, with the
// waits counted on the virtual clock.
#include "Engine/UpdateProcessor.h"
#include "Engine/USB_DFU/PlatformSpecificMemberData.h"

#include "UsbEngineTestSupport.h"
#include "TempFolder.h"

#include <platform/audiodriver/linux/NoAudioDriver.h>
#include <platform/debug/sim/CaptureSink.h>
#include <platform/registry/linux/FileRegistry.h>
#include <platform/usb/linux/LinuxUsbApi.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using usbtest::Utf8;
using Engine = LUpdateEngine;
using platform::registry::Hive;
using platform::registry::KeyName;
using platform::usb::SimUsbBus;
using platform::usb::SimUsbConfig;

const std::vector<uint8_t> kOn{0x0D, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
const std::vector<uint8_t> kOff{0x0D, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};

TEST(DriverVersion, OneDotZeroDotThreeOrLater)
{
    struct Case
    {
        const char16_t* text;
        bool sufficient;
    };
    const Case cases[] = {
        {u"1.0.3", true},  {u"1.0.3.1", true}, {u"1.0.10", true}, {u"1.0.4", true}, {u"1.1", true},
        {u"2.0", true},    {u"1.0.3a", true},  {u"1.0.2", false}, {u"0.9", false},  {u"", false},
        {u"1.0", false},   {u"1.0.2.9", false}, {u"x.y", false},  {u"1.0.99999999999", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Engine::IsDriverVersionText(QL::WString(c.text)), c.sufficient) << Utf8(QL::WString(c.text));
}

// The test's registry, noting at each write how many update-mode requests
// the mixers had had by then.
class RequestCountingRegistry final : public platform::registry::RegistryApi
{
public:
    using Status = platform::registry::Status;

    RequestCountingRegistry(std::shared_ptr<platform::registry::RegistryApi> inner, std::shared_ptr<SimUsbBus> bus)
        : m_inner(std::move(inner)), m_bus(std::move(bus))
    {
    }
    Status OpenKey(const KeyName& key) override { return m_inner->OpenKey(key); }
    Status CreateKey(const KeyName& key) override { return m_inner->CreateKey(key); }
    Status QueryValue(const KeyName& key, const std::string& name, uint32_t& type, std::vector<uint8_t>& data) override
    {
        return m_inner->QueryValue(key, name, type, data);
    }
    Status SetValue(const KeyName& key, const std::string& name, uint32_t type, const std::vector<uint8_t>& data) override
    {
        requestsBefore.push_back(m_bus->GetUpdateModeRequests().size());
        return m_inner->SetValue(key, name, type, data);
    }

    std::vector<size_t> requestsBefore;

private:
    std::shared_ptr<platform::registry::RegistryApi> m_inner;
    std::shared_ptr<SimUsbBus> m_bus;
};

class UpdateModeTest : public usbtest::UsbEngineTest
{
protected:
    // Starts with this configuration, initialises the engine and scans, with
    // an image file the download can take.
    void Ready(const SimUsbConfig& config = SimUsbConfig())
    {
        Start(config);
        ASSERT_EQ(m_engine->Initialize(QL::WString()), S_OK);
        DefineAndScan();
        ASSERT_EQ(m_engine->GetDeviceState(), Engine::NotInUpdateMode);
        ASSERT_EQ(m_engine->SetFirmwareFilePath(QL::WString(ImagePath().c_str())), S_OK);
        m_clock.Set(0);
    }

    std::string ImagePath()
    {
        const std::string path = m_folder / "image.bin";
        if (!std::filesystem::exists(path))
            m_folder.Write("image.bin", std::vector<uint8_t>(130, 0x5A));
        return path;
    }

    void ExpectGaveUp(uint32_t elapsedMs, size_t requests)
    {
        EXPECT_EQ(m_engine->EnterUpdateMode(), E_FAIL);
        EXPECT_EQ(m_engine->GetDeviceState(), Engine::CannotBeUpdated);
        Engine::FailureReason reason = Engine::NoReason;
        EXPECT_EQ(m_engine->GetSelectedDeviceErrorReason(reason), S_OK);
        EXPECT_EQ(reason, Engine::DeviceAccessFailure);
        EXPECT_EQ(m_clock.NowMs(), elapsedMs);
        EXPECT_EQ(m_bus->GetUpdateModeRequests().size(), requests);
        // The driver's own updates are allowed again.
        ASSERT_FALSE(SuppressWrites().empty());
        EXPECT_EQ(SuppressWrites().back(), kOff);
    }

    qltest::TempFolder m_folder;
};

TEST_F(UpdateModeTest, InitializeChecksTheDriver)
{
    struct Case
    {
        const char* name;
        void (*configure)(SimUsbConfig&);
        QLRESULT result;
    };
    const Case cases[] = {
        {"1.0.3", [](SimUsbConfig&) {}, S_OK},
        {"1.0.2", [](SimUsbConfig& c) { c.driver.displayVersion = "1.0.2"; }, 10},
        {"not installed", [](SimUsbConfig& c) { c.driver.installed = false; }, 10},
    };
    for (const Case& c : cases) {
        SimUsbConfig config;
        c.configure(config);
        Start(config);
        EXPECT_EQ(m_engine->Initialize(QL::WString()), c.result) << c.name;
        EXPECT_EQ(m_engine->GetPlatformData().requestValue, 2000) << c.name;
        EXPECT_FALSE(m_engine->GetPlatformData().requestFlag) << c.name;
        if (c.result == S_OK) {
            EXPECT_EQ(m_engine->GetDeviceState(), Engine::NoDeviceDefined) << c.name;
            continue;
        }
        EXPECT_EQ(m_engine->GetDeviceState(), Engine::CannotBeUpdated) << c.name;
        Engine::FailureReason reason = Engine::NoReason;
        EXPECT_EQ(m_engine->GetSelectedDeviceErrorReason(reason), S_OK) << c.name;
        EXPECT_EQ(reason, Engine::DriverTooOld) << c.name;
    }
}

TEST_F(UpdateModeTest, TheDriverVersionIsReadInThe64BitViewOnlyUnderWow64)
{
    SimUsbConfig config;
    Start(config);
    // Move the version into the 64-bit view only.
    const std::string uninstall =
        std::string(platform::usb::kUninstallKeyPath) + "\\" + config.driver.productCode;
    m_registry = std::make_shared<platform::registry::MemoryRegistry>();
    m_registry->PutText(KeyName{Hive::LocalMachine, platform::usb::kDriverKeyPath, false}, "ProductCode",
                        config.driver.productCode);
    m_registry->PutText(KeyName{Hive::LocalMachine, uninstall, true}, "DisplayVersion", "1.0.3");
    platform::registry::ScopedRegistry scoped(m_registry);
    EXPECT_FALSE(Engine::IsDriverVersionSufficient());
    Engine::SetWow64Probe([] { return true; });
    EXPECT_TRUE(Engine::IsDriverVersionSufficient());
    // The driver's own key is read in the default view only.
    m_registry = std::make_shared<platform::registry::MemoryRegistry>();
    m_registry->PutText(KeyName{Hive::LocalMachine, platform::usb::kDriverKeyPath, true}, "ProductCode",
                        config.driver.productCode);
    m_registry->PutText(KeyName{Hive::LocalMachine, uninstall, true}, "DisplayVersion", "1.0.3");
    platform::registry::ScopedRegistry scopedAgain(m_registry);
    EXPECT_FALSE(Engine::IsDriverVersionSufficient());
}

TEST_F(UpdateModeTest, ADriverTooOldStopsTheStartUpBeforeAnyScan)
{
    SimUsbConfig config;
    config.driver.installed = false;
    Start(config);
    m_engine = nullptr;
    const QL::RCPtr<LUpdateProcessor> processor(new LUpdateProcessor());
    EXPECT_EQ(processor->Initialize(QL::WString()), 10);
    const QL::RCPtr<LUpdateEngineInterface> engine = processor->GetEngine();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->GetDeviceState(), Engine::CannotBeUpdated);
    EXPECT_EQ(engine->GetFoundDeviceCount(), 0u);
    EXPECT_EQ(engine->GetFirmwareFileState(), Engine::NoFileDefined);
}

TEST_F(UpdateModeTest, EntersUpdateModeAfterTheRequestsTheMixerIgnores)
{
    SimUsbConfig config;
    config.mixers[0].ignoredRequests = 3;
    config.mixers[0].switchGapMs = 1500;
    Ready(config);
    const auto counting = std::make_shared<RequestCountingRegistry>(m_registry, m_bus);
    platform::registry::ScopedRegistry scopedCounting(counting);
    EXPECT_EQ(m_engine->EnterUpdateMode(), S_OK);
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::InUpdateMode);
    // Three ignored requests with 250 ms each; the fourth, 250 ms, then
    // polls every 500 ms until the mixer is back after 1500 ms.
    EXPECT_EQ(m_clock.NowMs(), 3u * 250 + 250 + 3 * 500);
    const auto requests = m_bus->GetUpdateModeRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].property,
              (std::vector<uint8_t>{0xF3, 0xC0, 0xA8, 0x55, 0xA0, 0x67, 0xF8, 0x4A, 0x9C, 0x0D, 0xEC, 0x86, 0xAE, 0x3F,
                                    0x67, 0x89, 0x0B, 0, 0, 0, 0x02, 0, 0, 0}));
    EXPECT_EQ(requests[0].payload, (std::vector<uint8_t>{0x00, 0x00, 0xD0, 0x07}));
    // Every request switched the driver's own updates off first.
    EXPECT_EQ(SuppressWrites(), std::vector<std::vector<uint8_t>>(4, kOn));
    EXPECT_EQ(counting->requestsBefore, (std::vector<size_t>{0, 1, 2, 3}));
    const Engine::DeviceDefinitionEx found = Found();
    EXPECT_TRUE(found.inUpdateMode);
    EXPECT_EQ(Utf8(found.location), "1-2");
    EXPECT_NE(Utf8(found.usbDevicePath).find("pid_9007"), std::string::npos);
    // Already there: nothing is asked again.
    EXPECT_EQ(m_engine->EnterUpdateMode(), S_FALSE);
    EXPECT_EQ(m_bus->GetUpdateModeRequests().size(), 4u);
}

TEST_F(UpdateModeTest, AMixerThatNeverLeavesItsRuntimeIdentity)
{
    SimUsbConfig config;
    config.mixers[0].neverSwitch = true;
    Ready(config);
    ExpectGaveUp(50 * 250, 50);
    EXPECT_EQ(SuppressWrites().size(), 51u);
}

TEST_F(UpdateModeTest, ARefusedRequestCountsAsAFailedAttempt)
{
    SimUsbConfig config;
    config.mixers[0].refuseRequests = true;
    Ready(config);
    ExpectGaveUp(50 * 250, 50);
}

TEST_F(UpdateModeTest, AMixerThatVanishes)
{
    SimUsbConfig config;
    config.mixers[0].vanish = true;
    Ready(config);
    ExpectGaveUp(250 + 20 * 500, 1);
}

TEST_F(UpdateModeTest, AMixerThatComesBackAtAnotherPortIsNotTaken)
{
    SimUsbConfig config;
    config.mixers[0].updateLocation = "1-5";
    config.mixers[0].switchGapMs = 600;
    Ready(config);
    ExpectGaveUp(250 + 20 * 500, 1);
    EXPECT_TRUE(Found().usbDevicePath.IsEmpty());
}

TEST_F(UpdateModeTest, AnotherMixerAlreadyInUpdateModeIsNeverTakenForThisOne)
{
    SimUsbConfig config;
    config.mixers[0].neverSwitch = true;
    config.mixers.push_back(config.mixers[0]);
    config.mixers[1].location = "1-3";
    config.mixers[1].startInUpdateMode = true;
    Ready(config);
    ExpectGaveUp(50 * 250, 50);
}

TEST_F(UpdateModeTest, OnlyFromTheRuntimeIdentity)
{
    SimUsbConfig config;
    config.mixers[0].startInUpdateMode = true;
    Start(config);
    DefineAndScan();
    ASSERT_EQ(m_engine->GetDeviceState(), Engine::InUpdateMode);
    EXPECT_EQ(m_engine->EnterUpdateMode(), S_FALSE);
    EXPECT_TRUE(m_bus->GetUpdateModeRequests().empty());

    config.mixers[0].startInUpdateMode = false;
    config.mixers[0].runtimeProductId = 0x8008;  // nothing found: state 1
    Start(config);
    DefineAndScan();
    ASSERT_EQ(m_engine->GetDeviceState(), Engine::NoDeviceFound);
    EXPECT_EQ(m_engine->EnterUpdateMode(), E_FAIL);
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::NoDeviceFound);
    EXPECT_TRUE(m_bus->GetUpdateModeRequests().empty());
    EXPECT_EQ(m_clock.NowMs(), 0u);
}

// Only a mixer found in its runtime identity is asked to switch: in every
// other state the request is refused before anything is written or sent.
TEST_F(UpdateModeTest, RefusedInEveryOtherState)
{
    for (const Engine::DeviceState state : {Engine::DevicesAvailableNoneSelected, Engine::CannotBeUpdated,
                                            Engine::TransitioningToUpdateMode, Engine::Updating}) {
        Ready();
        m_engine->SetDeviceState(state);
        EXPECT_EQ(m_engine->EnterUpdateMode(), E_FAIL) << state;
        EXPECT_EQ(m_engine->GetDeviceState(), state);
        EXPECT_TRUE(m_bus->GetUpdateModeRequests().empty()) << state;
        EXPECT_TRUE(SuppressWrites().empty()) << state;
        EXPECT_EQ(m_clock.NowMs(), 0u) << state;
    }
}

// The image is checked before the mixer is asked to change: one the
// download could not take leaves the mixer in its runtime identity and the
// driver's switch untouched.
TEST_F(UpdateModeTest, AnImageThatCannotBeUsedLeavesTheMixerAsItIs)
{
    struct Case
    {
        const char* name;
        uint64_t size;  // 0: the file is removed
    };
    const Case cases[] = {{"empty", 1}, {"65,536 blocks", 65536ull * 64}, {"100 MB", 100ull << 20}, {"gone", 0}};
    for (const Case& c : cases) {
        Ready();
        if (c.size == 0)
            std::filesystem::remove(ImagePath());
        else
            std::filesystem::resize_file(ImagePath(), c.size == 1 ? 0 : c.size);
        EXPECT_EQ(m_engine->EnterUpdateMode(), E_FAIL) << c.name;
        EXPECT_EQ(m_engine->GetDeviceState(), Engine::CannotBeUpdated) << c.name;
        Engine::FailureReason reason = Engine::NoReason;
        EXPECT_EQ(m_engine->GetSelectedDeviceErrorReason(reason), S_OK);
        EXPECT_EQ(reason, Engine::FileAccessFailure) << c.name;
        EXPECT_TRUE(m_bus->GetUpdateModeRequests().empty()) << c.name;
        EXPECT_TRUE(SuppressWrites().empty()) << c.name;
        EXPECT_EQ(m_bus->GetMode(0), SimUsbBus::Mode::Runtime) << c.name;
        std::filesystem::remove(ImagePath());
    }
    // The largest image the download takes is good.
    Ready();
    std::filesystem::resize_file(ImagePath(), 65535ull * 64);
    EXPECT_EQ(m_engine->EnterUpdateMode(), S_OK);
}

TEST_F(UpdateModeTest, ARefusedRegistryWriteIsLoggedAndTheSwitchGoesOn)
{
    Ready();
    m_registry->RefuseWrites(Hive::LocalMachine);
    platform::debug::CaptureSink capture;
    EXPECT_NO_THROW(EXPECT_EQ(Engine::PlatformSpecificMemberData::SuppressAutomaticFirmwareUpdates(true), S_OK));
    std::string log;
    for (const auto& piece : capture.Take())
        log += piece.text;
    EXPECT_EQ(log, "LUpdateEngine: the driver's automatic updates could not be switched off (registry write refused)\n");
    EXPECT_EQ(m_engine->EnterUpdateMode(), S_OK);
    EXPECT_TRUE(SuppressWrites().empty());
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::InUpdateMode);
}

} // namespace

namespace {

TEST(LinuxBackends, WithoutTheMakersDriverTheCheckFailsHonestly)
{
    // The real backends: an empty registry folder, no driver, a machine
    // without USB devices.
    qltest::TempFolder root;
    platform::registry::ScopedRegistry registry(
        std::make_shared<platform::registry::FileRegistry>(platform::registry::FileRegistry::OptionsBelow(root.Path())));
    platform::audiodriver::ScopedAudioDriver driver(std::make_shared<platform::audiodriver::NoAudioDriver>());
    platform::usb::ScopedUsbApi usb(std::make_shared<platform::usb::LinuxUsbApi>(root.Path()));
    const QL::RCPtr<LUpdateEngine> engine = LUpdateEngine::Create();
    engine->SetPostingEnabled(false);
    EXPECT_EQ(engine->Initialize(QL::WString()), 10);
    EXPECT_EQ(engine->GetDeviceState(), LUpdateEngine::CannotBeUpdated);
    LUpdateEngine::FailureReason reason = LUpdateEngine::NoReason;
    EXPECT_EQ(engine->GetSelectedDeviceErrorReason(reason), S_OK);
    EXPECT_EQ(reason, LUpdateEngine::DriverTooOld);
    // Scanning the machine finds nothing, and that is no error.
    EXPECT_EQ(engine->EnumerateDevices(), S_OK);
    EXPECT_EQ(engine->GetFoundDeviceCount(), 0u);
}

} // namespace
