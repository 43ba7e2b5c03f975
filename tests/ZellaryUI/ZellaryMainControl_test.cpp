// Zellary's main control in a headless root window with its own skin and
// string tables, on the real update processor and a scripted engine: the
// ready rule, and the hand-over to the MIDI updater on device state 5 (the
// start through the process service, the error box when it fails, the exit
// request either way).
#include "ScriptedMainControl.h"
#include "UiTestSupport.h"

#include "ControlHarness.h"
#include "FolderSource.h"
#include "NotificationRecorder.h"
#include "TempFolder.h"
#include "TextHelpers.h"

#include "UI/UpdateProcessorSource.h"
#include "Zellary/ZellaryMainControl.h"

#include <ql/FrameworkApp.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/RootWindow.h>

#include <platform/dialogs/sim/RecordingDialogs.h>
#include <platform/process/sim/RecordingLauncher.h>
#include <platform/resources/Resources.h>

#include "test_zellary_main_controlResources.h"

#include <gtest/gtest.h>

#include <atomic>

#include <string>
#include <vector>

namespace {

using qltest::W;
using Engine = LUpdateEngineInterface;
using QL::RCPtr;

// The file's version with the shared processor: what an up-to-date device runs.
const Engine::FirmwareVersion kFileVersion{1, 1, 5, 4, u"1.1.5.4"};
const Engine::FirmwareVersion kOlderVersion{1, 0, 0, 0, u"1.0.0"};

class ZellaryMainControlTest : public ::testing::Test
{
protected:
    ZellaryMainControlTest()
        : previousSource(SetUpdateProcessorSource(&source)),
          previousModule(platform::resources::RegisterProgramModule(&test_zellary_main_controlResources)),
          previousDialogs(platform::dialogs::SetDialogs(&dialogs))
    {
        ScriptedEngineFactory::made.clear();
        for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
            app.Factory()->RegisterControlCreateFunction(QL::WString(type.name), type.create);
        app.Factory()->RegisterControlCreateFunction(QL::WString(QL::LMainControl::kClassName),
                                                     &QL::CreateControlOfType<QL::LZellaryMainControl>);
        SetProgramFolderSource(&programFolder);
        firmware = folder / "image.bin";
        folder.WriteFile("image.bin", std::string(128, '\x5a'));
        exits->Listen(RCPtr<QL::LNotificationDistributor>(QL::LNotificationCenterManager::GetApplicationCenter()),
                      {QL::NID_APP_EXIT_REQ});
    }

    ~ZellaryMainControlTest() override
    {
        exits->UnregisterFromAllDistributors();
        EndScriptedTest(main, window, source);
        SetProgramFolderSource(nullptr);
        platform::dialogs::SetDialogs(previousDialogs);
        SetUpdateProcessorSource(previousSource);
        platform::resources::RegisterProgramModule(previousModule);
    }

    // Zellary's skin and tables, the processor started on the scripted
    // engine, the window's content created and what the start posted delivered.
    // With `drainFirst`, what the start posted is delivered before the window
    // has content, as the program's run does.
    void Open(const Engine::FirmwareVersion& deviceVersion, const std::string& options = {}, bool drainFirst = false)
    {
        ScriptedEngineFactory::configure = [deviceVersion](ScriptedEngine& e) {
            e.entryKind = 4;
            e.deviceVersion = deviceVersion;
        };
        const std::string strings = ReadAll(ProgramTexts::TablePath(ProgramTexts::Zellary));
        const std::string framework = ReadAll(std::string(QL_RESOURCES_DIR) + "/shared/FrameworkStrings.xml");
        app.Factory()->LoadStringDocuments(strings.data(), strings.size(), framework.data(), framework.size(), 0x0409);
        std::string skin = ReadAll(ProgramTexts::SkinPath(ProgramTexts::Zellary));
        for (size_t at = skin.find("ImageFile=\""); at != std::string::npos; at = skin.find("ImageFile=\"", at + 1))
            skin.insert(at + 11, "::");
        ASSERT_EQ(app.Factory()->LoadSkinDocument(skin.data(), skin.size()), S_OK);
        source.processor->Initialize(W("Zellary -ABSOLUTE_FIRMWARE_FILE_PATH=" + firmware + " " + options));
        if (drainFirst)
            Drain();
        main = RCPtr<QL::LZellaryMainControl>(app.Factory()->CreateControlByName(W("mainControl"), window));
        ASSERT_TRUE(main);
        window->SetRootControl(RCPtr<QL::LControl>(main));
        qlharness::PlaceWithRules(*main, 0, 0, 640, 480);
        main->SetSleeper([](uint32_t) {});
        Drain();
    }

