// The framework application: idle drains every center and every root window
// (last first) and carries out closes safely; exit requests close every
// window but the main one; the skin index read from the user settings is
// kept inside the skin list and written back; elapsed time survives the
// millisecond clock's wrap; the lower layers' questions reach the application.
#include "ControlHarness.h"
#include "TextHelpers.h"

#include <ql/Font.h>
#include <ql/FontText.h>
#include <ql/FrameworkApp.h>
#include <ql/InputParams.h>
#include <ql/KeyCode.h>
#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/OSWindow.h>
#include <ql/QLFile.h>
#include <ql/StatusBarText.h>
#include <ql/Version.h>

#include <platform/clock/Clock.h>
#include <platform/dialogs/sim/RecordingDialogs.h>
#include <platform/registry/sim/MemoryRegistry.h>
#include <platform/window/sim/HeadlessWindowSystem.h>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using QL::RCPtr;
using QL::WString;

// User settings in memory: one file, handle 7.
class MemoryIni final : public QL::IIniFileManager
{
public:
    // Keyed by the key's UTF-8 text alone: handle 7 is checked but is no part of the key. Tests
    // fill and read the map directly, as if it were the settings on disk.
    std::map<std::string, int32_t> values;
    // Fails integer reads only. Writes still succeed, so a start-up whose read failed can be seen
    // storing the index it fell back to.
    bool failReads = false;

    QLRESULT Initialize(const WString&) override { return S_OK; }
    QLRESULT Shutdown() override { return S_OK; }
    QLRESULT OpenIniFile(const WString&, const WString&, const WString&, uint32_t& handle) override
    {
        // The same number that TestFrameworkApp::GetSettingsFile answers for kind 1. The two must
        // agree, because the integer calls refuse any other handle.
        handle = 7;
        return S_OK;
    }
    QLRESULT WriteIniFile(uint32_t) override { return S_OK; }
    bool DoesNodeExist(uint32_t, const WString& key) override { return values.count(QL::ToUTF8String(key)) != 0; }
    QLRESULT CloseIniFile(uint32_t, int32_t) override { return S_OK; }
    QLRESULT GetIniValueInt(uint32_t handle, const WString& key, int32_t defaultValue, int32_t& value) override
    {
        // The default is stored before either check, so a caller that ignores the result of a
        // failed read still holds the default. A missing key is no failure: it gives S_OK with the
        // default.
        value = defaultValue;
        if (handle != 7 || failReads)
            return E_FAIL;
        auto it = values.find(QL::ToUTF8String(key));
        if (it != values.end())
            value = it->second;
        return S_OK;
    }
    QLRESULT SetIniValueInt(uint32_t handle, const WString& key, int32_t value) override
    {
        if (handle != 7)
            return E_FAIL;
        values[QL::ToUTF8String(key)] = value;
        return S_OK;
    }
    // From here on the string, key-listing and array calls refuse. The settings these tests store
    // are integers, so a caller that wants another kind gets a plain failure and not an empty
    // success.
    QLRESULT GetIniValueStr(uint32_t, const WString&, const WString&, WString&) override { return E_FAIL; }
    QLRESULT SetIniValueStr(uint32_t, const WString&, const WString&) override { return E_FAIL; }
    QLRESULT GetKeyCount(uint32_t, const WString&, int32_t&) override { return E_FAIL; }
    QLRESULT GetKeyNameAt(uint32_t, const WString&, int32_t, WString&) override { return E_FAIL; }
    QLRESULT GetArrayCount(uint32_t, const WString&, int32_t&) override { return E_FAIL; }
    QLRESULT SetArrayCount(uint32_t, const WString&, int32_t) override { return E_FAIL; }
    QLRESULT GetArrayItemAt(uint32_t, const WString&, int32_t, WString&) override { return E_FAIL; }
    QLRESULT SetArrayItemAt(uint32_t, const WString&, int32_t, const WString&) override { return E_FAIL; }
    QLRESULT RemoveArrayItemAt(uint32_t, const WString&, int32_t) override { return E_FAIL; }
};

// The application under test, with its ways to the outside replaced: settings come from memory,
// message boxes are written down, and the status bar and the idle passes can be scripted. Each
// replacement for a box, a status bar or an idle pass can fall through to the framework's own
// method, so a test chooses what it exercises.
class TestFrameworkApp final : public QL::LFrameworkApp
{
public:
    // The settings manager is borrowed, not owned, and must outlive the application. The fixture
    // declares ini ahead of frameworkApp for that reason.
    TestFrameworkApp(const RCPtr<QL::LControlFactory>& factory, MemoryIni* ini,
                     const QL::ConstRCPtr<QL::LStringTable>& frameworkTable = nullptr)
        : QL::LFrameworkApp(factory, frameworkTable, "-test"), m_ini(ini)
    {
    }
    WString GetMainControlName() const override { return WString(u"main"); }
    // Handle 7 goes out for kind 1 and only when there is a settings manager. Everything else gets
    // 0, which MemoryIni's integer calls refuse.
    uint32_t GetSettingsFile(int32_t kind) override { return kind == 1 && m_ini ? 7u : 0u; }
    QL::IIniFileManager* GetIniFileManager() override { return m_ini; }
    // A status bar the test gives the program; without one, the framework's.
    RCPtr<QL::LControl> statusBar;
    RCPtr<QL::LControl> GetStatusBar() const override
    {
        return statusBar ? statusBar : QL::LFrameworkApp::GetStatusBar();
    }

