// The wait cursor (scoped, nested, draining the queues even from inside a
// drain) and the file dialog (filter conversion, remembered folder, flags,
// no chooser on the desktop), with the desktop's chooser replaced by a
// recorder or by a stand-in zenity on the PATH.
#include "ControlHarness.h"
#include "TempFolder.h"

#include <ql/CursorNames.h>
#include <ql/FileDialog.h>
#include <ql/FrameworkApp.h>
#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/WaitCursor.h>

#include <platform/dialogs/sim/RecordingDialogs.h>
#include <platform/filechooser/sim/RecordingFileChooser.h>
#include <platform/window/sim/HeadlessWindowSystem.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using QL::RCPtr;
using QL::WString;
namespace fc = platform::filechooser;

class ServicesApp final : public QL::LFrameworkApp
{
public:
    explicit ServicesApp(const RCPtr<QL::LControlFactory>& factory) : QL::LFrameworkApp(factory, nullptr, "") {}
    WString GetMainControlName() const override { return WString(u"main"); }
    uint32_t GetSettingsFile(int32_t) override { return 0; }
    QL::IIniFileManager* GetIniFileManager() override { return nullptr; }

private:
    ~ServicesApp() override = default;
};

class ServicesTest : public ::testing::Test
{
protected:
    ServicesTest()
    {
        EXPECT_EQ(S_OK, qlharness::LoadFixture(harness, qlharness::SkinDocument("<Skins><Skin Name=\"One\"/></Skins>")));
        app = RCPtr<ServicesApp>(new ServicesApp(harness.Factory()));
    }
    ~ServicesTest() override
    {
        for (auto& window : windows)
            qlharness::ReleaseWindow(window);
        app->UnregisterFromAllDistributors();
    }
    void AddWindows(int count)
    {
        for (int i = 0; i < count; ++i) {
            services.push_back(std::make_unique<qlharness::FakeWindowServices>());
            services.back()->SetActive(false);
            windows.push_back(QL::LRootWindow::Create(services.back().get()));
            app->AddRootWindow(windows.back());
        }
    }
    void* Cursor(const char16_t* name) { return app->LoadCursor(WString(name)); }

    platform::window::HeadlessWindowSystem system;
    platform::window::ScopedWindowSystem systemScope{system};
    qlharness::TestApplication harness;
    RCPtr<ServicesApp> app;
    std::vector<std::unique_ptr<qlharness::FakeWindowServices>> services;
    std::vector<RCPtr<QL::LRootWindow>> windows;
};

TEST_F(ServicesTest, NestedWaitCursorsRestoreInReverseOrderOnTheActiveWindow)
{
    AddWindows(2);
    services[1]->SetActive(true);
    windows[1]->SetCursor(Cursor(u"UI_CURSOR_HAND"));
    services[1]->ClearCursorLog();
    {
        QL::LWaitCursor outer(WString(u"outer"));
        {
            QL::LWaitCursor inner(WString(u"inner"));
            EXPECT_EQ(Cursor(QL::cursor::kWait), services[1]->GetCursor());
        }
        EXPECT_EQ(Cursor(QL::cursor::kWait), services[1]->GetCursor()) << "the inner one puts back the wait cursor";
    }
    EXPECT_EQ(Cursor(u"UI_CURSOR_HAND"), services[1]->GetCursor()) << "the outer one puts back the cursor before both";
    EXPECT_TRUE(services[0]->GetCursorLog().empty()) << "the inactive window is left alone";
}

TEST_F(ServicesTest, WithoutAnActiveWindowTheFirstShowsTheWaitCursorAndWithoutWindowsNothingHappens)
{
    {
        QL::LWaitCursor nothing(WString(u"none"));  // no window at all
    }
    AddWindows(2);
    {
        QL::LWaitCursor wait(WString(u"first"));
        EXPECT_EQ(Cursor(QL::cursor::kWait), services[0]->GetCursor());
        EXPECT_EQ(nullptr, services[1]->GetCursor());
    }
}

// A handler that starts a wait cursor runs inside the idle drain; the wait
// cursor's own drain is nested in it. Every notification is still delivered
// once, in the order posted.
class WaitingListener : public QL::LNotificationClient
{
public:
    std::vector<std::string> seen;
    void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>& n) override
    {
        const std::string id = QL::ToUTF8String(QL::LNotification::GetIdText(n->GetId()));
        seen.push_back(id);
        if (id == "NID_TEST_SLOW")
            QL::LWaitCursor wait(WString(u"slow"));
    }
};

