// The main control in a headless root window with the programs' own skins
// and string tables, on the real update processor and a scripted engine:
// binding, registrations, the handlers, the waits (with an injected sleeper)
// and the window's road through an update.
#include "ScriptedMainControl.h"
#include "TempFolder.h"
#include "TextHelpers.h"
#include "UiTestSupport.h"
#include "ControlHarness.h"
#include "HeadlessCanvas.h"

#include "UI/MainControl.h"
#include "UI/UpdateProcessorSource.h"

#include <ql/Button.h>
#include <ql/DebugOutput.h>
#include <ql/Exception.h>
#include <ql/FrameworkApp.h>
#include <ql/Holder.h>
#include <ql/Label.h>
#include <ql/MainMenu.h>
#include <ql/MenuDescriptor.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationClient.h>
#include <ql/NotificationIds.h>
#include <ql/PopupMenu.h>
#include <ql/ProgressBar.h>
#include <ql/RootWindow.h>

#include <platform/debug/sim/CaptureSink.h>
#include <platform/filechooser/sim/RecordingFileChooser.h>
#include <platform/resources/Resources.h>

#include "test_main_controlResources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <tuple>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qltest::U8;
using qltest::W;
using Engine = LUpdateEngineInterface;
using QL::RCPtr;

// The skin without the SubControl element of that name (and what it holds).
std::string Without(std::string skin, const std::string& name)
{
    const size_t at = skin.find("Name=\"" + name + "\"");
    if (at == std::string::npos)
        throw std::runtime_error("no " + name + " in the skin");
    const size_t start = skin.rfind("<SubControl", at);
    size_t pos = start + 1;
    int depth = 1;
    while (depth > 0) {
        const size_t open = skin.find("<SubControl", pos);
        const size_t close = skin.find("</SubControl>", pos);
        if (open < close) {
            ++depth;
            pos = open + 1;
        } else {
            --depth;
            pos = close + 1;
        }
    }
    skin.erase(start, pos - 1 + std::string("</SubControl>").size() - start);
    return skin;
}

// The framework's control types and the main control's.
void RegisterTypes(QL::LControlFactory& factory)
{
    for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
        factory.RegisterControlCreateFunction(QL::WString(type.name), type.create);
    factory.RegisterControlCreateFunction(QL::WString(QL::LMainControl::kClassName),
                                          &QL::CreateControlOfType<QL::LMainControl>);
}

class MainControlTest : public ::testing::Test
{
protected:
    MainControlTest()
        : previousSource(SetUpdateProcessorSource(&source)),
          previousModule(platform::resources::RegisterProgramModule(&test_main_controlResources))
    {
        ScriptedEngineFactory::made.clear();
        ScriptedEngineFactory::configure = nullptr;
        RegisterTypes(*app.Factory());
        firmware = folder / "KQ27DSP_FULL.syx";
        folder.WriteFile("KQ27DSP_FULL.syx", std::string(256, '\x7f'));
    }

    ~MainControlTest() override
    {
        EndScriptedTest(main, window, source);
        SetUpdateProcessorSource(previousSource);
        platform::resources::RegisterProgramModule(previousModule);
    }

    // Loads the program's skin (or the given document) and tables, starts the
    // processor on the scripted engine and creates the window's content.
    void Open(ProgramTexts::Program program, const std::function<void(ScriptedEngine&)>& configure = {},
              const std::string& skinDocument = {}, const std::string& options = {})
    {
        ScriptedEngineFactory::configure = configure;
        const std::string strings = ReadAll(ProgramTexts::TablePath(program));
        const std::string framework = ReadAll(std::string(QL_RESOURCES_DIR) + "/shared/FrameworkStrings.xml");
        app.Factory()->LoadStringDocuments(strings.data(), strings.size(), framework.data(), framework.size(), 0x0409);
        std::string skin = skinDocument.empty() ? ReadAll(ProgramTexts::SkinPath(program)) : skinDocument;
        // Read from memory, the pictures are still the program's resources.
        for (size_t at = skin.find("ImageFile=\""); at != std::string::npos; at = skin.find("ImageFile=\"", at + 1))
            skin.insert(at + 11, "::");
        ASSERT_EQ(app.Factory()->LoadSkinDocument(skin.data(), skin.size()), S_OK);
        source.processor->Initialize(W("Vornick -ABSOLUTE_FIRMWARE_FILE_PATH=" + firmware + " " + options));
        RCPtr<QL::LControl> created = app.Factory()->CreateControlByName(W("mainControl"), window);
        main = RCPtr<QL::LMainControl>(created);
        ASSERT_TRUE(main);
        window->SetRootControl(created);
        // The window gives its content the skin's size.
        qlharness::PlaceWithRules(*created, 0, 0, 640, 480);
        main->SetSleeper([this](uint32_t ms) {
            slept.push_back(ms);
            if (onSleep)
                onSleep();
        });
    }