    // One entry for each box, as caption|text|flags with the flags in decimal. Boxes sent on to
    // the framework through realBoxes are not entered here.
    std::vector<std::string> boxes;
    // When set, boxes go the application's own way (the dialogs service).
    bool realBoxes = false;
    // When set, idle passes are logged and answer "more work"; the third posts
    // the quit message.
    bool scriptIdle = false;
    // The idle flag of each scripted pass in order, so both the number of passes and the argument
    // of each can be compared at once.
    std::vector<bool> idlePasses;

    bool ProcessIdle(bool idle) override
    {
        if (!scriptIdle)
            return QL::LFrameworkApp::ProcessIdle(idle);
        idlePasses.push_back(idle);
        // Compared for equality, so the quit message is posted once. A loop that ran a fourth pass
        // would show it as a fourth entry and not as a second quit message.
        if (idlePasses.size() == 3)
            platform::window::GetWindowSystem().PostQuitMessage(5);
        return true;
    }

protected:
    // Answers IDOK at once and shows nothing, so a test that raises a box never waits for a user.
    int32_t PresentMessageBox(void* owner, const std::string& text, const std::string& caption, uint32_t flags) override
    {
        if (realBoxes)
            return QL::LFrameworkApp::PresentMessageBox(owner, text, caption, flags);
        boxes.push_back(caption + "|" + text + "|" + std::to_string(flags));
        return IDOK;
    }

private:
    // Private, so an instance can be neither a local variable nor deleted directly by a test. It
    // is created with new and held through RCPtr.
    ~TestFrameworkApp() override = default;
    MemoryIni* m_ini;
};

// One log shared by all listeners, since the order between different windows and the center is
// what the tests compare. The fixture's constructor empties it, so nothing carries over from the
// test before.
std::vector<std::string> g_order;

// A listener that logs the drain that reached it.
class IdleListener : public QL::LNotificationClient
{
public:
    explicit IdleListener(std::string name) : m_name(std::move(name)) {}
    void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>& n) override
    {
        // An entry reads name:id, such as window2:NID_IDLE. A listener registered for two ids logs
        // both, which lets a test tell an idle notification from posted work.
        g_order.push_back(m_name + ":" + QL::ToUTF8String(QL::LNotification::GetIdText(n->GetId())));
    }

private:
    std::string m_name;
};

class FrameworkAppTest : public ::testing::Test
{
protected:
    // Gives each test a program with three skins, so the valid skin indices are 0 to 2. Every skin
    // has a control named main, the name that GetMainControlName answers.
    FrameworkAppTest()
    {
        g_order.clear();
        const std::string skins = qlharness::SkinDocument(
            "<Skins>"
            "<Skin Name=\"One\"><SubControl Name=\"main\" Class=\"Test.Probe\"/></Skin>"
            "<Skin Name=\"Two\"><SubControl Name=\"main\" Class=\"Test.Probe\"/></Skin>"
            "<Skin Name=\"Three\"><SubControl Name=\"main\" Class=\"Test.Probe\"/></Skin>"
            "</Skins>");
        // EXPECT is used because the ASSERT macros return from the function they stand in, which a
        // constructor does not allow. Construction therefore goes on after a failed load.
        EXPECT_EQ(qlharness::LoadFixture(app, skins), S_OK);
        frameworkApp = RCPtr<TestFrameworkApp>(new TestFrameworkApp(app.Factory(), &ini));
    }
    // Order matters here. The windows were created with raw pointers to the fake services, so they
    // are released and dropped while the services still exist. The application is then shut down
    // and unregistered before its reference goes.
    ~FrameworkAppTest() override
    {
        for (auto& window : windows)
            qlharness::ReleaseWindow(window);
        windows.clear();
        services.clear();
        // Null when a test has already ended the application itself, as the version text and
        // folder tests do.
        if (frameworkApp) {
            frameworkApp->RunApplicationShutdown();
            frameworkApp->UnregisterFromAllDistributors();
        }
        frameworkApp = nullptr;
    }

    // Root windows over fake native windows, added in order.
    void AddWindows(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Each fake is held by pointer, so its address stays the same when the vector grows.
            // The window created on the next line is given that address. Index i names the same
            // window in services, windows and, in a test that starts with none, the application's
            // list.
            services.push_back(std::make_unique<qlharness::FakeWindowServices>());
            windows.push_back(QL::LRootWindow::Create(services.back().get()));
            frameworkApp->AddRootWindow(windows.back());
        }
    }

    // Declared ahead of its scope and of everything that uses windows. Members are destroyed in
    // reverse order, so the fake system is still there when the scope, the harness and the
    // application go.
    platform::window::HeadlessWindowSystem system;
    platform::window::ScopedWindowSystem systemScope{system};
    qlharness::TestApplication app;
    MemoryIni ini;
    RCPtr<TestFrameworkApp> frameworkApp;
    std::vector<std::unique_ptr<qlharness::FakeWindowServices>> services;
    std::vector<RCPtr<QL::LRootWindow>> windows;
};

// The center comes first although the windows were added before its listener was registered.
// Windows added as 0, 1, 2 are then drained as 2, 1, 0.
TEST_F(FrameworkAppTest, IdleDrainsTheCentersThenEveryRootWindowLastFirst)
{
    AddWindows(3);
    const RCPtr<QL::LNotificationCenter> center = QL::LNotificationCenterManager::GetApplicationCenter();
    std::vector<RCPtr<IdleListener>> listeners;
    listeners.emplace_back(new IdleListener("center"));
    listeners.back()->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(center), QL::NID_IDLE);
    for (int i = 0; i < 3; ++i) {
        listeners.emplace_back(new IdleListener("window" + std::to_string(i)));
        listeners.back()->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(windows[i]), QL::NID_IDLE);
    }
    frameworkApp->ProcessIdle(true);
    EXPECT_EQ(g_order, (std::vector<std::string>{"center:NID_IDLE", "window2:NID_IDLE", "window1:NID_IDLE",
                                                 "window0:NID_IDLE"}));
    g_order.clear();
    frameworkApp->ProcessIdle(false);
    EXPECT_TRUE(g_order.empty()) << "no idle notification without the idle flag";
    // The application center comes from its manager and not from the fixture, so the test takes
    // back the registrations it made there.
    for (auto& listener : listeners)
        listener->UnregisterFromAllDistributors();
}

