// Finding the mixer under either identity, its version from the release
// number, one physical mixer across both identities by its port, and the
// device states a scan and a refresh set.
#include "Engine/USB_DFU/PlatformSpecificMemberData.h"

#include "UsbEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using usbtest::Utf8;
using Data = LUpdateEngine::PlatformSpecificMemberData;
using Engine = LUpdateEngine;
using platform::usb::SimUsbBus;
using platform::usb::SimUsbConfig;

// Each marker is searched for on its own, in either letter case and order, and four hexadecimal
// digits are read after it.
TEST(UsbIds, VendorAndProductFromIdsAndPaths)
{
    struct Case
    {
        const char16_t* text;
        int32_t vendor;
        int32_t product;
    };
    // In "PID_7&VID_12" the four characters after the product marker are "7&VI". Only the 7 is a
    // digit, so they read as 7, 0, 0, 0 and give 0x7000. After the vendor marker the text ends
    // early, and 1, 2, 0, 0 give 0x1200.
    const Case cases[] = {
        {u"USB\\VID_2A4B&PID_8007&REV_0100", 0x2A4B, 0x8007},
        {u"usb\\vid_2a4b&pid_8007&rev_0100", 0x2A4B, 0x8007},
        {u"usb:1-2#vid_2a4b&pid_9007#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", 0x2A4B, 0x9007},
        {u"VID_12G4&PID_", 0x1204, 0},  // a character that is no digit counts as 0
        {u"PID_7&VID_12", 0x1200, 0x7000},  // the end of the text counts as 0
        {u"no markers", 0, 0},
        {u"", 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at -1, so an expected 0 proves that the parser wrote the value even where no
        // marker was found.
        int32_t vendor = -1;
        int32_t product = -1;
        Data::ParseVidAndPid(QL::WString(c.text), vendor, product);
        EXPECT_EQ(vendor, c.vendor) << Utf8(QL::WString(c.text));
        EXPECT_EQ(product, c.product) << Utf8(QL::WString(c.text));
    }
}

// The high byte is read as two decimal digits, the next four bits are the minor number and the
// last four the build number.
TEST(UsbIds, ReleaseNumbersAsVersions)
{
    struct Case
    {
        uint16_t release;
        int32_t major, minor, build;
        const char* text;
    };
    // 0x1203 gives 1 * 10 + 2 = 12, then 0 and 3. Digits above 9 are not refused: 0xFFFF gives 15
    // * 10 + 15 = 165, then 15 and 15. Release 0 counts as no version, so its text is empty and
    // not "0.0.0".
    const Case cases[] = {
        {0x0100, 1, 0, 0, "1.0.0"},  {0x1203, 12, 0, 3, "12.0.3"}, {0x00A0, 0, 10, 0, "0.10.0"},
        {0x0000, 0, 0, 0, ""},       {0x2345, 23, 4, 5, "23.4.5"}, {0xFFFF, 165, 15, 15, "165.15.15"},
    };
    for (const Case& c : cases) {
        LUpdateEngineInterface::FirmwareVersion version;
        Data::BcdToVersion(c.release, version);
        EXPECT_EQ(version.majorNumber, c.major) << c.release;
        EXPECT_EQ(version.minorNumber, c.minor) << c.release;
        EXPECT_EQ(version.buildNumber, c.build) << c.release;
        EXPECT_EQ(version.revisionNumber, 0);
        EXPECT_EQ(Utf8(version.text), c.text);
    }
}

// One record goes through all three calls, so what an earlier call stored would show if a later
// one left it in place.
TEST(UsbIds, RevisionFromTheHardwareId)
{
    Engine::DeviceDefinitionEx record;
    EXPECT_EQ(Data::ReadDeviceRevision(record, QL::WString(u"USB\\VID_2A4B&PID_8007&rev_0102")), S_OK);
    EXPECT_EQ(Utf8(record.version.text), "1.0.2");
    // Without a release in the id the call fails, and it must also clear the 1.0.2 stored just
    // before, or the record would show a version that was not read from this id.
    EXPECT_EQ(Data::ReadDeviceRevision(record, QL::WString(u"USB\\VID_2A4B&PID_8007")), E_FAIL);
    EXPECT_EQ(record.version.majorNumber, 0);
    EXPECT_EQ(Utf8(record.version.text), "");
    record.inUpdateMode = true;
    // In update mode the release in the id is not taken as the firmware version: REV_0100 is
    // there, yet the text stays empty and the result is S_FALSE, which is no failure.
    EXPECT_EQ(Data::ReadDeviceRevision(record, QL::WString(u"USB\\VID_2A4B&PID_9007&REV_0100")), S_FALSE);
    EXPECT_EQ(Utf8(record.version.text), "");
}

TEST(UsbIds, AMissingPropertyIsOneDebugLine)
{
    platform::usb::DeviceRecord device;
    device.hardwareId = "USB\\VID_2A4B&PID_8007&REV_0102";
    device.location = "Port_#0002.Hub_#0001";
    struct Case
    {
        const char* name;
        // A pointer to the member lets each row name the string to empty; the loop clears it in a
        // copy, so the shared device stays complete for the next row.
        std::string platform::usb::DeviceRecord::*missing;  // null: nothing missing
        Data::Property property;
        const char* text;
        const char* console;
    };
    const char* const kMissing = "DEBUG: error in GetDeviceRegistryPropertyWStr (-2147467259, 2)\n";
    const Case cases[] = {
        {"hardware id", &platform::usb::DeviceRecord::hardwareId, Data::HardwareId, "", kMissing},
        {"location", &platform::usb::DeviceRecord::location, Data::LocationInformation, "", kMissing},
        {"present", nullptr, Data::LocationInformation, "Port_#0002.Hub_#0001", ""},
    };
    for (const Case& c : cases) {
        platform::usb::DeviceRecord record = device;
        if (c.missing)
            (record.*c.missing).clear();
        // The capture spans this one call, so the comparison covers the whole console output of
        // the lookup, including that a property which is present prints nothing.
        testing::internal::CaptureStderr();
        const QL::WString text = Data::GetDeviceRegistryPropertyWStr(record, c.property);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.console) << c.name;
        EXPECT_EQ(Utf8(text), c.text) << c.name;
    }
}