    RCPtr<ScriptedEngine> EngineNow() const
    {
        return RCPtr<ScriptedEngine>(source.processor->GetEngine());
    }
    // Delivers what the engine posted.
    void Drain()
    {
        for (int i = 0; i < 8 && QL::LNotificationCenterManager::GetApplicationCenter()->ProcessNotifications(false);
             ++i) {
        }
        QL::LNotificationCenterManager::GetApplicationCenter()->ProcessNotifications(false);
    }
    RCPtr<QL::LControl> Child(const char* name) const { return main->FindDescendant(W(name)); }
    bool Shown(const char* name) const
    {
        const RCPtr<QL::LControl> c = Child(name);
        return c && c->IsVisible(false);
    }
    std::string Text(const char* name) const { return U8(Child(name)->GetText()); }
    // A click in the middle of a child, through the root window's input.
    void Click(const char* name)
    {
        const RCPtr<QL::LControl> c = Child(name);
        ASSERT_TRUE(c && c->IsVisible(true)) << name;
        const QL::PointD at = c->GetPositionInRootWindow();
        input.Click(static_cast<int32_t>(at.x + c->GetRect().width / 2),
                    static_cast<int32_t>(at.y + c->GetRect().height / 2));
    }
    // Starts the update the way the user does and waits for the transfer.
    void UpdateAndWait()
    {
        Click("buttonUpdateFirmware");
        ASSERT_EQ(EngineNow()->WaitForUpdate(10000), S_OK);
        Drain();
    }

    qltest::MeasuringApplication app;
    qlharness::FakeWindowServices services{1000, 800};
    RCPtr<QL::LRootWindow> window = QL::LRootWindow::Create(&services);
    qlharness::InputDriver input{window, services, app};
    qltest::TempFolder folder;
    std::string firmware;
    ScriptedProcessorSource source;
    IUpdateProcessorSource* previousSource;
    const platform::resources::Module* previousModule;
    RCPtr<QL::LMainControl> main;
    std::vector<uint32_t> slept;
    std::function<void()> onSleep;
};

// A transfer that fails because the device cannot be accessed.
QLRESULT FailOnDeviceAccess(ScriptedEngine& engine)
{
    engine.SetUpdateState(Engine::InProgress);
    engine.reason = Engine::DeviceAccessFailure;
    engine.SetDeviceState(Engine::CannotBeUpdated);
    engine.SetUpdateState(Engine::Failed);
    return E_FAIL;
}

// --- Binding ---------------------------------------------------------------------------

struct MissingChild
{
    const char* name;
    int line;
};

TEST_F(MainControlTest, AMissingRequiredChildNamesItselfAndItsLine)
{
    const MissingChild cases[] = {{"buttonExit", 66},
                                  {"buttonUpdateFirmware", 70},
                                  {"buttonReinitialize", 74},
                                  {"labelDeviceInformation", 101},
                                  {"labelFileFirmwareVersion", 110},
                                  {"labelDeviceCannotUpdateError", 116},
                                  {"progressBar", 119}};
    const std::string skin = ReadAll(ProgramTexts::SkinPath(ProgramTexts::Vornick));
    for (const MissingChild& c : cases) {
        qlharness::TestApplication fresh(u"Torrent");
        RegisterTypes(*fresh.Factory());
        const std::string document = Without(skin, c.name);
        ASSERT_EQ(fresh.Factory()->LoadSkinDocument(document.data(), document.size()), S_OK);
        try {
            fresh.Factory()->CreateControlByName(W("mainControl"), nullptr);
            ADD_FAILURE() << c.name << " missing was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Runtime Error : Null Pointer : LMainControl couldn't find " +
                                                     std::string(c.name) +
                                                     " : QL::LMainControl::Initialize : UI\\MainControl : Line " +
                                                     std::to_string(c.line));
        }
    }
}

TEST_F(MainControlTest, OptionalChildrenMayBeMissing)
{
    // Zellary's skin has neither manual button: its window works without.
    Open(ProgramTexts::Zellary);
    EXPECT_FALSE(Child("buttonManualDeviceReadyForUpdateButton"));
    EXPECT_FALSE(main->IsBackgroundScan());
    EXPECT_TRUE(Shown("buttonUpdateFirmware"));
}

// --- What the window shows at start ------------------------------------------------------

TEST_F(MainControlTest, AnOlderDeviceIsReadyForTheUpdate)
{
    Open(ProgramTexts::Vornick);
    EXPECT_EQ(main->GetInitialDeviceState(), Engine::NotInUpdateMode);
    EXPECT_TRUE(Shown("buttonUpdateFirmware"));
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "Click the \"UPDATE FIRMWARE\" button to start the update process.");
    EXPECT_EQ(Text("labelDeviceFirmwareVersion"), "Device's current firmware version: 1.0.0");
    EXPECT_EQ(Text("labelFileFirmwareVersion"), "Updater firmware version: 1.1");
    EXPECT_FALSE(Shown("progressBar"));
    EXPECT_FALSE(Shown("buttonReinitialize"));
}