// Posts more work to the window it hears at each idle pass.
class WorkPoster : public QL::LNotificationClient
{
public:
    explicit WorkPoster(const RCPtr<QL::LRootWindow>& window) : m_window(window) {}
    void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>& n) override
    {
        // Posts once for each idle notification. A pass without the idle flag sends none, so the
        // queue runs dry on the second pass of the test below.
        if (QL::LNotification::GetIdText(n->GetId()) == WString(QL::NID_IDLE))
            m_window->PostNotification(QL::LNotification::Create(u"NID_MORE_WORK"));
    }

private:
    RCPtr<QL::LRootWindow> m_window;
};

// Guards two things at once: work left in one window must not end the pass early, and a window
// drained later with nothing left must not turn the answer back to false.
TEST_F(FrameworkAppTest, MoreWorkInAnyWindowIsReportedAndTheOthersAreStillDrained)
{
    AddWindows(3);
    // The window drained first finds more work queued after its drain.
    const RCPtr<WorkPoster> poster(new WorkPoster(windows[2]));
    poster->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(windows[2]), QL::NID_IDLE);
    std::vector<RCPtr<IdleListener>> listeners;
    for (int i = 0; i < 3; ++i) {
        listeners.emplace_back(new IdleListener("window" + std::to_string(i)));
        listeners.back()->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(windows[i]), QL::NID_IDLE);
        listeners.back()->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(windows[i]), u"NID_MORE_WORK");
    }
    // Window 2 is drained first, and its poster queues NID_MORE_WORK while that drain runs. The
    // answer is true because of this, even though windows 1 and 0 follow with nothing left over.
    // The new work does not appear in this pass's log.
    EXPECT_TRUE(frameworkApp->ProcessIdle(true));
    EXPECT_EQ(g_order, (std::vector<std::string>{"window2:NID_IDLE", "window1:NID_IDLE", "window0:NID_IDLE"}));
    g_order.clear();
    // The next pass does that work and finds none left.
    EXPECT_FALSE(frameworkApp->ProcessIdle(false));
    // Only window 2 held work. With no idle flag there are no NID_IDLE entries, and the poster has
    // nothing to react to.
    EXPECT_EQ(g_order, (std::vector<std::string>{"window2:NID_MORE_WORK"}));
    poster->UnregisterFromAllDistributors();
    for (auto& listener : listeners)
        listener->UnregisterFromAllDistributors();
}

// The request itself closes nothing: it is noted when it is received, and the closes come with the
// next pass.
TEST_F(FrameworkAppTest, AnExitRequestClosesEveryWindowButTheMainOneAtTheNextDrain)
{
    AddWindows(3);
    frameworkApp->Receive(nullptr, QL::LNotification::Create(QL::NID_APP_EXIT_REQ));
    EXPECT_TRUE(frameworkApp->IsExitRequested());
    EXPECT_FALSE(frameworkApp->OnIdle(0)) << "no idle passes once exit is requested";
    // Unlike OnIdle, a direct ProcessIdle still works after the request, which is how the closes
    // get carried out. Window 0 was added first and counts as the main one, so it gets no close.
    // Windows 1 and 2 get one close each, with code 0.
    frameworkApp->ProcessIdle(false);
    EXPECT_TRUE(services[0]->GetCloses().empty());
    EXPECT_EQ(services[1]->GetCloses(), (std::vector<int32_t>{0}));
    EXPECT_EQ(services[2]->GetCloses(), (std::vector<int32_t>{0}));
}

TEST_F(FrameworkAppTest, OtherNotificationsDoNotRequestExit)
{
    // Goes in through the same Receive call as a real exit request and differs only in the id, so
    // this fails if the id is not looked at.
    frameworkApp->Receive(nullptr, QL::LNotification::Create(QL::NID_IDLE));
    EXPECT_FALSE(frameworkApp->IsExitRequested());
}

TEST_F(FrameworkAppTest, AddingAWindowTwiceKeepsOneEntry)
{
    AddWindows(2);
    EXPECT_EQ(frameworkApp->AddRootWindow(windows[1]), 1);
    EXPECT_EQ(frameworkApp->GetRootWindows().size(), 2u);
    EXPECT_EQ(frameworkApp->RemoveRootWindow(windows[0]), S_OK);
    // The window has already left the list, so a second removal is reported as a failure, and
    // failing QLRESULT values are negative.
    EXPECT_LT(frameworkApp->RemoveRootWindow(windows[0]), 0);
    // Being first is a matter of position: once window 0 is gone, window 1 takes its place.
    EXPECT_TRUE(frameworkApp->IsFirstRootWindow(windows[1].Get()));
}