TEST_F(ServicesTest, AWaitCursorInsideADrainDeliversEveryNotificationOnce)
{
    AddWindows(1);
    const RCPtr<QL::LNotificationCenter> center = QL::LNotificationCenterManager::GetApplicationCenter();
    const RCPtr<WaitingListener> listener(new WaitingListener);
    for (const char16_t* id : {u"NID_TEST_SLOW", u"NID_TEST_A", u"NID_TEST_B"})
        listener->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(center), id);
    for (const char16_t* id : {u"NID_TEST_SLOW", u"NID_TEST_A", u"NID_TEST_B"})
        center->PostNotification(QL::LNotification::Create(id));
    app->ProcessIdle(false);
    app->ProcessIdle(false);
    EXPECT_EQ((std::vector<std::string>{"NID_TEST_SLOW", "NID_TEST_A", "NID_TEST_B"}), listener->seen);
    listener->UnregisterFromAllDistributors();
}

TEST(FileDialogFilter, BarsSeparateDescriptionsFromTheirPatterns)
{
    struct Case
    {
        const char16_t* filter;
        std::vector<fc::Filter> expected;
    };
    const Case cases[] = {
        {u"Firmware (*.syx)|*.syx|All files|*.*|", {{"Firmware (*.syx)", {"*.syx"}}, {"All files", {"*.*"}}}},
        // No final bar: the list still has both pairs.
        {u"Firmware|*.syx|All files|*.*", {{"Firmware", {"*.syx"}}, {"All files", {"*.*"}}}},
        {u"Images|*.png; *.jpg|", {{"Images", {"*.png", "*.jpg"}}}},
        // A stray quote after the last pattern is no part of it.
        {u"Firmware|*.bin\"", {{"Firmware", {"*.bin"}}}},
        // A description without patterns ends the list.
        {u"Firmware|*.bin|Orphan", {{"Firmware", {"*.bin"}}}},
        {u"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, QL::LFileDialog::ParseFilter(WString(c.filter))) << QL::ToUTF8String(WString(c.filter));
}

TEST_F(ServicesTest, AChosenFilesFolderOpensTheNextDialogAndACancelKeepsIt)
{
    AddWindows(1);
    services[0]->SetActive(true);
    fc::RecordingFileChooser chooser;
    fc::ScopedFileChooser scope(chooser);
    const RCPtr<QL::LFileDialog> dialog(new QL::LFileDialog(WString(u"/home/user/start")));
    EXPECT_EQ(0x00880000u, dialog->GetFlags());

    chooser.QueueAnswer(fc::Answer{fc::Outcome::Chosen, {"/data/firmware/new.syx"}});
    ASSERT_EQ(S_OK, dialog->ShowOpenDialog(WString(u"Firmware|*.syx"), WString(u"syx"), WString(u"Pick"), false));
    EXPECT_EQ("/data/firmware/new.syx", QL::ToUTF8String(dialog->GetFileName()));
    EXPECT_EQ(0x00881005u, dialog->GetFlags());

    EXPECT_EQ(E_FAIL, dialog->ShowOpenDialog(WString(u"Firmware|*.syx"), WString(u"syx"), WString(u"Again"), true));
    EXPECT_TRUE(dialog->GetFileName().IsEmpty());
    EXPECT_EQ(0x00881205u, dialog->GetFlags());
    chooser.QueueAnswer(fc::Answer{fc::Outcome::Chosen, {"/other/x.syx"}});
    EXPECT_EQ(S_OK, dialog->ShowOpenDialog(WString(u"Firmware|*.syx"), WString(u"syx"), WString(u"Third"), false));
    EXPECT_EQ(0x00881205u, dialog->GetFlags()) << "flags are only ever added";

    const std::vector<fc::Request> requests = chooser.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ("/home/user/start", requests[0].folder);
    EXPECT_EQ("Pick", requests[0].title);
    EXPECT_EQ(services[0].get(), requests[0].owner);
    EXPECT_FALSE(requests[0].allowMultiple);
    EXPECT_EQ("/data/firmware", requests[1].folder) << "the chosen file's folder";
    EXPECT_EQ("/data/firmware", requests[2].folder) << "a cancel keeps the folder";
    EXPECT_TRUE(requests[2].allowMultiple);
}

TEST_F(ServicesTest, WithoutAChooserOnTheDesktopABoxSaysSo)
{
    fc::RecordingFileChooser chooser;
    fc::ScopedFileChooser scope(chooser);
    platform::dialogs::ScopedRecordingDialogs boxes;
    chooser.QueueAnswer(fc::Answer{fc::Outcome::Unavailable, {}});
    const RCPtr<QL::LFileDialog> dialog(new QL::LFileDialog(WString(u"/tmp")));
    EXPECT_EQ(E_FAIL, dialog->ShowOpenDialog(WString(u"All|*.*"), WString(), WString(u"Pick"), false));
    const auto shown = boxes.recorder.Boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(QL::LFileDialog::kNoChooserText, shown[0].text);
    EXPECT_EQ(0x10u, shown[0].flags);
    EXPECT_EQ("/tmp", QL::ToUTF8String(dialog->GetCurrentFolder()));
}

// A chosen name is taken whole or refused with a box that says why; a refused
// one changes neither the file name nor the folder.
TEST_F(ServicesTest, AChosenNameIsTakenWholeOrRefusedWithABox)
{
    fc::RecordingFileChooser chooser;
    fc::ScopedFileChooser scope(chooser);
    platform::dialogs::ScopedRecordingDialogs boxes;
    struct Case
    {
        fc::Answer answer;
        const char* box;  // null: taken
    };
    const Case cases[] = {
        {{fc::Outcome::Chosen, {"/data/caf\xC3\xA9.syx"}}, nullptr},
        // Latin-1: the name must not end at the bad byte ("/data/caf").
        {{fc::Outcome::Chosen, {"/data/caf\xE9.syx"}}, QL::LFileDialog::kNotUtf8Text},
        {{fc::Outcome::Chosen, {"/data/\xED\xA0\x80.syx"}}, QL::LFileDialog::kNotUtf8Text},
        {{fc::Outcome::Chosen, {std::string("/data/a\0b.syx", 14)}}, QL::LFileDialog::kNotUtf8Text},
        {{fc::Outcome::Chosen, {"/data/fw\x1B[31m.syx"}}, QL::LFileDialog::kControlCharacterText},
        {{fc::Outcome::Chosen, {"/data/fw\n2.syx"}}, QL::LFileDialog::kControlCharacterText},
        {{fc::Outcome::Chosen, {"/data/fw\x7F.syx"}}, QL::LFileDialog::kControlCharacterText},
        {{fc::Outcome::Chosen, {"/data/fw\xC2\x9B" "31m.syx"}}, QL::LFileDialog::kControlCharacterText},
        {{fc::Outcome::Chosen, {"/data/fw\xC2\xA0.syx"}}, nullptr},  // a no-break space is no control
        {{fc::Outcome::Chosen, {"data/fw.syx"}}, QL::LFileDialog::kChooserFailedText},
        {{fc::Outcome::Chosen, {"Gtk-Message: fw.syx"}}, QL::LFileDialog::kChooserFailedText},
        {{fc::Outcome::Failed, {}}, QL::LFileDialog::kChooserFailedText},
    };
    for (const Case& c : cases) {
        const std::string name = c.answer.paths.empty() ? "(failed)" : c.answer.paths.front();
        const RCPtr<QL::LFileDialog> dialog(new QL::LFileDialog(WString(u"/start")));
        chooser.QueueAnswer(c.answer);
        const size_t before = boxes.recorder.Boxes().size();
        const QLRESULT result = dialog->ShowOpenDialog(WString(u"All|*.*"), WString(), WString(u"Pick"), false);
        const auto shown = boxes.recorder.Boxes();
        if (c.box == nullptr) {
            EXPECT_EQ(S_OK, result) << name;
            EXPECT_EQ(name, QL::ToUTF8String(dialog->GetFileName()));
            EXPECT_EQ("/data", QL::ToUTF8String(dialog->GetCurrentFolder()));
            EXPECT_EQ(before, shown.size()) << name;
            continue;
        }
        EXPECT_EQ(E_FAIL, result) << name;
        EXPECT_TRUE(dialog->GetFileName().IsEmpty()) << name;
        EXPECT_EQ("/start", QL::ToUTF8String(dialog->GetCurrentFolder())) << name;
        ASSERT_EQ(before + 1, shown.size()) << name;
        EXPECT_EQ(c.box, shown.back().text) << name;
        EXPECT_EQ(0x10u, shown.back().flags);
    }
}

// A window of the window system that counts what reaches it.
class CountingHandler : public platform::window::IMessageHandler
{
public:
    platform::window::ITopWindow* window = nullptr;
    std::atomic<int> paints{0};
    int keys = 0;
    std::vector<uintptr_t> posted;
    intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t) override
    {
        namespace m = platform::window::msg;
        if (message == m::WM_PAINT) {
            ++paints;
            window->Validate();
        } else if (message == m::WM_KEYDOWN || message == m::WM_CHAR) {
            ++keys;
        } else if (message == kPosted) {
            posted.push_back(wParam);
        }
        return 0;
    }
    static constexpr uint32_t kPosted = 0x8001;
};

// Answers once the window has painted while it waited, or gives up.
class PatientChooser final : public fc::IFileChooser
{
public:
    explicit PatientChooser(CountingHandler& handler) : m_handler(handler) {}
    fc::Answer ChooseFileToOpen(const fc::Request& request) override
    {
        for (int turn = 0; turn < 10000 && m_handler.paints == 0 && request.whileWaiting; ++turn)
            request.whileWaiting();
        postedWhileOpen = m_handler.posted.size();
        return fc::Answer{fc::Outcome::Chosen, {"/data/new.syx"}};
    }
    size_t postedWhileOpen = 0;

private:
    CountingHandler& m_handler;
};

// While the chooser is open the owner's windows keep painting; input to them
// is dropped and other messages wait, in order, until it has closed.
TEST_F(ServicesTest, WhileTheChooserIsOpenTheWindowsKeepPaintingAndTakeNoInput)
{
    namespace pw = platform::window;
    AddWindows(1);
    services[0]->SetActive(true);
    CountingHandler handler;
    std::string error;
    const std::unique_ptr<pw::ITopWindow> window = system.CreateTopWindow(pw::WindowOptions{}, &error);
    ASSERT_TRUE(window) << error;
    handler.window = window.get();
    window->SetHandler(&handler);
    window->Show(pw::msg::SW_SHOW);
    system.Focus(window.get(), true);
    pw::Message message;
    while (system.GetMessage(message, 0))
        system.DispatchMessage(message);
    handler.paints = 0;

    window->InvalidateAll();
    system.PostMessage(window.get(), CountingHandler::kPosted, 1, 0);
    system.KeyDown(window.get(), 'A');
    system.PostMessage(window.get(), CountingHandler::kPosted, 2, 0);
    PatientChooser chooser(handler);
    fc::ScopedFileChooser scope(chooser);
    const RCPtr<QL::LFileDialog> dialog(new QL::LFileDialog(WString(u"/start")));
    ASSERT_EQ(S_OK, dialog->ShowOpenDialog(WString(u"All|*.*"), WString(), WString(u"Pick"), false));
    EXPECT_GT(handler.paints, 0) << "the window did not paint while the chooser was open";
    EXPECT_EQ(0u, chooser.postedWhileOpen);

    while (system.GetMessage(message, 0))
        system.DispatchMessage(message);
    EXPECT_EQ((std::vector<uintptr_t>{1, 2}), handler.posted) << "held messages come afterwards, in order";
    EXPECT_EQ(0, handler.keys) << "input meant for the window while the chooser was open is dropped";
    window->SetHandler(nullptr);
}

// The desktop's chooser as a program on the PATH: a stand-in zenity that
// writes down its arguments and answers as the test says.
class StandInZenity : public ::testing::Test
{
protected:
    StandInZenity()
    {
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        // Only the stand-ins: a real zenity or kdialog on the machine must
        // never be found (it would open a dialog and wait for a user).
        ::setenv("PATH", bin.Path().c_str(), 1);
    }
    ~StandInZenity() override { ::setenv("PATH", m_savedPath.c_str(), 1); }

    // A zenity that logs one argument a line, runs `first` (shell commands)
    // and ends with `status` after printing `output`.
    void Install(const std::string& name, const std::string& output, int status, const std::string& first = "")
    {
        bin.WriteFile(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + (work / "args") +
                                "'; done\n" + first + "\nprintf '%s' '" + output + "'\nexit " +
                                std::to_string(status) + "\n");
        ::chmod((bin / name).c_str(), 0755);
    }
    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> lines;
        const std::string text = work.ReadFile("args");
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    qltest::TempFolder bin;
    qltest::TempFolder work;

private:
    std::string m_savedPath;
};

TEST_F(StandInZenity, TheDesktopChooserIsStartedWithTheRequestAsArgumentsAndItsAnswerRead)
{
    Install("zenity", "/media/usb/fw 2.syx\n", 0);
    fc::Request request;
    request.title = "Select; rm -rf ~ $(x)";  // text, never a command
    request.folder = "/media/usb";
    request.filters = {{"Firmware", {"*.syx", "*.bin"}}};
    const fc::Answer answer = fc::SystemFileChooser().ChooseFileToOpen(request);
    ASSERT_EQ(fc::Outcome::Chosen, answer.outcome);
    EXPECT_EQ((std::vector<std::string>{"/media/usb/fw 2.syx"}), answer.paths);
    EXPECT_EQ((std::vector<std::string>{"--file-selection", "--title=Select; rm -rf ~ $(x)", "--separator=",
                                        "", "--filename=/media/usb/", "--file-filter=Firmware | *.syx *.bin"}),
              Arguments());
}

// A name may hold a line feed: one chosen file is the whole answer but its
// final line end, never the part before the feed (another file's name).
TEST_F(StandInZenity, OneChosenFileIsTheWholeAnswerEvenWithALineFeedInItsName)
{
    for (const char* chooser : {"zenity", "kdialog"}) {
        Install(chooser, "/media/usb/fw\n2.syx\n", 0);
        const fc::Answer answer = fc::SystemFileChooser().ChooseFileToOpen(fc::Request{});
        ASSERT_EQ(fc::Outcome::Chosen, answer.outcome) << chooser;
        EXPECT_EQ((std::vector<std::string>{"/media/usb/fw\n2.syx"}), answer.paths) << chooser;
        ::unlink((bin / "zenity").c_str());
    }
}

TEST_F(StandInZenity, ACancelAndAFailureOfTheChooserChooseNothing)
{
    Install("zenity", "", 1);
    EXPECT_EQ(fc::Outcome::Cancelled, fc::SystemFileChooser().ChooseFileToOpen(fc::Request{}).outcome);
    Install("zenity", "", 5);
    EXPECT_EQ(fc::Outcome::Failed, fc::SystemFileChooser().ChooseFileToOpen(fc::Request{}).outcome);
}

TEST_F(StandInZenity, WithoutZenityKdialogIsAskedInItsOwnForm)
{
    // Only the stand-ins' folder: the system's own zenity (the project's
    // install step puts one there) must not be found first.
    ::setenv("PATH", bin.Path().c_str(), 1);
    Install("kdialog", "/srv/a.bin\n", 0);
    fc::Request request;
    request.title = "Pick";
    request.folder = "/srv";
    request.filters = {{"Images", {"*.bin"}}, {"All", {"*"}}};
    const fc::Answer answer = fc::SystemFileChooser().ChooseFileToOpen(request);
    ASSERT_EQ(fc::Outcome::Chosen, answer.outcome);
    EXPECT_EQ((std::vector<std::string>{"/srv/a.bin"}), answer.paths);
    EXPECT_EQ((std::vector<std::string>{"--title", "Pick", "--getopenfilename", "/srv/", "*.bin|Images", "*|All"}),
              Arguments());
}

TEST_F(StandInZenity, TheFileDialogGoesThroughTheDesktopChooser)
{
    Install("zenity", "/var/tmp/image.bin\n", 0);
    const RCPtr<QL::LFileDialog> dialog(new QL::LFileDialog(WString(u"/var")));
    ASSERT_EQ(S_OK, dialog->ShowOpenDialog(WString(u"Image|*.bin|"), WString(u"bin"), WString(u"Image"), false));
    EXPECT_EQ("/var/tmp/image.bin", QL::ToUTF8String(dialog->GetFileName()));
    EXPECT_EQ("/var/tmp", QL::ToUTF8String(dialog->GetCurrentFolder()));
}

// An answer longer than the chooser's output is read to (many chosen files)
// is refused, never handed on with its last path cut short into another.
TEST_F(StandInZenity, AnAnswerTooLongToReadWholeIsAFailure)
{
    // 1.5 MB of chosen files, then one path of 2 MB (shell built-ins only:
    // the PATH holds the stand-ins alone).
    const char* answers[] = {"s='/media/usb/firmware.syx\\n'; i=0; while [ $i -lt 16 ]; do s=$s$s; i=$((i+1)); done; printf \"$s\"",
                             "s=a; i=0; while [ $i -lt 21 ]; do s=$s$s; i=$((i+1)); done; printf '/media/%s\\n' \"$s\""};
    for (const char* answer : answers) {
        Install("zenity", "", 0, answer);
        for (const bool multiple : {true, false}) {
            fc::Request request;
            request.allowMultiple = multiple;
            EXPECT_EQ(fc::Outcome::Failed, fc::SystemFileChooser().ChooseFileToOpen(request).outcome)
                << answer << (multiple ? ", several files" : "");
        }
    }
}

// The chooser's bytes are handed on whole; only an absolute path is a choice.
TEST_F(StandInZenity, TheAnswerIsHandedOnWholeAndOnlyAnAbsolutePathIsAChoice)
{
    struct Case
    {
        const char* output;
        fc::Outcome outcome;
    };
    const Case cases[] = {
        {"/media/caf\351.syx\n", fc::Outcome::Chosen},
        {"/media/fw\033[0m.syx\n", fc::Outcome::Chosen},
        {"fw.syx\n", fc::Outcome::Failed},
        {"(zenity:42): Gtk-WARNING\n", fc::Outcome::Failed},
    };
    for (const Case& c : cases) {
        Install("zenity", c.output, 0);
        const fc::Answer answer = fc::SystemFileChooser().ChooseFileToOpen(fc::Request{});
        EXPECT_EQ(c.outcome, answer.outcome) << c.output;
        if (c.outcome == fc::Outcome::Chosen) {
            EXPECT_EQ((std::vector<std::string>{std::string(c.output, std::strlen(c.output) - 1)}), answer.paths);
        }
    }
}

// The file the chooser names is refused, not a shorter name that also exists.
TEST_F(StandInZenity, AChosenNameThatIsNotUtf8IsRefusedNotShortened)
{
    platform::dialogs::ScopedRecordingDialogs boxes;
    work.WriteFile("caf", "another file");
    Install("zenity", work / "caf\351.syx\n", 0);
    const RCPtr<QL::LFileDialog> dialog(new QL::LFileDialog(WString(u"/var")));
    EXPECT_EQ(E_FAIL, dialog->ShowOpenDialog(WString(u"Image|*.syx|"), WString(u"syx"), WString(u"Image"), false));
    EXPECT_TRUE(dialog->GetFileName().IsEmpty()) << QL::ToUTF8String(dialog->GetFileName());
    EXPECT_EQ("/var", QL::ToUTF8String(dialog->GetCurrentFolder()));
    const auto shown = boxes.recorder.Boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(QL::LFileDialog::kNotUtf8Text, shown[0].text);
}

// The requester is called while the chooser is open: this chooser answers
// only once it has been (it gives up after 30 s; the PATH holds only the
// stand-ins, so its sleep is named by its path).
TEST_F(StandInZenity, TheRequesterIsCalledWhileTheChooserIsOpen)
{
    const std::string go = work / "go";
    Install("zenity", "/srv/a.bin\n", 0,
            "i=0; while [ ! -e '" + go + "' ]; do i=$((i+1)); [ $i -gt 3000 ] && exit 5; /bin/sleep 0.01; done");
    fc::Request request;
    int calls = 0;
    request.whileWaiting = [&] {
        if (++calls == 1)
            work.WriteFile("go", "");
    };
    const fc::Answer answer = fc::SystemFileChooser().ChooseFileToOpen(request);
    EXPECT_EQ(fc::Outcome::Chosen, answer.outcome);
    EXPECT_GT(calls, 0);
}

TEST_F(StandInZenity, NoChooserOnThePathIsUnavailable)
{
    ::setenv("PATH", bin.Path().c_str(), 1);
    EXPECT_EQ(fc::Outcome::Unavailable, fc::SystemFileChooser().ChooseFileToOpen(fc::Request{}).outcome);
}

} // namespace