TEST_F(MainControlTest, NoDeviceOffersTheScan)
{
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) { e.found = 0; });
    EXPECT_EQ(Text("labelDeviceInformation"),
              "T4500 device not found.\nPlug in the T4500 and click the \"SCAN FOR DEVICE\" button.");
    EXPECT_TRUE(Shown("buttonScanForDevice"));
    EXPECT_FALSE(Shown("buttonUpdateFirmware"));
    // The scan finds it now.
    EngineNow()->found = 1;
    Click("buttonScanForDevice");
    Drain();
    EXPECT_TRUE(Shown("buttonUpdateFirmware"));
    EXPECT_FALSE(Shown("buttonScanForDevice"));
}

// --- Starting an update -----------------------------------------------------------------------

TEST_F(MainControlTest, TheUpdateButtonEntersUpdateModeAndStartsTheTransfer)
{
    std::promise<void> begin;
    std::shared_future<void> begun = begin.get_future().share();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> running;
    Open(ProgramTexts::Vornick, [&](ScriptedEngine& e) {
        // The transfer starts when the test says so (after the window has
        // seen the device busy), reports its progress and holds until the
        // test lets it go.
        e.onPerform = [&, begun, released](ScriptedEngine& engine) {
            begun.wait();
            engine.SetUpdateState(Engine::InProgress);
            engine.PostUpdateProgress(0, 0.25, false, 61, false);
            running.set_value();
            released.wait();
            engine.inUpdateMode = false;
            engine.SetDeviceVersion(engine.versionAfterUpdate);
            engine.SetStateFromDevice();
            engine.SetUpdateState(Engine::Finished);
            return S_OK;
        };
    });
    Click("buttonUpdateFirmware");
    EXPECT_EQ(EngineNow()->enterCalls.load(), 1);
    EXPECT_TRUE(main->IsUpdateStarted());
    EXPECT_FALSE(main->IsExitAllowed());
    // The window hears of the busy device before the transfer has begun.
    Drain();
    begin.set_value();
    ASSERT_EQ(running.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    Drain();
    // While the transfer runs only the bar, its text and the file version show.
    EXPECT_TRUE(Shown("progressBar"));
    EXPECT_TRUE(Shown("labelUpdateProcessInformation"));
    EXPECT_TRUE(Shown("labelFileFirmwareVersion"));
    EXPECT_FALSE(Shown("buttonExit"));
    EXPECT_FALSE(Shown("buttonUpdateFirmware"));
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "Firmware update in progress. Do not disconnect T4500.");
    const RCPtr<QL::LControl> bar = Child("progressBar");
    EXPECT_DOUBLE_EQ(bar->GetValue(), 0.25);
    EXPECT_EQ(U8(bar->FindChild(W("percentCompleteLabel"))->GetText()), "25");
    EXPECT_EQ(U8(bar->FindChild(W("timeRemainingLabel"))->GetText()), "1 Minute 1 Second Remaining");
    release.set_value();
    ASSERT_EQ(EngineNow()->WaitForUpdate(10000), S_OK);
    Drain();
    EXPECT_EQ(EngineNow()->performCalls.load(), 1);
    EXPECT_TRUE(main->IsExitAllowed());
    EXPECT_FALSE(Shown("progressBar"));
    EXPECT_EQ(Text("labelUpdateProcessInformation"),
              "Your T4500 has been successfully updated. You may now close this application.");
}

TEST_F(MainControlTest, ADeviceAlreadyInUpdateModeIsNotSwitchedAgain)
{
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) { e.inUpdateMode = true; });
    UpdateAndWait();
    EXPECT_EQ(EngineNow()->enterCalls.load(), 0);
    EXPECT_EQ(EngineNow()->performCalls.load(), 1);
}

// The log tells what the window shows: a label's text when it appears or
// changes while shown, never the text of a hidden label.
TEST_F(MainControlTest, TheLogTellsWhatTheWindowShows)
{
    platform::debug::CaptureSink capture;
    const auto log = [&capture] {
        QL::LDebugOutput::Get().Flush();
        std::string text;
        for (const auto& piece : capture.Take())
            text += piece.text;
        return text;
    };
    const auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) { e.onPerform = &FailOnDeviceAccess; });
    // Ready: the invitation shows; the error label and the file label are hidden.
    std::string text = log();
    EXPECT_EQ(count(text, "LMainControl: labelUpdateProcessInformation reads \"Click the \"UPDATE FIRMWARE\" button"), 1u)
        << text;
    for (const char* hidden : {"labelDeviceCannotUpdateError reads", "labelFirmwareFileInformation reads"})
        EXPECT_EQ(count(text, hidden), 0u) << hidden << "\n" << text;
    // A refresh that changes nothing logs nothing.
    main->RefreshDisplay();
    EXPECT_EQ(count(log(), " reads "), 0u);
    // The failure's reason appears once, when it is shown.
    UpdateAndWait();
    text = log();
    EXPECT_EQ(count(text, "labelDeviceCannotUpdateError reads \"The update has failed because the device can not be "
                          "accessed"),
              1u)
        << text;
    // Changes the engine had moved on from when the window heard of them
    // never reached the screen: their texts are not logged.
    EXPECT_EQ(count(text, "because of an unknown error"), 0u) << text;
}