TEST_F(FrameworkAppTest, TheStoredSkinIndexIsKeptInsideTheSkinListAndWrittenBack)
{
    struct Case
    {
        bool stored;
        int32_t value;
        bool failRead;
        int32_t selected;
    };
    // With three skins, a stored 9 comes down to 2 and a stored -3 goes up to 0. In the last case
    // 1 is stored but cannot be read, so skin 0 is selected and written over it.
    const Case cases[] = {
        {false, 0, false, 0}, {true, 1, false, 1}, {true, 2, false, 2}, {true, 9, false, 2},
        {true, -3, false, 0}, {true, 1, true, 0},
    };
    for (const Case& c : cases) {
        // Each start-up writes its index back, so the value must go before the next case or the
        // case with nothing stored would find one.
        ini.values.clear();
        ini.failReads = c.failRead;
        if (c.stored)
            ini.values["CurrentSkinIndex"] = c.value;
        ASSERT_EQ(frameworkApp->RunApplicationStartup(), S_OK) << c.value;
        EXPECT_EQ(app.Factory()->GetCurrentSkinIndex(), c.selected) << c.value;
        EXPECT_EQ(ini.values["CurrentSkinIndex"], c.selected) << "written back: " << c.value;
        frameworkApp->UnregisterFromAllDistributors();
    }
}

TEST_F(FrameworkAppTest, AProgramWithoutSkinsCannotStart)
{
    // A harness without a loaded fixture, so its factory has no skin to select. The fixture's own
    // application, with its three skins, stays alive beside it.
    qlharness::TestApplication empty;
    const RCPtr<TestFrameworkApp> bare(new TestFrameworkApp(empty.Factory(), &ini));
    EXPECT_EQ(bare->RunApplicationStartup(), E_FAIL);
    EXPECT_EQ(bare->SetSkin(0), E_FAIL);
    bare->UnregisterFromAllDistributors();
}

TEST_F(FrameworkAppTest, ElapsedTimeCountsAcrossTheClocksWrap)
{
    class Clock final : public platform::clock::IClock
    {
    public:
        uint32_t NowMs() override { return now; }
        void SleepMs(uint32_t) override {}
        uint32_t now = 0xFFFFFC18u;  // 1000 ms before the wrap
    } clock;
    // The clock is installed before the first GetElapsedTime, so the time base is read from it. It
    // is declared ahead of the scope and so outlives it.
    platform::clock::ScopedClock scope(clock);
    frameworkApp->GetElapsedTime();  // takes the time base now
    const double start = frameworkApp->GetElapsedTime();
    clock.now += 1500;  // wraps to 500
    // In 32-bit unsigned arithmetic 500 - 0xFFFFFC18 is 1500, which makes 1.5 seconds. Worked out
    // in a wider type, the same two readings would jump back by about 4.29 million seconds.
    EXPECT_DOUBLE_EQ(frameworkApp->GetElapsedTime() - start, 1.5);
}

TEST_F(FrameworkAppTest, TheLowerLayersAskTheRunningApplication)
{
    // The cast picks the interface part of the application object, whose address can differ from
    // that of the object as a whole, so both sides compare the same kind of pointer.
    EXPECT_EQ(&QL::GetApplicationServices(), static_cast<const QL::IApplicationServices*>(frameworkApp.Get()));
    EXPECT_EQ(QL::GetFrameworkApp(), frameworkApp.Get());
    EXPECT_EQ(frameworkApp->GetControlFactory().Get(), app.Factory().Get());
    // Key state comes from the window system's input.
    platform::window::WindowOptions options;
    auto window = system.CreateTopWindow(options, nullptr);
    system.KeyDown(window.get(), platform::window::vk::CAPITAL);
    bool down = false, toggled = false;
    QL::GetApplicationServices().GetKeyState(platform::window::vk::CAPITAL, down, toggled);
    // One press of the caps lock key gives both answers: it is held down, and its toggle has gone
    // from off to on.
    EXPECT_TRUE(down);
    EXPECT_TRUE(toggled);
    // Without an active root window, the buttons come from the key state.
    system.Press(window.get(), 1, 0, 0);
    system.Press(window.get(), 3, 0, 0);
    // One bit for each button: button 1 gives 1 and button 3 gives 4, together 5. Neither press
    // replaces the other.
    EXPECT_EQ(frameworkApp->GetMouseButtons(), 5u);
    // Cursors by name, the arrow for anything else.
    EXPECT_EQ(frameworkApp->LoadCursor(WString(u"UI_CURSOR_NOPE")), frameworkApp->LoadCursor(WString(u"UI_CURSOR_ARROW")));
    // Needed beside the check above: if every name fell back to the arrow, that check alone would
    // still pass.
    EXPECT_NE(frameworkApp->LoadCursor(WString(u"UI_CURSOR_HAND")), frameworkApp->LoadCursor(WString(u"UI_CURSOR_ARROW")));
    // Controls reach the same cursors through the installed services.
    EXPECT_EQ(QL::GetApplicationServices().LoadNamedCursor(WString(u"UI_CURSOR_HAND")),
              frameworkApp->LoadCursor(WString(u"UI_CURSOR_HAND")));
    system.SetWorkArea(platform::window::Rect{0, 24, 800, 576});
    EXPECT_EQ(frameworkApp->GetWorkArea(), (platform::window::Rect{0, 24, 800, 576}));
}

