// The program's start-up as the application object runs it, in this process
// over the headless window system: the order of its steps and the quiet
// results, the start-up error box (never a crash) for whatever goes wrong,
// the main window's style, size and restored placement, the exit request,
// the hand-over to a running instance, and the program's folders.
#include "TempFolder.h"

#include <ql/Control.h>
#include <ql/Exception.h>
#include <ql/MFCFrameworkApp.h>
#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/WindowPlacement.h>

#include <platform/dialogs/sim/RecordingDialogs.h>
#include <platform/registry/sim/MemoryRegistry.h>
#include <platform/window/sim/HeadlessWindowSystem.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using QL::RCPtr;
using QL::WString;

// What the test program did, in order.
std::vector<std::string> g_events;
// The tests never hold the application object, which WinMain makes and drops itself, so they steer
// it through these globals. The fixture's constructor resets them before each test.
QLRESULT g_startupResult = S_OK;
bool g_canExit = true;
std::function<void()> g_onRun;
std::chrono::milliseconds g_handOverWait{60000};

// Writes one event per step into g_events, so that a test can compare the whole sequence,
// including the steps that must not happen.
class StartupApp final : public QL::LApplicationBase<StartupApp>
{
public:
    StartupApp(const RCPtr<QL::LControlFactory>& factory, const QL::ConstRCPtr<QL::LStringTable>& table,
               const WString& commandLine)
        : QL::LApplicationBase<StartupApp>(factory, table, commandLine)
    {
        // The text carries the command line as the application received it, which shows that
        // quotes and blanks arrive unchanged.
        g_events.push_back("created: " + GetCommandLine());
    }
    static WString GetApplicationName() { return WString(u"Test_StartupApp"); }
    WString GetMainControlName() const override { return WString(u"mainControl"); }
    uint32_t GetSettingsFile(int32_t) override { return 0; }
    int32_t GetRendererType() const override { return 1; }
    bool CanExit() override
    {
        g_events.push_back(std::string("asked to exit: ") + (g_canExit ? "yes" : "no"));
        return g_canExit;
    }
    QLRESULT BeforeStartup(const WString&) override
    {
        g_events.push_back("before start-up");
        return S_OK;
    }
    QLRESULT RunApplicationStartup() override
    {
        // The base class goes first, and its failure is passed on without an event. The control
        // class is registered here because the main window is built from the skin only after
        // start-up, and its Class="Test.Main" must be known by then.
        if (const QLRESULT result = QL::LApplicationBase<StartupApp>::RunApplicationStartup(); result < 0)
            return result;
        GetControlFactory()->RegisterControlCreateFunction(WString(u"Test.Main"), &QL::CreateControlOfType<QL::LControl>);
        g_events.push_back("start-up");
        return g_startupResult;
    }
    QLRESULT AfterStartup(const WString&) override
    {
        g_events.push_back("after start-up");
        return S_OK;
    }
    void BeforeRun() override
    {
        // Runs with the main window already made and before any notification is delivered.
        // Whatever g_onRun does must lead to an exit request, or the run does not end.
        g_events.push_back("run");
        if (g_onRun)
            g_onRun();
    }
    QLRESULT RunApplicationShutdown() override
    {
        g_events.push_back("shutdown");
        return QL::LApplicationBase<StartupApp>::RunApplicationShutdown();
    }

private:
    // Private, so no test can put the object on the stack or delete it directly. The event shows
    // that the last reference had been dropped by the time the run was over.
    ~StartupApp() override { g_events.push_back("destroyed"); }
};

// The program under test with two things replaced: its skins come from the test's temporary
// folder, and the wait for a running instance can be shortened.
class TestProgram final : public QL::MFCFrameworkApp<StartupApp>
{
public:
    explicit TestProgram(std::string folder) : m_folder(std::move(folder)) {}

protected:
    WString GetSkinBasePath() const override { return WString(m_folder.c_str()); }
    std::chrono::milliseconds GetHandOverWait() const override { return g_handOverWait; }

private:
    std::string m_folder;
};