class DiscoveryTest : public usbtest::UsbEngineTest
{
};

// Each row changes a default configuration, starts the engine on it and scans once. The rows cover
// which mixer is chosen and which parts of its record are filled.
TEST_F(DiscoveryTest, ScanFindsTheMixerInEitherIdentity)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they work only
        // on the configuration passed in.
        void (*configure)(SimUsbConfig&);
        LUpdateEngineInterface::DeviceState state;
        // Null means that no device may be found; an empty string means a device is found but its
        // version is unknown.
        const char* version;
        const char* location;
    };
    const Case cases[] = {
        {"runtime", [](SimUsbConfig&) {}, Engine::NotInUpdateMode, "1.0.0", "1-2"},
        {"update mode", [](SimUsbConfig& c) { c.mixers[0].startInUpdateMode = true; }, Engine::InUpdateMode, "", "1-2"},
        {"release 0", [](SimUsbConfig& c) { c.mixers[0].release = 0; }, Engine::NotInUpdateMode, "", "1-2"},
        // A hardware id without its release still names the mixer.
        {"no release", [](SimUsbConfig& c) { c.mixers[0].releaseInHardwareId = false; }, Engine::NotInUpdateMode, "",
         "1-2"},
        {"driver on the parent only", [](SimUsbConfig& c) { c.mixers[0].audioOnParentOnly = true; },
         Engine::NotInUpdateMode, "1.0.0", "1-2"},
        {"driver serves another device", [](SimUsbConfig& c) { c.mixers[0].driverBound = false; },
         Engine::NoDeviceFound, nullptr, nullptr},
        {"another product", [](SimUsbConfig& c) { c.mixers[0].runtimeProductId = 0x8008; }, Engine::NoDeviceFound,
         nullptr, nullptr},
        {"two mixers: the first", [](SimUsbConfig& c) { c.mixers.push_back(c.mixers[0]); c.mixers[1].location = "1-3"; },
         Engine::NotInUpdateMode, "1.0.0", "1-2"},
        {"the first without its driver: the second",
         [](SimUsbConfig& c) {
             // The copy is made before the driver is taken from the first mixer. The other way
             // round, both would lack it and the scan would find neither.
             c.mixers.push_back(c.mixers[0]);
             c.mixers[0].driverBound = false;
             c.mixers[1].location = "1-3";
         },
         Engine::NotInUpdateMode, "1.0.0", "1-3"},
    };
    for (const Case& c : cases) {
        SimUsbConfig config;
        c.configure(config);
        Start(config);
        DefineAndScan();
        EXPECT_EQ(m_engine->GetDeviceState(), c.state) << c.name;
        // With nothing found there is no record to compare, so the row ends before Found() is
        // called.
        if (c.version == nullptr) {
            EXPECT_EQ(m_engine->GetFoundDeviceCount(), 0u) << c.name;
            continue;
        }
        ASSERT_EQ(m_engine->GetFoundDeviceCount(), 1u) << c.name;
        const Engine::DeviceDefinitionEx found = Found();
        EXPECT_EQ(Utf8(found.version.text), c.version) << c.name;
        EXPECT_EQ(Utf8(found.location), c.location) << c.name;
        // The identity decides which path the record holds: the USB path in update mode, the audio
        // interface path at runtime. The other one must be empty, which the two IsEmpty checks
        // below test with opposite signs.
        const bool update = c.state == Engine::InUpdateMode;
        EXPECT_EQ(found.inUpdateMode, update) << c.name;
        EXPECT_EQ(found.usbDevicePath.IsEmpty(), !update) << c.name;
        EXPECT_EQ(found.audioInterfacePath.IsEmpty(), update) << c.name;
        EXPECT_EQ(m_engine->GetSelectedDeviceIndex(), 0) << c.name;
    }
}

