// The USB updater's processor: the device definition from the command line,
// and a silent run against the simulated mixer through the shared processor.
#include "Zellary/ZellaryProcessor.h"

#include "Engine/USB_DFU/UpdateEngine.h"

#include "SimulatedUsbMixer.h"
#include "TempFolder.h"

#include <ql/DebugOutput.h>
#include <ql/NotificationCenterManager.h>

#include <platform/debug/sim/CaptureSink.h>

#include <platform/clock/sim/VirtualClock.h>

#include <gtest/gtest.h>

namespace {

TEST(ZellaryProcessor, DeviceDefinitionFromTheCommandLine)
{
    struct Case
    {
        const char16_t* commandLine;
        int32_t vendor;
        int32_t runtimeProduct;
        int32_t updateProduct;
    };
    constexpr int32_t maker = LZellaryProcessor::kMakerVendorId;
    const Case cases[] = {
        {u"", maker, 0x8007, 0x9007},
        {u"-DEVICE_PID=32776", maker, 0x8008, 0x9007},
        {u"-device_pid=100 -DEVICE_VID=200 -DEVICE_BOOTLOADER_PID=300", 200, 100, 300},
        {u"-DEVICE_VID=200", maker, 0x8007, 0x9007},          // the vendor alone is ignored
        {u"-DEVICE_BOOTLOADER_PID=36872", maker, 0x8007, 0x9008},
    };
    for (const Case& c : cases) {
        const auto definition = LZellaryProcessor::DefinitionFor(QL::WString(c.commandLine));
        const std::string text = QL::ToUTF8String(QL::WString(c.commandLine));
        EXPECT_EQ(definition.normalModeVendorId, c.vendor) << text;
        EXPECT_EQ(definition.updateModeVendorId, c.vendor) << text;
        EXPECT_EQ(definition.normalModeProductId, c.runtimeProduct) << text;
        EXPECT_EQ(definition.updateModeProductId, c.updateProduct) << text;
    }
    // The simulated mixer carries the maker's id, so the default finds it.
    EXPECT_EQ(maker, platform::usb::kSimVendorId);
}

// A value no USB id can take, or one that is not a whole decimal number, is
// refused with a log line naming it; the option then counts as not given.
TEST(ZellaryProcessor, IdsThatAreNotDecimalUsbIdsAreRefused)
{
    struct Case
    {
        const char16_t* commandLine;
        int32_t vendor;
        int32_t runtimeProduct;
        int32_t updateProduct;
        const char* refused;  // null: nothing refused
    };
    constexpr int32_t maker = LZellaryProcessor::kMakerVendorId;
    const Case cases[] = {
        {u"-DEVICE_PID=65535 -DEVICE_VID=0 -DEVICE_BOOTLOADER_PID=0", 0, 65535, 0, nullptr},
        {u"-DEVICE_PID=65536 -DEVICE_VID=200", maker, 0x8007, 0x9007, "-DEVICE_PID=65536 refused"},
        {u"-DEVICE_PID=100 -DEVICE_VID=-1", maker, 100, 0x9007, "-DEVICE_VID=-1 refused"},
        {u"-DEVICE_BOOTLOADER_PID=70000", maker, 0x8007, 0x9007, "-DEVICE_BOOTLOADER_PID=70000 refused"},
        {u"-DEVICE_PID=99999999999999999999", maker, 0x8007, 0x9007, "-DEVICE_PID=99999999999999999999 refused"},
        // Only a whole decimal number is an id: anything else would read as
        // 0 (or as its leading digits) and never find the mixer.
        {u"-DEVICE_PID=abc", maker, 0x8007, 0x9007, "-DEVICE_PID=abc refused"},
        {u"-DEVICE_PID=0x1234", maker, 0x8007, 0x9007, "-DEVICE_PID=0x1234 refused"},
        {u"-DEVICE_PID=12ab -DEVICE_BOOTLOADER_PID=300", maker, 0x8007, 300, "-DEVICE_PID=12ab refused"},
        {u"-DEVICE_PID=100 -DEVICE_VID=+5", maker, 100, 0x9007, "-DEVICE_VID=+5 refused"},
        {u"-DEVICE_PID=100 -DEVICE_VID=", maker, 100, 0x9007, "-DEVICE_VID= refused"},
        {u"-DEVICE_BOOTLOADER_PID=1.5", maker, 0x8007, 0x9007, "-DEVICE_BOOTLOADER_PID=1.5 refused"},
        {u"-DEVICE_PID=00100", maker, 100, 0x9007, nullptr},
    };
    for (const Case& c : cases) {
        platform::debug::CaptureSink capture;
        const auto definition = LZellaryProcessor::DefinitionFor(QL::WString(c.commandLine));
        QL::LDebugOutput::Get().Flush();
        std::string log;
        for (const auto& piece : capture.Take())
            log += piece.text;
        const std::string text = QL::ToUTF8String(QL::WString(c.commandLine));
        EXPECT_EQ(definition.normalModeVendorId, c.vendor) << text;
        EXPECT_EQ(definition.updateModeVendorId, c.vendor) << text;
        EXPECT_EQ(definition.normalModeProductId, c.runtimeProduct) << text;
        EXPECT_EQ(definition.updateModeProductId, c.updateProduct) << text;
        if (c.refused)
            EXPECT_NE(log.find(c.refused), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    }
}

TEST(ZellaryProcessor, ASilentRunUpdatesAnOlderMixer)
{
    platform::clock::VirtualClock clock;
    platform::clock::ScopedClock scopedClock(clock);
    platform::usb::SimUsbConfig config;
    config.mixers[0].release = 0x0099;
    zellary_test::SimulatedUsbMixer mixer(config);
    qltest::TempFolder folder;
    const std::string image = folder.Write("image.bin", std::vector<uint8_t>(200, 0x5A));

    const QL::RCPtr<LUpdateProcessor> processor = LZellaryProcessor::Create();
    const QL::WString commandLine = QL::WString(u"-SILENT -ABSOLUTE_FIRMWARE_FILE_PATH=") + QL::WString(image.c_str());
    EXPECT_EQ(processor->Initialize(commandLine), QL::QLRESULT_QUIT_QUIETLY);
    const QL::RCPtr<LUpdateEngineInterface> engine = processor->GetEngine();
    EXPECT_EQ(engine->GetUpdateState(false), LUpdateEngineInterface::Finished);
    EXPECT_EQ(mixer.Bus().GetReceivedImage(0), std::vector<uint8_t>(200, 0x5A));
    EXPECT_EQ(engine->GetUpdateModeEntryKind(), 4);
    QL::WString version;
    EXPECT_EQ(engine->GetFirmwareVersionString(version), S_OK);
    EXPECT_EQ(QL::ToUTF8String(version), "1.0.0");
    QL::LNotificationCenterManager::ReleaseInstance();
}

} // namespace