std::string ReadWhole(const std::string& path)
{
    // A file that cannot be opened gives an empty string and no error, so a wrong path shows up
    // only later, in what the program makes of the empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void PostExitRequest()
{
    // The request is queued and not handled inside this call, so it can be posted from BeforeRun
    // and is taken up once the loop drains the queue.
    QL::LNotificationCenterManager::GetApplicationCenter()->PostNotification(QL::LNotification::Create(QL::NID_APP_EXIT_REQ));
}

// Surrounds a run with a window system, a registry, dialog boxes and folders of its own. The
// members are made before the constructor's body uses them, and each scope is declared after the
// object it installs, so it is undone before that object goes.
class StartupTest : public ::testing::Test
{
protected:
    StartupTest()
    {
        g_events.clear();
        g_startupResult = S_OK;
        g_canExit = true;
        // By default a run asks to exit at once; a test that sets its own g_onRun has to post the
        // request itself.
        g_onRun = [] { PostExitRequest(); };
        g_handOverWait = std::chrono::milliseconds(60000);
        system.SetWorkArea(platform::window::Rect{0, 0, 1000, 700});
        // The lock and the socket of a running instance live in this folder. Pointing it at a
        // temporary one keeps the tests apart from a program that really runs, and lets them look
        // at both files by name.
        const char* saved = std::getenv("XDG_RUNTIME_DIR");
        m_savedRuntime = saved ? saved : "";
        ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        skins.WriteFile("FrameworkStrings.xml", ReadWhole(PROJECT_SOURCE "/resources/shared/FrameworkStrings.xml"));
        skins.WriteFile("StringTables.xml", "<Quillon_StringTable_Definitions/>");
        // Minimum, maximum and size agree, so the main window cannot be resized; its place, 40 and
        // 30, is what the placement tests fall back to.
        WriteSkin("Class=\"Test.Main\" XPositionAbs=\"40\" YPositionAbs=\"30\" XSizeAbs=\"300\" YSizeAbs=\"200\" "
                  "XMinSizeAbs=\"300\" YMinSizeAbs=\"200\" XMaxSizeAbs=\"300\" YMaxSizeAbs=\"200\"");
    }
    ~StartupTest() override
    {
        // Test bodies store lambdas that refer to their local variables, which are gone by now, so
        // none may stay behind in the global.
        g_onRun = nullptr;
        ::setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
    }
    // Takes the control's attributes as raw XML text and replaces the whole file. Only the name
    // "mainControl" matches what GetMainControlName asks for; another name gives a skin without a
    // main control.
    void WriteSkin(const std::string& mainControl, const std::string& name = "mainControl")
    {
        skins.WriteFile("Skins.xml", "<Quillon_Skin_Definitions><Application Name=\"Startup Test\"><Skins>"
                                     "<Skin Name=\"One\"><SubControl Name=\"" +
                                         name + "\" " + mainControl +
                                         "/></Skin></Skins></Application></Quillon_Skin_Definitions>");
    }
    int Start(const std::string& commandLine = "-X")
    {
        // Each call uses a new program object, so a test can start several times in a row, and
        // everything the program owns is gone before the result is compared.
        TestProgram program(skins.Path());
        return program.WinMain(WString(commandLine.c_str()), 9);
    }
    // The client rectangle the main window had when the program ended, as
    // its saved placement says.
    QL::RectL SavedPlacement()
    {
        std::vector<uint8_t> record;
        uint32_t type = 0;
        QL::WindowPlacement placement;
        // A missing value and a record that does not decode both give a rectangle of -1s, which no
        // test expects, so either one fails the comparison instead of passing unnoticed.
        if (registry->QueryValue({platform::registry::Hive::CurrentUser, kProfileKey, false}, "WP", type, record) !=
                platform::registry::Status::Ok ||
            !QL::WindowPlacement::Decode(record, placement))
            return QL::RectL{-1, -1, -1, -1};
        return placement.normal;
    }
    void SavePlacement(const std::vector<uint8_t>& record)
    {
        const platform::registry::KeyName key{platform::registry::Hive::CurrentUser, kProfileKey, false};
        // The key is made first so that the value has a place to go. A failed ASSERT leaves only
        // this helper; the test that called it goes on.
        ASSERT_EQ(platform::registry::Status::Ok, registry->CreateKey(key));
        ASSERT_EQ(platform::registry::Status::Ok, registry->SetValue(key, "WP", platform::registry::kTypeBinary, record));
    }

    // Has to be the key the program itself uses for its placement, or the tests would neither find
    // what it saved nor have it read what they prepared.
    static constexpr const char* kProfileKey = "Software\\Startup Company\\Test_StartupApp\\Test_StartupApp";

    platform::window::HeadlessWindowSystem system;
    platform::window::ScopedWindowSystem systemScope{system};
    platform::dialogs::ScopedRecordingDialogs boxes;
    std::shared_ptr<platform::registry::MemoryRegistry> registry = std::make_shared<platform::registry::MemoryRegistry>();
    platform::registry::ScopedRegistry registryScope{registry};
    qltest::TempFolder skins;
    qltest::TempFolder runtime;

private:
    std::string m_savedRuntime;
};

TEST_F(StartupTest, AFullRunGoesThroughEveryStepInOrderAndEndsWithOne)
{
    EXPECT_EQ(1, Start("-SOMETHING \"a b\""));
    // The exit question comes after the run has begun, and shutdown comes before the object is
    // destroyed; comparing the whole list also catches a step that happens twice.
    EXPECT_EQ((std::vector<std::string>{"created: -SOMETHING \"a b\"", "before start-up", "start-up", "after start-up",
                                        "run", "asked to exit: yes", "shutdown", "destroyed"}),
              g_events);
    EXPECT_TRUE(boxes.recorder.Boxes().empty());
    // The window had the skin's place and size; closing it kept them.
    EXPECT_EQ((QL::RectL{40, 30, 300, 200}), SavedPlacement());
}

TEST_F(StartupTest, AQuietResultEndsWithOneWithoutAWindowAndAnyOtherFailureWithTheBox)
{
    struct Case
    {
        uint32_t result;
        int exitCode;
        bool box;
    };
    // 0x8000A004 comes directly after the quiet 0x8000A003 and still gets the box, so the quiet
    // results are a set of single values and not a range.
    const Case cases[] = {{0x8000A000u, 1, false}, {0x8000A001u, 1, false}, {0x8000A002u, 1, false},
                          {0x8000A003u, 1, false}, {0x8000A010u, 1, false}, {0x8000A020u, 1, false},
                          {0x8000A004u, -1, true},  {0x80004005u, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        g_events.clear();
        boxes.recorder.Clear();
        // The top bit is set in all these values, so as a signed result each is negative, which is
        // how a failure is told from a success. The trace above prints the unsigned value in
        // decimal: 2147524612 for 0x8000A004.
        g_startupResult = static_cast<QLRESULT>(c.result);
        EXPECT_EQ(c.exitCode, Start());
        // A failed start-up skips "after start-up" and "run", but the shutdown step still takes
        // place.
        EXPECT_EQ((std::vector<std::string>{"created: -X", "before start-up", "start-up", "shutdown", "destroyed"}),
                  g_events)
            << "no window, no loop";
        EXPECT_EQ(c.box, !boxes.recorder.Boxes().empty());
    }
}

// Whatever a skin gets wrong ends in the start-up error box, the shutdown
// and -1: never an escaped exception.
TEST_F(StartupTest, ASkinTheProgramCannotBuildEndsInTheStartupErrorBox)
{
    struct Case
    {
        const char* what;
        std::string control;
        std::string name;
        std::vector<std::string> events;
    };
    // Start-up itself succeeds in both cases; the failure comes when the window is built, after
    // "after start-up" and before "run".
    const std::vector<std::string> upToWindow = {"created: -X", "before start-up", "start-up", "after start-up",
                                                 "shutdown", "destroyed"};
    const Case cases[] = {
        {"an unknown control class", "Class=\"Framework.NoSuchControl\" XSizeAbs=\"100\" YSizeAbs=\"100\"",
         "mainControl", upToWindow},
        {"no main control", "Class=\"Test.Main\"", "otherControl", upToWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_events.clear();
        boxes.recorder.Clear();
        WriteSkin(c.control, c.name);
        EXPECT_EQ(-1, Start());
        EXPECT_EQ(c.events, g_events);
        const auto shown = boxes.recorder.Boxes();
        // Fatal on purpose: the lines below index the first box, which must exist.
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ("The application encountered problems during startup and will now close.", shown[0].text);
        EXPECT_EQ("Error", shown[0].caption);
        EXPECT_EQ(0x10u, shown[0].flags);
    }
}

TEST_F(StartupTest, SkinsThatCannotBeReadStopTheStartBeforeTheApplicationExists)
{
    // The inner element is never closed, so the file does not parse. The error box still appears
    // although no application object was made.
    skins.WriteFile("Skins.xml", "<Quillon_Skin_Definitions><broken");
    EXPECT_EQ(-1, Start());
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(1u, boxes.recorder.Boxes().size());
}

TEST_F(StartupTest, AnExitRequestTheProgramRefusesIsDropped)
{
    g_canExit = false;
    // Both notifications are queued before the loop starts and are delivered in this order: the
    // exit request meets g_canExit false, then the second one lets Allow change the answer and ask
    // again. A refused request that stayed queued would add further "asked to exit" events.
    g_onRun = [] {
        PostExitRequest();
        // Refused at the next drain; the later one is granted.
        QL::LNotificationCenterManager::GetApplicationCenter()->PostNotification(QL::LNotification::Create(u"NID_TEST_ALLOW"));
    };
    class Allow : public QL::LNotificationClient
    {
    public:
        void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>&) override
        {
            // The answer changes before the new request is posted, so that request can only meet a
            // yes.
            g_canExit = true;
            PostExitRequest();
        }
    };
    const RCPtr<Allow> allow(new Allow);
    allow->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(QL::LNotificationCenterManager::GetApplicationCenter()),
                                   u"NID_TEST_ALLOW");
    EXPECT_EQ(1, Start());
    // The client belongs to this test, but the notification center is shared and was there before
    // Start, so the registration has to be taken back by hand.
    allow->UnregisterFromAllDistributors();
    EXPECT_EQ((std::vector<std::string>{"created: -X", "before start-up", "start-up", "after start-up", "run",
                                        "asked to exit: no", "asked to exit: yes", "shutdown", "destroyed"}),
              g_events);
}

TEST_F(StartupTest, TheSavedPlacementIsCheckedAndKeptInsideTheDesktop)
{
    struct Case
    {
        const char* what;
        QL::RectL saved;
        QL::RectL shown;
    };
    // The work area is 1000 by 700. A window too far right or down moves back by its size, 1000 -
    // 300 = 700 and 700 - 200 = 500; a negative place becomes 0; and a size of 1400 by 900 is cut
    // to the whole area.
    const Case cases[] = {
        {"inside", {100, 120, 300, 200}, {100, 120, 300, 200}},
        {"left of and above the desktop", {-250, -90, 300, 200}, {0, 0, 300, 200}},
        {"past the right and bottom edges", {900, 650, 300, 200}, {700, 500, 300, 200}},
        {"larger than the desktop", {-20, 50, 1400, 900}, {0, 0, 1000, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QL::WindowPlacement placement;
        placement.normal = c.saved;
        SavePlacement(placement.Encode());
        // The run reads the prepared record, places the window and saves its placement on closing,
        // so the next line sees what the window really got.
        ASSERT_EQ(1, Start());
        EXPECT_EQ(c.shown, SavedPlacement());
    }
    // A damaged record is passed over: the skin's place.
    std::vector<uint8_t> damaged = QL::WindowPlacement{}.Encode();
    // One byte short is enough for the record to be refused as a whole.
    damaged.pop_back();
    SavePlacement(damaged);
    ASSERT_EQ(1, Start());
    EXPECT_EQ((QL::RectL{40, 30, 300, 200}), SavedPlacement());
}

// What the process writes to stderr, read on a thread of its own, so that a
// test can act on a line while the code under test still runs.
class StderrPipe
{
public:
    StderrPipe()
    {
        int ends[2];
        // Without a pipe nothing is redirected: m_saved stays -1, no thread starts, and Text
        // returns an empty string.
        if (::pipe(ends) != 0)
            return;
        // Text still buffered from before belongs to the old stderr, so it is pushed out before
        // descriptor 2 changes.
        std::fflush(stderr);
        // The old stderr is kept under another descriptor for the way back. The pipe's write end
        // is closed once descriptor 2 stands for it, so that descriptor 2 is the only writer and
        // replacing it ends the reader's input.
        m_saved = ::dup(2);
        ::dup2(ends[1], 2);
        ::close(ends[1]);
        m_reader = std::thread([this, in = ends[0]] {
            char buffer[512];
            // Ends when read returns 0, after the last write end is closed, or on an error. The
            // lock covers only the append and not the blocking read, so Has can look at the text
            // in the meantime.
            for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_text.append(buffer, static_cast<size_t>(n));
            }
            ::close(in);
        });
    }
    // Restores stderr and joins the reader if no one has called Text yet; destroying a thread that
    // is still joinable would end the process.
    ~StderrPipe() { Text(); }
    // Everything written so far; after the first call, stderr is restored.
    std::string Text()
    {
        // The order matters: flush into the pipe, put the old stderr back, which closes the last
        // write end, and only then join. The mutex is not held here, because the reader needs it
        // to store its last piece.
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
            m_reader.join();
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    // Leaves the redirection in place, so another thread can poll it while the program under test
    // is still writing.
    bool Has(const std::string& part)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_text.find(part) != std::string::npos;
    }

private:
    int m_saved = -1;
    std::mutex m_mutex;
    std::string m_text;
    std::thread m_reader;
};

// While the running one has no window, a second start waits for it (and
// says so on stderr) and never runs beside it: it hands over once the
// window's door is open, saying where that window is; it runs once the
// running one has ended; it ends when neither happens in time.
TEST_F(StartupTest, ASecondStartWaitsForTheRunningOneAndNeverRunsBesideIt)
{
    using platform::instance::SingleInstance;
    // The test itself plays the running instance, under the application's name with "Prevent"
    // added, the name the program claims too. That is why the messages name this very process.
    auto running = SingleInstance::Claim("Test_StartupAppPrevent");
    ASSERT_TRUE(running->IsFirst());
    const std::string process = "(process " + std::to_string(::getpid()) + ")";
    const std::string waits = " runs already " + process + " but takes no command line yet: waiting up to ";
    {
        // The 200 ms are reported as 1 s, since the message rounds up to whole seconds. The door
        // is not open yet, so the start can only wait and then give up.
        g_handOverWait = std::chrono::milliseconds(200);
        StderrPipe said;
        EXPECT_EQ(-1, Start("-EARLY"));
        const std::string text = said.Text();
        EXPECT_NE(std::string::npos, text.find(waits + "1 s to hand this one over.")) << text;
        EXPECT_NE(std::string::npos,
                  text.find(" runs already " + process + " but did not take the command line within 1 s; this start ends."))
            << text;
        EXPECT_TRUE(g_events.empty()) << "no application object";
    }
    g_handOverWait = std::chrono::milliseconds(60000);
    ASSERT_TRUE(running->Listen(":5"));
    std::vector<platform::instance::Message> taken;
    {
        std::atomic<bool> stop{false};
        // Plays the running window's loop: it takes messages every 5 ms while Start is busy on the
        // test's thread. Only this thread touches the list until it has been joined, so the list
        // needs no lock.
        std::thread window([&] {
            while (!stop) {
                const auto messages = running->Poll();
                taken.insert(taken.end(), messages.begin(), messages.end());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        StderrPipe said;
        EXPECT_EQ(-1, Start("-FIRMWARE_IMAGE_NAME=x.syx"));
        stop = true;
        window.join();
        const std::string text = said.Text();
        EXPECT_NE(std::string::npos,
                  text.find(" runs already " + process + ", its window on display :5; the command line went to it.\n"))
            << text;
    }
    EXPECT_TRUE(g_events.empty()) << "no application object";
    EXPECT_TRUE(boxes.recorder.Boxes().empty()) << "a second instance ends without a box";
    EXPECT_EQ((std::vector<platform::instance::Message>{{platform::instance::kActivate, ""},
                                                        {platform::instance::kCommandLine, "-FIRMWARE_IMAGE_NAME=x.syx"}}),
              taken);

    // The running one ends while this start waits: this one runs, and opens
    // its own door.
    running->Close();
    // The door is closed by now but the claim is still held, so the new start has to wait again.
    StderrPipe said;
    // Gives up the claim only after the start has said that it waits, which proves that it did not
    // run beside the other. The loop is bounded, and the claim is dropped even if the line never
    // comes, so Start cannot wait here for ever.
    std::thread ending([&] {
        for (int i = 0; i < 20000 && !said.Has(waits); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running.reset();
    });
    bool listening = false;
    g_onRun = [&] {
        // Looked at from inside the run, because the socket has to exist while the program is up.
        listening = ::access((runtime / "Test_StartupAppPrevent.sock").c_str(), F_OK) == 0;
        PostExitRequest();
    };
    EXPECT_EQ(1, Start("-AFTER"));
    // Joined before the text is fetched: that thread uses the same pipe object and the claim.
    ending.join();
    EXPECT_TRUE(said.Has(waits)) << said.Text();
    EXPECT_TRUE(listening);
    EXPECT_EQ("created: -AFTER", g_events.front());
}

// Where the lock cannot be taken safely, the program does not start: it
// says why, on stderr and in the start-up error box.
TEST_F(StartupTest, AStartThatCannotTakeItsLockSafelyDoesNotRun)
{
    // The link sits where the lock file belongs and points to a name that does not exist, so the
    // refusal rests on its being a link and not on its target.
    ASSERT_EQ(0, ::symlink((runtime / "elsewhere").c_str(), (runtime / "Test_StartupAppPrevent.lock").c_str()));
    StderrPipe said;
    EXPECT_EQ(-1, Start("-X"));
    const std::string text = said.Text();
    EXPECT_NE(std::string::npos, text.find(" does not start: it cannot tell whether it runs already (cannot use " +
                                           runtime / "Test_StartupAppPrevent.lock" +
                                           " as the lock: it is a symbolic link).")) << text;
    EXPECT_TRUE(g_events.empty()) << "no application object";
    EXPECT_EQ(1u, boxes.recorder.Boxes().size());
}

// A further window: a modeless one needs its control's descriptor; it gets
// its own root window, sharing the main window's renderer, inside the work
// area.
TEST_F(StartupTest, AFurtherWindowShowsItsControlInARootWindowOfItsOwn)
{
    // The dialog control is 2000 wide in a work area of 1000, so its window can lie inside only if
    // it is made smaller.
    skins.WriteFile("Skins.xml",
                    "<Quillon_Skin_Definitions><Application Name=\"Startup Test\"><Skins><Skin Name=\"One\">"
                    "<SubControl Name=\"mainControl\" Class=\"Test.Main\" XSizeAbs=\"300\" YSizeAbs=\"200\"/>"
                    "<SubControl Name=\"dialogControl\" Class=\"Test.Main\" XSizeAbs=\"2000\" YSizeAbs=\"100\"/>"
                    "</Skin></Skins></Application></Quillon_Skin_Definitions>");
    std::string thrown;
    // Differs from the 1 expected below, so a run that never reaches OpenWindow is noticed.
    int32_t index = -5;
    size_t windows = 0;
    bool sharesRenderer = false, showsControl = false, inside = false;
    // Runs inside the program, so it only gathers results in local variables; they are checked
    // after Start has returned.
    g_onRun = [&] {
        auto* app = dynamic_cast<QL::LApplicationBaseImpl*>(QL::GetFrameworkApp());
        // Built directly and not through the factory, so it has no descriptor. The exception is
        // caught here, because it would otherwise leave BeforeRun and end the run before the
        // second half.
        const RCPtr<QL::LControl> bare(new QL::LControl(nullptr, WString(u"bare")));
        try {
            app->OpenWindow(bare, true, false, false);
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        const RCPtr<QL::LControlFactory> factory = app->GetControlFactory();
        // The factory builds the control from its descriptor, which is what sets it apart from the
        // bare one above.
        const RCPtr<QL::LControl> dialog =
            factory->CreateControlFromDescriptor(factory->FindControlDescriptor(WString(u"dialogControl")), nullptr);
        index = app->OpenWindow(dialog, true, false, false);
        windows = app->GetRootWindows().size();
        // Checked before the list is indexed. The main window has index 0, so the first further
        // window gets 1.
        if (index == 1) {
            const RCPtr<QL::LRootWindow>& root = app->GetRootWindows()[1];
            sharesRenderer = root->GetRenderer().Get() == app->GetRootWindows()[0]->GetRenderer().Get();
            showsControl = root->GetRootControl().Get() == dialog.Get();
            auto* window = dynamic_cast<QL::OSWindow*>(root->GetWindowServices());
            const platform::window::Rect r = window->GetTopWindow()->GetClientScreenRect();
            inside = r.x >= 0 && r.y >= 0 && r.x + r.width <= 1000 && r.y + r.height <= 700;
        }
        PostExitRequest();
    };
    EXPECT_EQ(1, Start());
    EXPECT_EQ("Runtime Error : Null Pointer : Control descriptor is null : "
              "QL::LApplicationBase<class LApplication>::CreateRootWindow : Application\\ApplicationBase : Line 943",
              thrown);
    EXPECT_EQ(1, index);
    EXPECT_EQ(2u, windows);
    EXPECT_TRUE(sharesRenderer);
    EXPECT_TRUE(showsControl);
    EXPECT_TRUE(inside);
}

TEST(MainWindowStyle, TheSizeLimitsDecideFrameAndBoxes)
{
    struct Case
    {
        const char* what;
        std::function<void(QL::LLayoutDescriptor&)> set;
        uint32_t style;
    };
    // Without limits the style is 0x00CF0000, and a minimum alone changes nothing. A maximum in
    // either direction takes away 0x00010000, which gives 0x00CE0000. Where minimum and maximum
    // leave no room to resize, 0x00040000 goes as well, which gives 0x00CA0000.
    const Case cases[] = {
        {"no limits", [](QL::LLayoutDescriptor&) {}, 0x00CF0000},
        {"minimum equal to maximum",
         [](QL::LLayoutDescriptor& l) { l.XMinSize.Abs = l.XMaxSize.Abs = 300; l.YMinSize.Abs = l.YMaxSize.Abs = 200; },
         0x00CA0000},
        {"a minimum only", [](QL::LLayoutDescriptor& l) { l.XMinSize.Abs = 300; }, 0x00CF0000},
        {"a maximum", [](QL::LLayoutDescriptor& l) { l.XMinSize.Abs = 100; l.XMaxSize.Abs = 900; }, 0x00CE0000},
        {"a maximum tied to a control",
         [](QL::LLayoutDescriptor& l) { l.YMaxSize.Bound = true; l.YMaxSize.ControlName = WString(u"Children"); },
         0x00CE0000},
        {"every limit tied to a control",
         [](QL::LLayoutDescriptor& l) {
             // Neither a size nor a control name is set: being tied to a control is enough to
             // count as a limit.
             for (QL::LSizeLimit* limit : {&l.XMinSize, &l.YMinSize, &l.XMaxSize, &l.YMaxSize})
                 limit->Bound = true;
         },
         0x00CA0000},
    };
    for (const Case& c : cases) {
        // A new layout for each case, so that no limit carries over from the one before.
        QL::LLayoutDescriptor layout;
        c.set(layout);
        EXPECT_EQ(c.style, QL::LApplicationBaseImpl::MainWindowStyle(layout)) << c.what;
    }
}

class FolderTest : public ::testing::Test
{
protected:
    FolderTest()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "QL_COMMON_APPDATA"}) {
            const char* value = std::getenv(name);
            // An optional keeps "not set" apart from "set but empty", so the destructor can
            // restore either. The value is copied at once, because a later setenv may invalidate
            // the pointer from getenv.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", home.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("QL_COMMON_APPDATA", (home / "common").c_str(), 1);
    }
    ~FolderTest() override
    {
        for (const auto& [name, value] : m_saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    qltest::TempFolder home;
    // GetFolder needs no run, so the program is never started. It reads the environment at each
    // call, which lets the test change variables and files halfway through.
    TestProgram program{""};

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

bool IsFolder(const std::string& path)
{
    struct stat info{};
    // stat follows links, so a link to a folder counts; a path that does not exist gives false.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST_F(FolderTest, EachFolderIdHasItsPlaceAndTheDataFoldersAreMade)
{
    char program_[4096] = {};
    // readlink adds no terminator, so one byte of the zeroed buffer is held back to end the
    // string.
    ASSERT_GT(::readlink("/proc/self/exe", program_, sizeof program_ - 1), 0);
    const std::string self = program_;
    EXPECT_EQ(self.substr(0, self.rfind('/')), QL::ToUTF8String(program.GetFolder(0)));
    EXPECT_EQ("::", QL::ToUTF8String(program.GetFolder(1)));
    // Company and product as file names ('/' and ':' are not kept).
    const std::string below = "/Startup Company/Startup Test";
    // The comparison also makes the folder, as a side effect of GetFolder, and the two checks
    // below rely on that.
    EXPECT_EQ(home / "common" + below, QL::ToUTF8String(program.GetFolder(2)));
    EXPECT_EQ(home / "config" + below, QL::ToUTF8String(program.GetFolder(3)));
    EXPECT_TRUE(IsFolder(home / "common" + below));
    EXPECT_TRUE(IsFolder(home / "config" + below));
    // Documents: ~/Documents when there is one, else the home folder; the
    // same answer on every call, and no folder made for it.
    EXPECT_EQ(home.Path(), QL::ToUTF8String(program.GetFolder(4)));
    EXPECT_EQ(home.Path(), QL::ToUTF8String(program.GetFolder(4)));
    EXPECT_FALSE(IsFolder(home / "Documents"));
    ::mkdir((home / "Documents").c_str(), 0700);
    // The folder made a moment ago is found at once, so the answer is not remembered from the
    // calls before.
    EXPECT_EQ(home / "Documents", QL::ToUTF8String(program.GetFolder(4)));
    // The entry wins over the existing ~/Documents, and Papers is answered although no such folder
    // has been made.
    home.WriteFile("config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(home / "Papers", QL::ToUTF8String(program.GetFolder(4)));
    // A relative configuration folder is invalid: ~/.config takes its place.
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(home / ".config" + below, QL::ToUTF8String(program.GetFolder(3)));
    home.WriteFile(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Letters\"\n");
    EXPECT_EQ(home / "Letters", QL::ToUTF8String(program.GetFolder(4)));
    // The file as xdg-user-dirs writes it: the last assignment counts, "\\"
    // escapes a character, a line without its closing quote or with a
    // relative path is not used.
    struct Case
    {
        std::string file;
        std::string expected;
    };
    // An entry that is not used falls back to home / "Documents", which exists since the mkdir
    // above. "$HOMEWORK" is no use of $HOME, because the name must end there or be followed by a
    // slash. The last case gives its length of 30, since a plain C string would end at the zero
    // byte after A.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", home / "B"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home / "My \"Docs\""},
        {"  XDG_DOCUMENTS_DIR=\"$HOME\"\n", home.Path()},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"Papers\"\n", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Open\n", home / "Documents"},
        {"XDG_DOCUMENTS_DIRS=\"$HOME/Other\"\n# XDG_DOCUMENTS_DIR=\"$HOME/Note\"\n", home / "Documents"},
        // Names that would be cut short into another folder's.
        {"XDG_DOCUMENTS_DIR=\"$HOME/Caf\xE9\"\n", home / "Documents"},
        {std::string("XDG_DOCUMENTS_DIR=\"$HOME/A\0B\"\n", 30), home / "Documents"},
    };
    for (const Case& c : cases) {
        // The file is replaced for each case, and the next call must read it anew.
        home.WriteFile(".config/user-dirs.dirs", c.file);
        EXPECT_EQ(c.expected, QL::ToUTF8String(program.GetFolder(4))) << c.file;
    }
    try {
        // The ids run from 0 to 4. FAIL is reached only if the call returns, and an exception of
        // another type would pass the handler and fail the test as well.
        program.GetFolder(5);
        FAIL() << "id 5 must raise";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ("Out of Range : Unknown Path ID. : QL::MFCFrameworkApp<class LApplication>::GetFolder : "
                     "Application\\MFCFrameworkApp : Line 570",
                     error.what());
    }
}

} // namespace