// An update the engine refuses was never started by the window: it offers
// the update again rather than waiting for one that never runs.
TEST_F(MainControlTest, AnUpdateTheEngineRefusesIsNotTakenAsStarted)
{
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) {
        e.inUpdateMode = true;
        e.refuseStart = true;
    });
    Click("buttonUpdateFirmware");
    Drain();
    EXPECT_FALSE(main->IsUpdateStarted());
    EXPECT_EQ(EngineNow()->performCalls.load(), 0);
    EXPECT_TRUE(Shown("buttonUpdateFirmware"));
    EXPECT_TRUE(main->IsExitAllowed());
}

TEST_F(MainControlTest, WithoutAKnownFileNothingStarts)
{
    Open(ProgramTexts::Vornick);
    EngineNow()->SetFirmwareFileState(Engine::FileFoundVersionUnknown);
    EXPECT_EQ(main->StartFirmwareUpdate(), S_FALSE);
    EXPECT_EQ(EngineNow()->enterCalls.load(), 0);
    EXPECT_FALSE(main->IsUpdateStarted());
}

// --- After the transfer -----------------------------------------------------------------------

TEST_F(MainControlTest, VornickAfterASuccessRefreshesOnceAndLeavesTheConfirmationToTheUser)
{
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) {
        // The device is still restarting when the transfer ends.
        e.onPerform = [](ScriptedEngine& engine) {
            engine.SetUpdateState(Engine::InProgress);
            engine.inUpdateMode = false;
            engine.found = 0;
            engine.SetDeviceState(Engine::NoDeviceFound);
            engine.SetUpdateState(Engine::Finished);
            return S_OK;
        };
    });
    UpdateAndWait();
    EXPECT_EQ(EngineNow()->refreshCalls.load(), 1);
    EXPECT_TRUE(slept.empty());
    EXPECT_TRUE(main->IsUpdateStarted());
    EXPECT_EQ(Text("labelUpdateProcessInformation").rfind("Please wait while the update installs.", 0), 0u);
    EXPECT_TRUE(Shown("buttonManualDeviceHasUpdatedRescanButton"));
    // The device is back with the new version: "NEXT" confirms it.
    EngineNow()->found = 1;
    EngineNow()->SetDeviceVersion(EngineNow()->versionAfterUpdate);
    Click("buttonManualDeviceHasUpdatedRescanButton");
    Drain();
    EXPECT_FALSE(main->IsUpdateStarted());
    EXPECT_EQ(Text("labelUpdateProcessInformation"),
              "Your T4500 has been successfully updated. You may now close this application.");
    EXPECT_TRUE(Shown("buttonExit"));
    EXPECT_FALSE(Shown("buttonReinitialize"));
}

// The device came back at once, but with its old version: the text asks for
// "RESTART", and the button is there although the update was started here.
TEST_F(MainControlTest, ADeviceBackWithItsOldVersionLeavesRestartAtHand)
{
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) { e.versionAfterUpdate = e.deviceVersion; });
    UpdateAndWait();
    ASSERT_TRUE(main->IsUpdateStarted());
    EXPECT_EQ(Text("labelUpdateProcessInformation"),
              "The update does not appear to have been successful. Press the \"RESTART\" button to try again.");
    EXPECT_TRUE(Shown("buttonReinitialize"));
    EXPECT_FALSE(Shown("buttonManualDeviceHasUpdatedRescanButton"));
    // RESTART starts afresh on a new engine, with nothing followed any more.
    Click("buttonReinitialize");
    EXPECT_EQ(ScriptedEngineFactory::made.size(), 2u);
    EXPECT_FALSE(main->IsUpdateStarted());
    EXPECT_TRUE(Shown("buttonUpdateFirmware"));
}

struct ComebackRow
{
    const char* name;
    int backAtRefresh;  // 0: never
    bool refreshFails;
    size_t sleeps;
    int endAtSleep = 0;  // the program is asked to end during this sleep; 0: never
};

// Without a rescan button (Zellary) the window waits for the device itself:
// 500 ms steps, at most twenty, ending early when it is back or a refresh fails.
class DeviceComebackTest : public MainControlTest, public ::testing::WithParamInterface<ComebackRow>
{
};

TEST_P(DeviceComebackTest, WithoutRescanButtonTheWindowWaitsForTheDevice)
{
    const ComebackRow row = GetParam();
    Open(ProgramTexts::Zellary, [row](ScriptedEngine& e) {
        e.onPerform = [](ScriptedEngine& engine) {
            engine.SetUpdateState(Engine::InProgress);
            engine.SetDeviceState(Engine::NoDeviceFound);
            engine.SetUpdateState(Engine::Finished);
            return S_OK;
        };
        e.onRefresh = [row](ScriptedEngine& engine) {
            if (row.refreshFails)
                return E_FAIL;
            if (row.backAtRefresh != 0 && engine.refreshCalls.load() >= row.backAtRefresh)
                engine.SetDeviceState(Engine::NotInUpdateMode);
            return S_OK;
        };
    });
    bool ending = false;
    source.processor->SetEndRequested([&ending] { return ending; });
    onSleep = [&] { ending = ending || slept.size() == static_cast<size_t>(row.endAtSleep); };
    UpdateAndWait();
    EXPECT_EQ(slept, std::vector<uint32_t>(row.sleeps, 500u));
    EXPECT_FALSE(main->IsUpdateStarted());
}