// The port ties the two identities together. The mixer is found at 1-2, and its update identity
// then appears at 1-5, so it is taken for a different device.
TEST_F(DiscoveryTest, ARefreshAcceptsOnlyTheSamePort)
{
    SimUsbConfig config;
    config.mixers[0].updateLocation = "1-5";
    Start(config);
    DefineAndScan();
    ASSERT_EQ(m_engine->GetDeviceState(), Engine::NotInUpdateMode);
    m_bus->SetMode(0, SimUsbBus::Mode::Update);  // now at port 1-5
    // S_OK says that the refresh was carried out, not that the mixer was found; the outcome is in
    // the device state and the failure reason.
    EXPECT_EQ(m_engine->RefreshSelectedDeviceState(), S_OK);
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::CannotBeUpdated);
    Engine::FailureReason reason = Engine::NoReason;
    EXPECT_EQ(m_engine->GetSelectedDeviceErrorReason(reason), S_OK);
    EXPECT_EQ(reason, Engine::DeviceAccessFailure);
}

// A refresh in either direction must replace the path and version of the old identity, not only
// the state.
TEST_F(DiscoveryTest, ARefreshReportsTheIdentityFoundNowNotAnEarlierOne)
{
    SimUsbConfig config;
    config.mixers[0].startInUpdateMode = true;
    Start(config);
    DefineAndScan();
    ASSERT_EQ(m_engine->GetDeviceState(), Engine::InUpdateMode);
    // The mixer restarts with its new firmware.
    m_bus->SetMode(0, SimUsbBus::Mode::Runtime);
    ASSERT_EQ(m_engine->RefreshSelectedDeviceState(), S_OK);
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::NotInUpdateMode);
    // The record is fetched again after the refresh, because the checks are about what the engine
    // holds now.
    const Engine::DeviceDefinitionEx found = Found();
    EXPECT_FALSE(found.inUpdateMode);
    EXPECT_TRUE(found.usbDevicePath.IsEmpty());
    EXPECT_EQ(Utf8(found.version.text), "1.0.0");
    // And back: the driver's interface is gone from the record.
    m_bus->SetMode(0, SimUsbBus::Mode::Update);
    ASSERT_EQ(m_engine->RefreshSelectedDeviceState(), S_OK);
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::InUpdateMode);
    EXPECT_TRUE(Found().audioInterfacePath.IsEmpty());
}