    RCPtr<ScriptedEngine> EngineNow() const { return RCPtr<ScriptedEngine>(source.processor->GetEngine()); }
    void Drain()
    {
        for (int i = 0; i < 8; ++i)
            QL::LNotificationCenterManager::GetApplicationCenter()->ProcessNotifications(false);
    }
    int ExitRequests() const { return static_cast<int>(exits->Records().size()); }
    std::string Stm32UpdaterPath() const { return folder / "STM32/Valtro DJ Vornick2"; }
    // Clicks the update button and follows the transfer to its end.
    void Update()
    {
        const RCPtr<QL::LControl> button = main->FindDescendant(W("buttonUpdateFirmware"));
        ASSERT_TRUE(button && button->IsVisible(true));
        const QL::PointD at = button->GetPositionInRootWindow();
        input.Click(static_cast<int32_t>(at.x + button->GetRect().width / 2),
                    static_cast<int32_t>(at.y + button->GetRect().height / 2));
        ASSERT_EQ(EngineNow()->WaitForUpdate(10000), S_OK);
        Drain();
    }

    qltest::MeasuringApplication app;
    qlharness::FakeWindowServices services{1000, 800};
    RCPtr<QL::LRootWindow> window = QL::LRootWindow::Create(&services);
    qlharness::InputDriver input{window, services, app};
    qltest::TempFolder folder;
    qltest::FolderSource programFolder{folder.Path()};
    std::string firmware;
    ScriptedProcessorSource source;
    platform::dialogs::RecordingDialogs dialogs;
    platform::process::RecordingLauncher launcher;
    platform::process::ScopedLauncher scopedLauncher{launcher};
    RCPtr<qlharness::NotificationRecorder> exits = qlharness::NotificationRecorder::Create();
    IUpdateProcessorSource* previousSource;
    const platform::resources::Module* previousModule;
    platform::dialogs::IDialogs* previousDialogs;
    RCPtr<QL::LZellaryMainControl> main;
};

TEST_F(ZellaryMainControlTest, TheReadyRule)
{
    struct Case
    {
        bool upToDate;
        bool alwaysUpdate;
        int32_t updateState;
        int32_t fileState;
        bool ready;
    };
    const Case cases[] = {
        // No usable file: never.
        {true, false, Engine::Idle, Engine::NoFileDefined, false},
        {true, false, Engine::Idle, Engine::FileInvalid, false},
        {true, false, Engine::Finished, Engine::FileInvalid, false},
        // Without the flag: whenever no update is needed.
        {true, false, Engine::Idle, Engine::FileFoundVersionUnknown, true},
        {true, false, Engine::Idle, Engine::FileFoundVersionKnown, true},
        {true, false, Engine::Finished, Engine::FileFoundVersionKnown, true},
        {false, false, Engine::Idle, Engine::FileFoundVersionKnown, false},
        {false, false, Engine::Finished, Engine::FileFoundVersionKnown, false},
        // With it: only after a finished update, whatever the versions.
        {true, true, Engine::Idle, Engine::FileFoundVersionKnown, false},
        {true, true, Engine::Failed, Engine::FileFoundVersionKnown, false},
        {false, true, Engine::Finished, Engine::FileFoundVersionKnown, true},
        {true, true, Engine::Finished, Engine::FileFoundVersionKnown, true},
    };
    Open(kFileVersion);
    for (const Case& c : cases) {
        EngineNow()->SetDeviceVersion(c.upToDate ? kFileVersion : kOlderVersion);
        source.processor->SetAlwaysUpdate(c.alwaysUpdate);
        EXPECT_EQ(main->IsReadyToLaunchStm32Updater(Engine::NotInUpdateMode, c.updateState, c.fileState), c.ready)
            << "up to date " << c.upToDate << ", always " << c.alwaysUpdate << ", U " << c.updateState << ", F "
            << c.fileState;
    }
}

// Whether the window sees the scan's state change or only the state it
// finds, the MIDI updater is started once.
TEST_F(ZellaryMainControlTest, AnUpToDateMixerIsHandedOverAtOnce)
{
    Open(kFileVersion);
    EXPECT_EQ(launcher.Paths(), std::vector<std::string>{Stm32UpdaterPath()});
    EXPECT_EQ(ExitRequests(), 1);
    EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(ZellaryMainControlTest, AMixerFoundBeforeTheWindowHadContentIsHandedOver)
{
    Open(kFileVersion, {}, true);
    EXPECT_EQ(launcher.Paths(), std::vector<std::string>{Stm32UpdaterPath()});
    EXPECT_EQ(ExitRequests(), 1);
    // A later return to state 5 starts no second one.
    EngineNow()->found = 0;
    EngineNow()->SetStateFromDevice();
    Drain();
    EngineNow()->found = 1;
    EngineNow()->SetStateFromDevice();
    Drain();
    EXPECT_EQ(EngineNow()->GetDeviceState(), Engine::NotInUpdateMode);
    EXPECT_EQ(launcher.Paths().size(), 1u);
}

TEST_F(ZellaryMainControlTest, AnOlderMixerIsHandedOverOnceUpdatedAndBack)
{
    Open(kOlderVersion);
    EXPECT_TRUE(launcher.Paths().empty());
    EXPECT_EQ(ExitRequests(), 0);
    // The transfer leaves the device running the file's version; it comes
    // back in its runtime identity (state 5).
    Update();
    EXPECT_EQ(EngineNow()->GetDeviceState(), Engine::NotInUpdateMode);
    EXPECT_EQ(launcher.Paths(), std::vector<std::string>{Stm32UpdaterPath()});
    EXPECT_EQ(ExitRequests(), 1);
}

// Asked to end (a signal, a lost display) while the transfer ends: the
// mixer comes back, but no updater is started.
TEST_F(ZellaryMainControlTest, AProgramAskedToEndHandsNothingOver)
{
    Open(kOlderVersion);
    std::atomic<bool> ending{false};
    source.processor->SetEndRequested([&ending] { return ending.load(); });
    EngineNow()->onPerform = [&ending](ScriptedEngine& engine) {
        engine.SetUpdateState(Engine::InProgress);
        ending = true;
        engine.inUpdateMode = false;
        engine.SetDeviceVersion(engine.versionAfterUpdate);
        engine.SetStateFromDevice();
        engine.SetUpdateState(Engine::Finished);
        return S_OK;
    };
    Update();
    EXPECT_EQ(EngineNow()->GetDeviceState(), Engine::NotInUpdateMode);
    EXPECT_TRUE(launcher.Paths().empty());
    EXPECT_EQ(ExitRequests(), 0);
}

TEST_F(ZellaryMainControlTest, AMixerBackWithItsOldVersionIsNotHandedOver)
{
    Open(kOlderVersion);
    EngineNow()->versionAfterUpdate = kOlderVersion;
    Update();
    EXPECT_EQ(EngineNow()->GetDeviceState(), Engine::NotInUpdateMode);
    EXPECT_TRUE(launcher.Paths().empty());
    EXPECT_EQ(ExitRequests(), 0);
}

TEST_F(ZellaryMainControlTest, WithTheAlwaysUpdateFlagOnlyAFinishedUpdateHandsOver)
{
    Open(kFileVersion, "-ALWAYS_UPDATE");
    EXPECT_TRUE(launcher.Paths().empty());
    Update();
    EXPECT_EQ(launcher.Paths(), std::vector<std::string>{Stm32UpdaterPath()});
    EXPECT_EQ(ExitRequests(), 1);
}

TEST_F(ZellaryMainControlTest, AFailedStartShowsTheErrorBoxAndStillAsksToEnd)
{
    launcher.FailLaunches(true);
    Open(kFileVersion);
    EXPECT_EQ(launcher.Paths(), std::vector<std::string>{Stm32UpdaterPath()});
    const std::vector<platform::dialogs::RecordingDialogs::Box> boxes = dialogs.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The STM32 Updater application can not be launched. Please re-install the application.");
    EXPECT_EQ(boxes[0].caption, "Error launching STM32 Firmware Updater");
    EXPECT_EQ(boxes[0].flags, platform::dialogs::kIconError);
    EXPECT_EQ(ExitRequests(), 1);
}

} // namespace