INSTANTIATE_TEST_SUITE_P(Rows, DeviceComebackTest,
                         ::testing::Values(ComebackRow{"back at the third poll", 3, false, 3},
                                           ComebackRow{"never back", 0, false, 20},
                                           ComebackRow{"the refresh fails", 0, true, 1},
                                           ComebackRow{"the program is asked to end", 0, false, 2, 2}));

TEST_F(MainControlTest, AFailedUpdateShowsItsReasonWithExitAndRestart)
{
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) { e.onPerform = &FailOnDeviceAccess; });
    UpdateAndWait();
    EXPECT_FALSE(main->IsUpdateStarted());
    EXPECT_EQ(Text("labelDeviceCannotUpdateError"),
              "The update has failed because the device can not be accessed. Unplug and replug in the device and "
              "press \"RESTART\"");
    EXPECT_TRUE(Shown("buttonExit"));
    EXPECT_TRUE(Shown("buttonReinitialize"));
    EXPECT_TRUE(slept.empty());
}

// --- Waiting for update mode -----------------------------------------------------------------

TEST_F(MainControlTest, WaitingForUpdateModePollsOnlyWhenTheEngineAsks)
{
    Open(ProgramTexts::Zellary, [](ScriptedEngine& e) {
        e.entryKind = 4;
        e.onEnterUpdateMode = [](ScriptedEngine& engine) {
            engine.SetDeviceState(Engine::TransitioningToUpdateMode);
            return S_OK;
        };
        e.onRefresh = [](ScriptedEngine& engine) {
            if (engine.refreshCalls.load() == 4) {
                engine.inUpdateMode = true;
                engine.SetDeviceState(Engine::InUpdateMode);
            }
            return S_OK;
        };
    });
    UpdateAndWait();
    // Four polls into update mode, then one after the update finds the
    // device back.
    EXPECT_EQ(slept, std::vector<uint32_t>(5, 500u));
    EXPECT_EQ(EngineNow()->performCalls.load(), 1);

    // An engine that does not ask for the wait gets none.
    EngineNow()->entryKind = 0;
    slept.clear();
    EXPECT_EQ(main->WaitForUpdateMode(), E_FAIL);
    EXPECT_TRUE(slept.empty());
}

TEST_F(MainControlTest, UpdateModeThatNeverComesEndsAfterTwentyPolls)
{
    Open(ProgramTexts::Zellary, [](ScriptedEngine& e) { e.entryKind = 4; });
    EngineNow()->onRefresh = [](ScriptedEngine&) { return S_OK; };
    EXPECT_EQ(main->WaitForUpdateMode(), E_FAIL);
    EXPECT_EQ(slept, std::vector<uint32_t>(20, 500u));
}

// A request to end (a signal, a lost display) that comes while the window
// waits for update mode starts no transfer, even when the device has just
// reached update mode; a request before a poll stops the wait at once.
TEST_F(MainControlTest, AskedToEndWhileWaitingForUpdateModeStartsNothing)
{
    bool ending = false;
    Open(ProgramTexts::Zellary, [&ending](ScriptedEngine& e) {
        e.entryKind = 4;
        e.onEnterUpdateMode = [](ScriptedEngine& engine) {
            engine.SetDeviceState(Engine::TransitioningToUpdateMode);
            return S_OK;
        };
        e.onRefresh = [&ending](ScriptedEngine& engine) {
            engine.inUpdateMode = true;
            engine.SetDeviceState(Engine::InUpdateMode);
            ending = true;
            return S_OK;
        };
    });
    source.processor->SetEndRequested([&ending] { return ending; });
    Click("buttonUpdateFirmware");
    Drain();
    EXPECT_EQ(slept, std::vector<uint32_t>(1, 500u));
    EXPECT_EQ(EngineNow()->performCalls.load(), 0);
    EXPECT_FALSE(main->IsUpdateStarted());

    EngineNow()->SetDeviceState(Engine::TransitioningToUpdateMode);
    slept.clear();
    EXPECT_EQ(main->WaitForUpdateMode(), E_FAIL);
    EXPECT_TRUE(slept.empty());
}