// The key starts at leaf l1 in panel p1. Neither has a later neighbour to go to, so the request
// climbs to the root control and from there to the other window. It must not wrap round to p0 in
// the same window.
TEST_F(FrameworkAppTest, CtrlTabFromTheLastPanelClimbsToTheTopAndActivatesTheNextWindow)
{
    AddWindows(2);
    services[1]->SetActive(false);
    // root > panels p0, p1 > one focusable leaf each; the focus is in the last panel.
    const RCPtr<qlharness::ProbeControl> root = qlharness::ProbeControl::Make(nullptr, u"root");
    windows[0]->SetRootControl(root);
    root->SetRect(QL::PointD{0, 0}, QL::PointD{100, 100});
    std::vector<RCPtr<qlharness::ProbeControl>> panels, leaves;
    for (int32_t i = 0; i < 2; ++i) {
        panels.push_back(qlharness::ProbeControl::Make(root, i == 0 ? u"p0" : u"p1"));
        leaves.push_back(qlharness::ProbeControl::Make(panels.back(), i == 0 ? u"l0" : u"l1"));
        for (const auto& c : {panels.back(), leaves.back()}) {
            qlharness::PlaceWithRules(*c, 0, 0, 20, 20);
            // Panel and leaf i both get tab stop i, so p0 comes before p1 and the focused leaf
            // sits in the last panel.
            c->GetLayout()->TabStop = i;
        }
        leaves.back()->SetNotFocusable(false);
        // The tab stops are set after the controls have joined their parents, so each child list
        // is told of a change once the values of its children are final.
        panels.back()->GetChildren().Changed();
    }
    root->GetChildren().Changed();
    windows[0]->SetFocusControl(leaves[1]);
    // Building the tree and placing the focus can write log entries of their own. They are cleared
    // so that what is left comes from the key alone.
    for (const auto& c : {root, panels[0], panels[1], leaves[0], leaves[1]})
        c->log.clear();

    windows[0]->RouteKey(QL::LKeyParam::CreateFromWindow(QL::KeyCode(0x09, true, 0, QL::KEYSTATE_CTRL)));
    EXPECT_EQ(services[1]->GetFocusRequests(), 1) << "the top asks for the next root window";
    // Panel p1 and its leaf are left out, since the focus was there to begin with. The search with
    // rfind from position 0 matches only at the start of an entry, so a result other than 0 means
    // that the entry does not begin with SetFocus.
    for (const auto& c : {root, panels[0], leaves[0]})
        for (const std::string& entry : c->log)
            EXPECT_NE(entry.rfind("SetFocus", 0), 0u) << QL::ToUTF8String(c->GetName()) << " " << entry;
}

// A status bar that logs what it is asked to show.
class LoggingStatusBar final : public QL::LControl, public QL::IStatusBarText
{
public:
    LoggingStatusBar() : QL::LControl(nullptr, WString(u"statusBar")) {}
    QLRESULT SetTextNow(const WString& text) override
    {
        shown.push_back("now " + QL::ToUTF8String(text));
        return S_OK;
    }
    QLRESULT PostText(const WString& text) override
    {
        shown.push_back("posted " + QL::ToUTF8String(text));
        return S_OK;
    }
    // The text that RestoreStatusText puts back, which is why the expected log ends with Ready,
    // first posted and then shown at once.
    WString GetText() const override { return WString(u"Ready"); }
    std::vector<std::string> shown;
};

TEST_F(FrameworkAppTest, StatusTextsReachTheStatusBarOnlyWhenThereIsOneAndAMainWindow)
{
    // None of the programs has a status bar: nothing is shown, and it says so.
    EXPECT_FALSE(frameworkApp->GetStatusBar());
    AddWindows(1);
    // There is a main window by now, so these two failures come from the missing status bar alone.
    EXPECT_EQ(frameworkApp->SetStatusText(WString(u"Loading Skin..."), true), E_FAIL);
    EXPECT_EQ(frameworkApp->RestoreStatusText(true), E_FAIL);
    // A control that is no status bar shows nothing either.
    frameworkApp->statusBar = qlharness::ProbeControl::Make(nullptr, u"plain");
    EXPECT_EQ(frameworkApp->SetStatusText(WString(u"Loading Skin..."), true), E_FAIL);

    const RCPtr<LoggingStatusBar> bar(new LoggingStatusBar());
    frameworkApp->statusBar = bar;
    // The second argument picks the way to the bar: true goes through SetTextNow and false through
    // PostText. RestoreStatusText takes the same choice as its only argument, and the log below
    // shows all four calls in order.
    EXPECT_EQ(frameworkApp->SetStatusText(WString(u"Loading Skin..."), true), S_OK);
    EXPECT_EQ(frameworkApp->SetStatusText(WString(u"Open the file"), false), S_OK);
    EXPECT_EQ(frameworkApp->RestoreStatusText(false), S_OK);
    EXPECT_EQ(frameworkApp->RestoreStatusText(true), S_OK);
    EXPECT_EQ(bar->shown, (std::vector<std::string>{"now Loading Skin...", "posted Open the file", "posted Ready",
                                                    "now Ready"}));

    // Without a main window there is nowhere to show it.
    bar->shown.clear();
    // The bar is still set, so from here the missing window is the only reason to fail. The log
    // was emptied first, to show that a refused text does not reach the bar either.
    frameworkApp->RemoveRootWindow(windows[0]);
    EXPECT_EQ(frameworkApp->SetStatusText(WString(u"Loading Skin..."), true), E_FAIL);
    EXPECT_EQ(frameworkApp->RestoreStatusText(true), E_FAIL);
    EXPECT_TRUE(bar->shown.empty());
}