TEST_F(DiscoveryTest, RefreshAndReasonsWithoutADevice)
{
    Start();
    EXPECT_EQ(m_engine->RefreshSelectedDeviceState(), E_FAIL);  // nothing defined
    // Starts with a real reason, so NoReason afterwards shows that the failing call resets its
    // output.
    Engine::FailureReason reason = Engine::DeviceAccessFailure;
    EXPECT_EQ(m_engine->GetDeviceErrorReason(0, reason), E_FAIL);
    EXPECT_EQ(reason, Engine::NoReason);
    LUpdateEngineInterface::FirmwareVersion version;
    EXPECT_EQ(m_engine->GetDeviceFirmwareVersion(0, version), E_FAIL);
    // An index with no device behind it answers false.
    EXPECT_FALSE(m_engine->IsDeviceInUpdateMode(3));
    // A vanished mixer: the refresh marks it.
    DefineAndScan();
    // Unlike the refresh at the top, which fails because nothing was defined, this one has a
    // selected device to mark and so returns S_OK.
    m_bus->SetMode(0, SimUsbBus::Mode::Gone);
    EXPECT_EQ(m_engine->RefreshSelectedDeviceState(), S_OK);
    EXPECT_EQ(m_engine->GetDeviceState(), Engine::CannotBeUpdated);
    EXPECT_EQ(m_engine->GetDeviceErrorReason(0, reason), S_OK);
    EXPECT_EQ(reason, Engine::DeviceAccessFailure);
}

TEST_F(DiscoveryTest, FoundDevicesListTheirDefinitions)
{
    Start();
    DefineAndScan();
    // The two entries put in beforehand must be gone afterwards: a count of 1 shows that the list
    // is replaced, where appending would give 3.
    QL::Array<LUpdateEngineInterface::DeviceDefinition> out;
    out.AddItem(LUpdateEngineInterface::DeviceDefinition());
    out.AddItem(LUpdateEngineInterface::DeviceDefinition());
    ASSERT_EQ(m_engine->GetFoundDevices(out), S_OK);
    ASSERT_EQ(out.GetCount(), 1u);
    EXPECT_EQ(out.GetAt(0).updateModeProductId, 0x9007);
}

// The reader copies strings and records while this thread rewrites them 200 times. It compares
// nothing itself, so a torn record would have to show as a crash or in a thread checker's report.
TEST_F(DiscoveryTest, ReadersSeeWholeRecordsWhileARefreshRewritesThem)
{
    Start();
    DefineAndScan();
    ASSERT_EQ(m_engine->GetDeviceState(), Engine::NotInUpdateMode);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            QL::WString text;
            m_engine->GetDeviceFirmwareVersionString(text);
            Engine::DeviceDefinitionEx record;
            m_engine->GetFoundDevice(0, record);
        }
    });
    for (int i = 0; i < 200; ++i)
        m_engine->RefreshSelectedDeviceState();
    // The flag has to be set before the join, since the reader loops until it sees it.
    done.store(true);
    reader.join();
    EXPECT_EQ(Utf8(Found().version.text), "1.0.0");
}

} // namespace