// Vornick's user confirms update mode with "NEXT" instead of a wait.
TEST_F(MainControlTest, TheReadyButtonStartsTheUpdateOnceTheDeviceIsInUpdateMode)
{
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) {
        e.entryKind = 4;
        e.onEnterUpdateMode = [](ScriptedEngine& engine) {
            engine.SetDeviceState(Engine::TransitioningToUpdateMode);
            return S_OK;
        };
        e.onRefresh = [](ScriptedEngine&) { return S_OK; };
    });
    Click("buttonUpdateFirmware");
    EXPECT_TRUE(slept.empty());
    EXPECT_TRUE(Shown("buttonManualDeviceReadyForUpdateButton"));
    EXPECT_EQ(U8(Child("labelUpdateProcessInformation")->GetText()).rfind("1. Power OFF the T4500.", 0), 0u);
    // Not yet in update mode: nothing happens.
    Click("buttonManualDeviceReadyForUpdateButton");
    EXPECT_EQ(EngineNow()->performCalls.load(), 0);
    EngineNow()->SetDeviceState(Engine::InUpdateMode);
    Click("buttonManualDeviceReadyForUpdateButton");
    ASSERT_EQ(EngineNow()->WaitForUpdate(10000), S_OK);
    EXPECT_EQ(EngineNow()->performCalls.load(), 1);
}

// --- Device states the window does not fully follow --------------------------------------------

TEST_F(MainControlTest, SeveralDevicesKeepTheFirstSelectedWithoutEndingTheProgram)
{
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) { e.found = 2; });
    EXPECT_EQ(EngineNow()->GetDeviceState(), Engine::DevicesAvailableNoneSelected);
    Drain();
    EXPECT_GE(EngineNow()->selectCalls.load(), 1);
    EXPECT_EQ(EngineNow()->GetSelectedDeviceIndex(), 0);
    Drain();
    EXPECT_TRUE(Shown("buttonUpdateFirmware"));
}

TEST_F(MainControlTest, NoDeviceWithoutAScanButtonWaitsForARestart)
{
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) { e.found = 0; },
         Without(ReadAll(ProgramTexts::SkinPath(ProgramTexts::Vornick)), "buttonScanForDevice"));
    EXPECT_TRUE(main->IsBackgroundScan());
    EngineNow()->SetDeviceState(Engine::NoDeviceDefined);
    EngineNow()->SetDeviceState(Engine::NoDeviceFound);
    EXPECT_NO_THROW(Drain());
    EXPECT_EQ(Text("labelDeviceInformation"),
              "T4500 device not found.\nPlug in the T4500 and click the \"SCAN FOR DEVICE\" button.");
}

// --- Exit, menu commands, file selection ------------------------------------------------------

TEST_F(MainControlTest, ExitIsAskedOfTheApplication)
{
    Open(ProgramTexts::Vornick);
    const RCPtr<qlharness::NotificationRecorder> heard = qlharness::NotificationRecorder::Create();
    heard->Listen(RCPtr<QL::LNotificationDistributor>(QL::LNotificationCenterManager::GetApplicationCenter()),
                  {QL::NID_APP_EXIT_REQ});
    Click("buttonExit");
    EXPECT_TRUE(heard->Records().empty());  // posted: it arrives at the next drain
    Drain();
    EXPECT_EQ(heard->Ids(), std::vector<std::string>{"NID_APP_EXIT_REQ"});
    // The File menu's exit item asks the same, through the root window.
    window->DistributeNotification(QL::LNotification::Create(QL::LMainControl::NID_MENU_FILE_EXIT_REQ));
    Drain();
    EXPECT_EQ(heard->Ids(), (std::vector<std::string>{"NID_APP_EXIT_REQ", "NID_APP_EXIT_REQ"}));
    heard->UnregisterFromAllDistributors();
    EngineNow()->SetDeviceState(Engine::InUpdateMode);
    EXPECT_TRUE(main->IsExitAllowed());
}

TEST_F(MainControlTest, TheDowngradeCommandTogglesTheAlwaysUpdateFlag)
{
    Open(ProgramTexts::Vornick, [](ScriptedEngine& e) { e.deviceVersion = e.versionAfterUpdate; });
    EXPECT_FALSE(Shown("buttonUpdateFirmware"));
    const auto command = [&] {
        window->DistributeNotification(QL::LNotification::Create(QL::LMainControl::NID_MENU_OPTIONS_ALLOW_DOWNGRADE));
    };
    command();
    EXPECT_TRUE(source.processor->GetAlwaysUpdate());
    EXPECT_TRUE(Shown("buttonUpdateFirmware"));
    command();
    EXPECT_FALSE(source.processor->GetAlwaysUpdate());
    EXPECT_FALSE(Shown("buttonUpdateFirmware"));
}

TEST_F(MainControlTest, SelectingAFileAsksTheChooserWithTheTablesFilter)
{
    Open(ProgramTexts::Vornick);
    platform::filechooser::RecordingFileChooser chooser;
    platform::filechooser::ScopedFileChooser installed(chooser);
    const std::string other = folder / "Other.syx";
    folder.WriteFile("Other.syx", std::string(64, '\x7f'));
    chooser.QueueAnswer({platform::filechooser::Outcome::Chosen, {other}});
    window->DistributeNotification(QL::LNotification::Create(QL::LMainControl::NID_MENU_FILE_SELECT));
    ASSERT_EQ(chooser.Requests().size(), 1u);
    const platform::filechooser::Request request = chooser.Requests()[0];
    EXPECT_EQ(request.title, "Select Firmware File");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[1].patterns, std::vector<std::string>{"*.*"});
    QL::WString path;
    EngineNow()->GetFirmwareFilePath(path);
    EXPECT_EQ(U8(path), other);
}