TEST_F(FrameworkAppTest, VersionErrorTextsComeFromTheRunningApplicationsFrameworkTable)
{
    const std::string startup =
        "The application encountered problems during startup and will now close.  (Error code = 903)";
    // The fixture's application was created with the default null table, so the built-in start-up
    // text is used, with 903 filled in.
    EXPECT_EQ(QL::ToUTF8String(QL::Version::FormatErrorMessage(903)), startup) << "an application without a table";
    struct Case
    {
        const char16_t* key;
        std::string expected;
    };
    // A table that is present but lacks the key gives an empty text. The built-in sentence stands
    // in for a missing table, not for a missing entry.
    const Case cases[] = {
        {u"EXCEPTION_ID", "Error ID 903, call support."},
        {u"OTHER", ""},  // a table without the key: empty
    };
    for (const Case& c : cases) {
        const QL::ConstRCPtr<QL::LStringTable> table(
            new QL::LStringTable(QL::StringMap{{WString(c.key), WString(u"Error ID %d, call support.")}}));
        // Creating a second application makes it the one that the static FormatErrorMessage asks.
        // It uses the table made for this case, while the fixture's application is still alive.
        const RCPtr<TestFrameworkApp> running(new TestFrameworkApp(app.Factory(), &ini, table));
        EXPECT_EQ(QL::ToUTF8String(QL::Version::FormatErrorMessage(903)), c.expected);
        EXPECT_EQ(QL::ToUTF8String(running->FormatErrorMessage(903)), c.expected);
        // Unregistered before its reference goes at the end of the case, so that the earlier
        // application answers again after the loop.
        running->UnregisterFromAllDistributors();
    }
    EXPECT_EQ(QL::ToUTF8String(QL::Version::FormatErrorMessage(903)), startup) << "the previous application again";
    frameworkApp->UnregisterFromAllDistributors();
    frameworkApp = nullptr;
    EXPECT_EQ(QL::ToUTF8String(QL::Version::FormatErrorMessage(903)), startup) << "no application";
}

TEST_F(FrameworkAppTest, FoldersAnswerFromTheApplicationWhileItRuns)
{
    struct Case
    {
        int32_t id;
        QLRESULT result;
        std::string path;
    };
    const std::string program = QL::ToUTF8String(QL::File::GetProgramFolder());
    ASSERT_FALSE(program.empty());
    // While the application runs, id 0 is the program folder and id 1 answers two colons. Id 4 is
    // known but fails, and id 5 is refused as invalid. The table after this one holds the answers
    // without an application, where id 1 is refused as well.
    const Case running[] = {{0, S_OK, program}, {1, S_OK, "::"}, {4, E_FAIL, ""}, {5, E_INVALIDARG, ""}};
    const Case defaults[] = {{0, S_OK, program}, {1, E_INVALIDARG, ""}, {5, E_INVALIDARG, ""}};
    const auto check = [](const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) {
            // Starts with a text that no case expects, so a failing call has to empty the path and
            // not just leave it alone.
            WString path(u"stale");
            // The services are asked for anew on every call, so the same check serves the
            // application first and the defaults once it is gone.
            EXPECT_EQ(QL::GetApplicationServices().GetFolder(path, c->id), c->result) << c->id;
            EXPECT_EQ(QL::ToUTF8String(path), c->path) << c->id;
        }
    };
    check(std::begin(running), std::end(running));
    EXPECT_EQ(QL::ToUTF8String(frameworkApp->GetFolder(1)), "::");
    // This overload returns the path itself and has no result code, so an unknown id is raised as
    // an exception. The try block is there so that the message can be read as well as the type.
    try {
        frameworkApp->GetFolder(5);
        ADD_FAILURE() << "an unknown id raises";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("Unknown Path ID."), std::string::npos) << e.what();
    }
    frameworkApp->UnregisterFromAllDistributors();
    frameworkApp = nullptr;
    check(std::begin(defaults), std::end(defaults));
}

TEST_F(FrameworkAppTest, TheMessageBoxBelongsToTheActiveWindow)
{
    AddWindows(2);
    services[0]->SetActive(false);
    services[1]->SetActive(true);
    // The active window is the one whose services say so. Window 1 is found although window 0
    // comes first in the list.
    EXPECT_EQ(frameworkApp->GetActiveRootWindow().Get(), windows[1].Get());
    EXPECT_EQ(frameworkApp->ShowMessageBox(WString(u"text"), WString(u"caption"), QL::LFrameworkApp::MB_ICONERROR),
              QL::LFrameworkApp::IDOK);
    // The last part is MB_ICONERROR in decimal. The entry also shows that caption and text, both
    // plain strings, are not swapped on the way.
    EXPECT_EQ(frameworkApp->boxes, (std::vector<std::string>{"caption|text|16"}));
}

TEST_F(FrameworkAppTest, BoxesAreShownByTheDialogsServiceAndItsAnswerComesBack)
{
    platform::dialogs::RecordingDialogs dialogs;
    // The service is a plain pointer to a local object. The previous one is put back before the
    // first ASSERT below, because a failed ASSERT leaves the function and would leave the pointer
    // on a dead object.
    platform::dialogs::IDialogs* const previous = platform::dialogs::SetDialogs(&dialogs);
    frameworkApp->realBoxes = true;
    // Queued in advance, since ShowMessageBox returns only with its answer. No is used because the
    // recorded path answers IDOK, so the two cannot be mistaken for each other.
    dialogs.QueueAnswer(platform::dialogs::kIdNo);
    const int32_t answer =
        frameworkApp->ShowMessageBox(WString(u"Replace the file?"), WString(u"Caption"), platform::dialogs::kYesNo);
    platform::dialogs::SetDialogs(previous);
    EXPECT_EQ(answer, platform::dialogs::kIdNo);
    const auto boxes = dialogs.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Replace the file?");
    EXPECT_EQ(boxes[0].caption, "Caption");
    EXPECT_EQ(boxes[0].flags, platform::dialogs::kYesNo);
}