// --- The hidden menu bar --------------------------------------------------------------

// Hears the commands the window delivers.
class CommandListener : public QL::LNotificationClient
{
public:
    static RCPtr<CommandListener> Create() { return RCPtr<CommandListener>(new CommandListener()); }
    void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>& notification) override
    {
        heard.push_back(U8(QL::LNotification::GetIdText(notification->GetId())));
    }
    std::vector<std::string> heard;

private:
    CommandListener() = default;
    ~CommandListener() override = default;
};

class MainMenuTest : public MainControlTest, public ::testing::WithParamInterface<ProgramTexts::Program>
{
protected:
    // The check mark the control gives the item of that command (it starts
    // as `checked`), and the control's answer.
    std::pair<bool, QLRESULT> CheckMark(const QL::RCPtr<QL::LControl>& asked, const char16_t* command, bool checked)
    {
        const QL::ConstRCPtr<QL::LHolder<QL::LMenuItemState>> state =
            QL::LHolder<QL::LMenuItemState>::Create(QL::LMenuItemState{true, checked, {}});
        const QLRESULT result = asked->UpdateMenuItem(
            {}, 0, command, RCPtr<QL::LRefCountedObject>(const_cast<QL::LHolder<QL::LMenuItemState>*>(state.Get())));
        return {state->GetValue().checked, result};
    }
};

TEST_P(MainMenuTest, TheSkinsHiddenBarHasItsFileMenuAndAsksTheMainControl)
{
    Open(GetParam());
    const RCPtr<QL::LMainMenu> bar = main->GetMainMenu();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar.Get(), Child("mainMenu").Get());
    EXPECT_FALSE(bar->IsVisible(false)) << "the bar stays hidden";
    EXPECT_TRUE(bar->HasTemplate());
    EXPECT_FALSE(bar->FindChild(W("templateMenu"))) << "the template is taken out of the tree";
    ASSERT_EQ(bar->GetMenuCount(), 1);
    const RCPtr<QL::LComboMenu> file = bar->GetMenuAt(0);
    EXPECT_EQ(U8(file->GetText()), "File");
    const RCPtr<QL::LPopupMenu> popup = file->GetPopupMenu();
    ASSERT_TRUE(popup && popup->GetMenu());
    ASSERT_EQ(popup->GetMenu()->GetItemCount(), 1u);
    EXPECT_EQ(U8(popup->GetMenu()->GetItem(0)->mCommand), "NID_MENU_FILE_ITEM_1");
    ASSERT_TRUE(bar->GetStoredMenuItemUpdater());
    EXPECT_EQ(bar->GetStoredMenuItemUpdater()->GetControl().Get(), static_cast<QL::LControl*>(main.Get()))
        << "the main control answers the menus' item states";
}

TEST_P(MainMenuTest, TheDowngradeItemIsCheckedWhileUpdatesAreForced)
{
    Open(GetParam());
    const RCPtr<QL::LControl> bar(main->GetMainMenu());
    ASSERT_TRUE(bar);
    const auto command = [&] {
        window->DistributeNotification(QL::LNotification::Create(QL::LMainControl::NID_MENU_OPTIONS_ALLOW_DOWNGRADE));
    };
    const char16_t* downgrade = QL::LMainControl::NID_MENU_OPTIONS_ALLOW_DOWNGRADE;
    // Asked directly and through the bar, as the bar's menus ask.
    for (const RCPtr<QL::LControl>& asked : {RCPtr<QL::LControl>(main), bar}) {
        EXPECT_EQ(CheckMark(asked, downgrade, true), std::make_pair(false, QLRESULT(0)));
        command();
        EXPECT_EQ(CheckMark(asked, downgrade, false), std::make_pair(true, QLRESULT(0)));
        command();
        EXPECT_FALSE(source.processor->GetAlwaysUpdate()) << "twice puts the flag back";
        EXPECT_EQ(CheckMark(asked, downgrade, true), std::make_pair(false, QLRESULT(0)));
        // Other items keep the state their menu gave them.
        EXPECT_EQ(CheckMark(asked, u"NID_MENU_FILE_ITEM_1", true), std::make_pair(true, QLRESULT(0)));
        EXPECT_EQ(CheckMark(asked, u"NID_MENU_FILE_ITEM_1", false), std::make_pair(false, QLRESULT(0)));
    }
    // A question without an item state is answered all the same.
    EXPECT_EQ(main->UpdateMenuItem({}, 0, downgrade, {}), 0);
}