TEST_F(FrameworkAppTest, FrameworkStringsComeFromTheLoadedFrameworkTable)
{
    WString text(u"unchanged");
    EXPECT_FALSE(frameworkApp->GetFrameworkString(WString(u"GL_ERROR_CAPTION"), text));
    // A failed lookup leaves the caller's text as it was, so a caller can fill in a default before
    // asking.
    EXPECT_EQ(QL::ToUTF8String(text), "unchanged");

    const std::string framework =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillon_StringTable_Definitions>"
        "<StringTable ID=\"Framework\"><String ID=\"GL_ERROR_CAPTION\"><Locale LCID=\"9\">Renderer trouble</Locale>"
        "</String></StringTable></Quillon_StringTable_Definitions>\n";
    // The first pointer and size are null and 0, so only the framework document is loaded. The
    // locale asked for is 0x0409, while the entry is marked 9, the primary language in its low ten
    // bits (0x0409 & 0x3FF = 9). The entry is found through the language alone.
    app.Factory()->LoadStringDocuments(nullptr, 0, framework.data(), framework.size(), 0x0409);
    // Asked through the interface, as lower layers do, so the lookup is checked on the path they
    // take.
    const QL::IApplicationServices& services = *frameworkApp;
    EXPECT_TRUE(services.GetFrameworkString(WString(u"GL_ERROR_CAPTION"), text));
    EXPECT_EQ(QL::ToUTF8String(text), "Renderer trouble");
    EXPECT_FALSE(services.GetFrameworkString(WString(u"NO_SUCH_KEY"), text));
}

TEST_F(FrameworkAppTest, TheLoopIdlesThreePassesAtMostThenWaitsAndEndsWithTheQuitCode)
{
    frameworkApp->scriptIdle = true;
    EXPECT_EQ(frameworkApp->RunMessageLoop(), 5);
    // Only the first pass carries the idle flag. Every pass claims more work, yet the loop runs
    // three; the third posts the quit message, whose code 5 the loop returns.
    EXPECT_EQ(frameworkApp->idlePasses, (std::vector<bool>{true, false, false}));

    // Once exit is requested, no idle pass runs at all.
    frameworkApp->idlePasses.clear();
    frameworkApp->Receive(nullptr, QL::LNotification::Create(QL::NID_APP_EXIT_REQ));
    // Posted before the loop starts: with exit requested no scripted pass runs to post it, and the
    // loop would wait for a message that never comes.
    system.PostQuitMessage(6);
    EXPECT_EQ(frameworkApp->RunMessageLoop(), 6);
    EXPECT_TRUE(frameworkApp->idlePasses.empty());
}

TEST_F(FrameworkAppTest, TheMainWindowsCloseButtonEndsInAnExitRequestThatClosesTheOtherWindows)
{
    ASSERT_EQ(frameworkApp->RunApplicationStartup(), S_OK);
    platform::window::WindowOptions options;
    // Created first, so its root window is the first in the application's list and counts as the
    // main one. The second window is there to be closed by the request.
    QL::OSWindow* main = QL::OSWindow::Create(*frameworkApp, options);
    QL::OSWindow* other = QL::OSWindow::Create(*frameworkApp, options);
    main->AttachRenderer(nullptr);
    other->AttachRenderer(nullptr);
    const RCPtr<QL::LRootWindow> mainRoot = main->GetRootWindow();
    ASSERT_TRUE(frameworkApp->IsFirstRootWindow(mainRoot.Get()));

    system.CloseButton(main->GetTopWindow());
    platform::window::Message message;
    // Dispatches everything the close button queued. This only gets the request as far as the
    // application center, where it stays until a pass delivers it.
    while (system.GetMessage(message, 0))
        system.DispatchMessage(message);
    EXPECT_FALSE(frameworkApp->IsExitRequested()) << "the request waits in the application center";
    // One pass: the centers first deliver the request, then the root windows'
    // drain carries out the close it left pending.
    frameworkApp->ProcessIdle(false);
    // Only main is used after this call. The pass closed the other window, and closed windows are
    // deleted here.
    QL::OSWindow::DeleteClosedWindows();
    EXPECT_TRUE(frameworkApp->IsExitRequested());
    EXPECT_FALSE(main->IsDestroyed()) << "the main window is the program's own to close";
    ASSERT_EQ(frameworkApp->GetRootWindows().size(), 1u);
    EXPECT_EQ(frameworkApp->GetRootWindows()[0].Get(), mainRoot.Get());
    // The exit request spared this window, so the test closes it. The reference in mainRoot keeps
    // the root window reachable for the release that follows.
    main->Close(0);
    QL::OSWindow::DeleteClosedWindows();
    qlharness::ReleaseWindow(mainRoot);
}

TEST_F(FrameworkAppTest, ThePlacementGoesToTheProfileUnderTheRegistryKey)
{
    // Shared with the scope that installs it, so the test can also look into the registry
    // directly, past the application.
    auto registry = std::make_shared<platform::registry::MemoryRegistry>();
    platform::registry::ScopedRegistry scope(registry);
    const std::vector<uint8_t> record(44, 0x5A);
    // Nothing is stored until a registry key is set, and the call says so by answering false.
    EXPECT_FALSE(frameworkApp->SaveWindowPlacement(record)) << "no registry key: nothing is kept";
    frameworkApp->SetRegistryKey(WString(u"Valtro"));
    frameworkApp->SetProfileName(WString(u"Updater"));
    EXPECT_TRUE(frameworkApp->SaveWindowPlacement(record));
    std::vector<uint8_t> read;
    ASSERT_TRUE(frameworkApp->GetProfileBinary(WString(u"Updater"), WString(u"WP"), read));
    EXPECT_EQ(read, record);
    uint32_t type = 0;
    std::vector<uint8_t> raw;
    // Updater stands twice in the path: once as the profile name and once as the section under it.
    // The value is named WP. Reading it straight from the registry shows where the bytes lie,
    // which a round trip through the application would not.
    EXPECT_EQ(registry->QueryValue({platform::registry::Hive::CurrentUser, "Software\\Valtro\\Updater\\Updater", false},
                                   "WP", type, raw),
              platform::registry::Status::Ok);
    EXPECT_FALSE(frameworkApp->GetProfileBinary(WString(u"Updater"), WString(u"Other"), read));
    // The buffer still held the record from the read before, so this shows that a failed read
    // empties it.
    EXPECT_TRUE(read.empty());
}

TEST_F(FrameworkAppTest, TextLaidOutBeforeAnyRootWindowIsMeasured)
{
    // The fixture adds no window by itself and the test adds none, so the renderer cannot come
    // from a root window.
    const QL::ConstRCPtr<QL::LMeasurementRenderer> measurer = QL::GetApplicationServices().GetMeasurementRenderer();
    ASSERT_TRUE(measurer) << "a process-wide renderer serves while there is no root window";
    EXPECT_EQ(QL::GetApplicationServices().GetMeasurementRenderer().Get(), measurer.Get()) << "one for the process";
    QL::LFontText text(QL::WString(u"Loading"), QL::LFont::Create(QL::WString(u"DejaVu Sans"), 9.0f, 0));
    text.SetBoxSize(100, 20);
    ASSERT_EQ(text.GetLineCount(), 1u);
    const QL::RectF line = text.GetLineRect(0);
    // The bounds are loose on purpose, as exact sizes depend on the font. They rule out a line
    // measured as nothing, and the last one keeps its start in the left half of the box, which is
    // 100 wide.
    EXPECT_GT(line.width, 20.0f);
    EXPECT_GT(line.height, 8.0f);
    EXPECT_LT(line.x, 50.0f);
}

TEST_F(FrameworkAppTest, FontsMeasureWithTheFirstRootWindowsRenderer)
{
    const RCPtr<qlharness::RecordingRenderer> renderer = qlharness::RecordingRenderer::Create();
    qlharness::FakeWindowServices first, second;
    const RCPtr<QL::LRootWindow> a = QL::LRootWindow::Create(renderer, &first);
    // The second window gets a renderer of its own, so the comparison below can tell which window
    // was asked.
    const RCPtr<QL::LRootWindow> b = QL::LRootWindow::Create(qlharness::RecordingRenderer::Create(), &second);
    frameworkApp->AddRootWindow(a);
    frameworkApp->AddRootWindow(b);
    EXPECT_EQ(QL::GetApplicationServices().GetMeasurementRenderer().Get(),
              static_cast<const QL::LMeasurementRenderer*>(renderer.Get()));
    // These windows are locals that the fixture does not know of. They must leave the
    // application's list and be released here, before the two fake services on the stack are gone.
    frameworkApp->RemoveRootWindow(a);
    frameworkApp->RemoveRootWindow(b);
    qlharness::ReleaseWindow(a);
    qlharness::ReleaseWindow(b);
}

} // namespace

// The control-type registry: every row goes to the factory in table order;
// a refused row stops the procedure with the Failed Result text naming its
// line, and the rows after it are never registered.
TEST(ControlTypeRegistry, ARefusedRowNamesItsLineAndStopsTheRegistration)
{
    // The first field is the line that an error reports for the row. The creation functions can be
    // null because the callback below ignores them.
    const std::vector<QL::FrameworkControlType> rows = {
        {93, u"Framework.Button", nullptr}, {105, u"Framework.ScrollBar", nullptr}, {106, u"Framework.ScrollChannel", nullptr}};
    std::vector<std::string> registered;
    const auto refuseScrollBar = [&](const WString& name, QL::ControlCreateFunction) -> QLRESULT {
        // Logged before the verdict, so the refused row is in the list too. The missing third name
        // then proves that the procedure stopped there.
        registered.push_back(QL::ToUTF8String(name));
        return name == WString(u"Framework.ScrollBar") ? E_INVALIDARG : S_OK;
    };
    try {
        QL::RegisterControlTypes(rows, refuseScrollBar);
        FAIL() << "a refused registration must raise";
    } catch (const QL::FailedResultException& error) {
        EXPECT_STREQ("Failed Result : QLRESULT = 80070057 : QL::LFrameworkApp::RunApplicationStartup : "
                     "Application\\FrameworkApp : Line 105",
                     error.what());
    }
    EXPECT_EQ((std::vector<std::string>{"Framework.Button", "Framework.ScrollBar"}), registered);
}

TEST_F(FrameworkAppTest, StartUpRegistersEveryFrameworkRowUnderItsExactName)
{
    ASSERT_EQ(frameworkApp->RunApplicationStartup(), S_OK);
    // An empty table would let the loop below pass without checking a single row.
    ASSERT_FALSE(QL::FrameworkControlTypes().empty());
    for (const QL::FrameworkControlType& row : QL::FrameworkControlTypes()) {
        QL::ControlCreateFunction create = nullptr;
        EXPECT_EQ(S_OK, app.Factory()->GetControlCreateFunction(WString(row.name), create)) << QL::ToUTF8String(WString(row.name));
        // The fixture registered its own panel class first, and a name keeps
        // its first function.
        if (WString(row.name) != qlharness::kPanelClass)
            EXPECT_EQ(row.create, create) << QL::ToUTF8String(WString(row.name));
        // Names are matched with their letter case.
        const WString upper = WString(row.name).ToUpper();
        // An unknown name raises an exception here and does not come back as a failing result. The
        // names have lower-case letters, as in Framework.Button, so the upper-case form is a
        // different name.
        EXPECT_THROW(app.Factory()->GetControlCreateFunction(upper, create), std::runtime_error);
    }
    frameworkApp->UnregisterFromAllDistributors();
}