TEST_P(MainMenuTest, ShownTheFileMenuDropsAndSendsItsItemWhichNothingAnswers)
{
    Open(GetParam());
    const RCPtr<QL::LMainMenu> bar = main->GetMainMenu();
    ASSERT_TRUE(bar && bar->GetMenuCount() == 1);
    platform::filechooser::RecordingFileChooser chooser;
    platform::filechooser::ScopedFileChooser installed(chooser);
    const std::string before = Text("labelUpdateProcessInformation");
    bar->SetVisible(true);
    const RCPtr<QL::LComboMenu> file = bar->GetMenuAt(0);
    const RCPtr<QL::LPopupMenu> popup = file->GetPopupMenu();
    const QL::PointD title = file->GetRootOrigin();
    input.Click(static_cast<int32_t>(title.x + file->GetRect().width / 2),
                static_cast<int32_t>(title.y + file->GetRect().height / 2));
    ASSERT_TRUE(popup->IsVisible(true)) << "the title drops its menu";
    const RCPtr<CommandListener> heard = CommandListener::Create();
    heard->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(window), u"NID_MENU_FILE_ITEM_1");
    const QL::PointD origin = popup->GetRootOrigin();
    const QL::RectD row = popup->GetItemRect(0);
    const QL::RectD client = popup->GetClientSize();
    input.Click(static_cast<int32_t>(origin.x + client.x + row.x + 30),
                static_cast<int32_t>(origin.y + client.y + row.y + row.height / 2));
    EXPECT_EQ(heard->heard, std::vector<std::string>{"NID_MENU_FILE_ITEM_1"});
    EXPECT_FALSE(popup->IsVisible(false)) << "the menu closes";
    // The main control has no handler for the shipped item.
    EXPECT_TRUE(chooser.Requests().empty());
    EXPECT_FALSE(source.processor->GetAlwaysUpdate());
    EXPECT_EQ(Text("labelUpdateProcessInformation"), before);
    heard->UnregisterForNotification(RCPtr<QL::LNotificationDistributor>(window), u"NID_MENU_FILE_ITEM_1");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, MainMenuTest, ::testing::Values(ProgramTexts::Vornick, ProgramTexts::Zellary));

} // namespace

namespace {

// The skin's buttons in each of their states, painted by the program's
// renderer: the faces keep their colours apart, the focused ones wear the
// ring, the disabled ones are grey. (The window test shows them on screen.)
class ButtonStatesTest : public MainControlTest
{
protected:
    static constexpr int kWidth = 640, kHeight = 480;
    ButtonStatesTest()
    {
        qlharness::ReleaseWindow(window);
        window = QL::LRootWindow::Create(canvas.GetRenderer(), &services);
    }
    uint32_t PaintAndRead(const RCPtr<QL::LControl>& button, int look, int dx, int dy)
    {
        button->SetLookWeight(look, 1.0f, true);
        QL::RectRegion all;
        all.AddRect(0, 0, kWidth, kHeight);
        canvas.Paint([&] { window->Paint(all); });
        const QL::PointD at = button->GetPositionInRootWindow();
        return canvas.Pixel(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy) & 0xFFFFFF;
    }
    qlharness::HeadlessCanvas canvas{kWidth, kHeight, 0x000000};
};

TEST_F(ButtonStatesTest, EachStateHasItsOwnFace)
{
    Open(ProgramTexts::Vornick);
    struct Face
    {
        const char* state;
        int look;
        uint32_t body;  // inside the face, left of the label
        bool ring;      // the focus ring at the left edge
    };
    const Face primary[] = {
        {"normal", 0, 0x2563EB, false},  {"hover", 1, 0x1D4ED8, false},         {"pressed", 2, 0x1E3A8A, false},
        {"focused", 3, 0x2563EB, true},  {"focused hover", 4, 0x1D4ED8, true},  {"focused pressed", 5, 0x1E3A8A, true},
        {"disabled", 6, 0xC9D2DC, false}, {"checked", 7, 0x2563EB, false},      {"checked disabled", 13, 0xC9D2DC, false},
    };
    const Face secondary[] = {
        {"normal", 0, 0xFFFFFF, false},  {"hover", 1, 0xF0F4F8, false},         {"pressed", 2, 0xDDE3EA, false},
        {"focused", 3, 0xFFFFFF, true},  {"focused hover", 4, 0xF0F4F8, true},  {"focused pressed", 5, 0xDDE3EA, true},
        {"disabled", 6, 0xF4F6F8, false},
    };
    const RCPtr<QL::LControl> update = Child("buttonUpdateFirmware");
    const RCPtr<QL::LControl> exit = Child("buttonExit");
    const int height = static_cast<int>(update->GetRect().height);
    for (const auto& [button, faces, count] :
         {std::tuple{update, primary, std::size(primary)}, std::tuple{exit, secondary, std::size(secondary)}}) {
        for (size_t i = 0; i < count; ++i) {
            const Face& face = faces[i];
            SCOPED_TRACE(std::string(U8(button->GetName())) + " " + face.state);
            EXPECT_TRUE(qlharness::HeadlessCanvas::Near(PaintAndRead(button, face.look, 10, height / 2), face.body, 4))
                << std::hex << PaintAndRead(button, face.look, 10, height / 2);
            const uint32_t edge = PaintAndRead(button, face.look, 0, height / 2);
            EXPECT_EQ(qlharness::HeadlessCanvas::Near(edge, 0x7FB0FF, 40), face.ring) << std::hex << edge;
        }
    }
}

} // namespace
