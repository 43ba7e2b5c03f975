// The operating-system window on the headless window system: wheel notches,
// the close button, the hand-over message, the idle message and deferred
// deletion.
#include "ControlHarness.h"

#include <stdexcept>
#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/OSWindow.h>
#include <ql/WindowPlacement.h>

#include <platform/window/sim/HeadlessWindowSystem.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace m = platform::window::msg;
using QL::RCPtr;

// Plays the application for the windows under test: it records the calls it gets, and its public
// fields set the answers it gives. It holds counted references to the roots, so a registered root
// stays alive until RemoveRootWindow or the end of the test drops it.
class FakeApplication final : public QL::IOSWindowApplication
{
public:
    int32_t AddRootWindow(const RCPtr<QL::LRootWindow>& window) override
    {
        roots.push_back(window);
        // The index of the root just added: the first gets 0, the second 1.
        return static_cast<int32_t>(roots.size()) - 1;
    }
    int32_t RemoveRootWindow(const RCPtr<QL::LRootWindow>& window) override
    {
        // Matches by object identity. A window that is not registered erases nothing, yet the
        // counter below still goes up, so it counts calls rather than erased entries.
        std::erase_if(roots, [&](const RCPtr<QL::LRootWindow>& r) { return r.Get() == window.Get(); });
        ++removed;
        return 0;
    }
    bool IsFirstRootWindow(const QL::LRootWindow* window) const override
    {
        // Whichever root stands at the front counts as the main window, so a test can demote its
        // window by inserting another root before it.
        return !roots.empty() && roots[0].Get() == window;
    }
    bool ProcessIdle(bool idle) override
    {
        idleFlags.push_back(idle);
        if (drainRoots) {
            // The loop runs over a copy: a handler that adds or removes a root cannot upset the
            // iteration, and the copied references keep each root alive until the pass ends.
            const std::vector<RCPtr<QL::LRootWindow>> windows = roots;
            // Newest root first. The test comes before the decrement, so with two roots the body
            // sees 1 and then 0, and with none it does not run, although the index is unsigned.
            for (size_t i = windows.size(); i-- > 0;)
                windows[i]->ProcessNotifications(idle);
        }
        return moreIdle;
    }
    // Off by default, so that tests decide themselves when notifications are drained. The modal
    // test turns it on, because its loop must carry out the close request from within.
    bool drainRoots = false;
    QLRESULT ProcessCommandLine(const QL::WString& text) override
    {
        // Kept as UTF-8, so a test can compare the text byte for byte.
        commandLines.push_back(QL::ToUTF8String(text));
        return S_OK;
    }
    void* LoadCursorByName(const char16_t*) override { return nullptr; }
    bool SaveWindowPlacement(const std::vector<uint8_t>& record) override
    {
        placements.push_back(record);
        return true;
    }
    intptr_t OnPowerBroadcast(uintptr_t event, intptr_t data) override
    {
        powerEvents.push_back({event, data});
        return powerAnswer;
    }
    std::vector<std::pair<uintptr_t, intptr_t>> powerEvents;
    intptr_t powerAnswer = 1;

    std::vector<RCPtr<QL::LRootWindow>> roots;
    std::vector<bool> idleFlags;
    std::vector<std::string> commandLines;
    std::vector<std::vector<uint8_t>> placements;
    // True by default, so a zero answer to the idle message comes from the window's own pass limit
    // and not from the application.
    bool moreIdle = true;
    int removed = 0;
};

// Creates one window, which becomes the main one because it registers first. The window pointer
// does not own: DeleteClosedWindows deletes the object, so a test that gets its window deleted
// must set the pointer to null, or the destructor would use a dead object.
class OSWindowTest : public ::testing::Test
{
protected:
    OSWindowTest()
    {
        platform::window::WindowOptions options;
        // This size comes back later as the whole client area, {0, 0, 120, 80}, in the paint
        // tests.
        options.width = 120;
        options.height = 80;
        options.x = 10;
        options.y = 20;
        window = QL::OSWindow::Create(application, options);
        window->AttachRenderer(qlharness::RecordingRenderer::Create());
    }
    ~OSWindowTest() override
    {
        // Skipped when the test has already closed the window or set the pointer to null.
        if (window != nullptr && !window->IsDestroyed())
            window->Close(0);
        // Has to happen while the application member still exists, since deleting a window calls
        // its RemoveRootWindow. It also picks up windows that a test closed but did not delete.
        QL::OSWindow::DeleteClosedWindows();
        for (auto& root : application.roots)
            qlharness::ReleaseWindow(root);
        // The centre outlives a single test unless it is released. A request left in its queue,
        // like the one the close-button test counts, must not be there when the next test starts.
        QL::LNotificationCenterManager::ReleaseInstance();
    }
    // Calls the window procedure directly and not through the queue: the handler has finished on
    // return, and the result is the message's own answer.
    intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        return window->WindowProc(message, wParam, lParam);
    }

    // Declaration order matters here: the window system comes first, so it is destroyed last,
    // after the scope that refers to it and after the application with its roots.
    platform::window::HeadlessWindowSystem system;
    platform::window::ScopedWindowSystem scope{system};
    qlharness::TestApplication app;
    FakeApplication application;
    QL::OSWindow* window = nullptr;
};

TEST_F(OSWindowTest, WheelNotchesAccumulateAndOneMessageMakesAtMostOneEvent)
{
    struct Case
    {
        std::vector<int32_t> deltas;
        int32_t remainder;
    };
    // A notch is 120 units and what is left over keeps its sign: 130 leaves 10, -250 is two
    // notches back and leaves -10, 60 and 60 make one full notch, and 100 followed by -30 leaves
    // 70.
    const Case cases[] = {
        {{240}, 0}, {{60, 60}, 0}, {{-119}, -119}, {{130}, 10}, {{-250}, -10}, {{100, -30}, 70},
    };
    for (const Case& c : cases) {
        // The delta travels in the high word of wParam. Going through 16 bits keeps a negative
        // value in that word: -119 becomes 0xFF89, with no sign bits spilling above it.
        for (int32_t delta : c.deltas)
            Send(m::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16, 0);
        EXPECT_EQ(window->GetWheelRemainder(0), c.remainder) << c.deltas[0];
        // Back to zero for the next case.
        const int32_t back = -window->GetWheelRemainder(0);
        if (back != 0)
            Send(m::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(back)) << 16, 0);
        ASSERT_EQ(window->GetWheelRemainder(0), 0);
    }
}

TEST_F(OSWindowTest, TheMainWindowsCloseButtonAsksToExitAndDoesNotClose)
{
    std::vector<std::string> heard;
    const RCPtr<QL::LNotificationCenter> center = QL::LNotificationCenterManager::GetApplicationCenter();
    ASSERT_TRUE(center);
    Send(m::WM_SYSCOMMAND, m::SC_CLOSE, 0);
    EXPECT_FALSE(window->IsDestroyed());
    // Nothing has drained the queue, so the exit request is still waiting there, exactly once.
    EXPECT_EQ(center->GetQueuedCount(), 1);
}

TEST_F(OSWindowTest, HandOverTextIsTakenOnlyWithItsIdWhileEnabledAndWithinItsLength)
{
    // The two Z bytes lie beyond every length used below, so reading too far would show up in the
    // text.
    const char text[] = {'-', 'x', '\xC3', '\xA9', 'Z', 'Z'};  // no final zero
    struct Case
    {
        uintptr_t id;
        bool enabled;
        uint32_t length;
        std::vector<std::string> expected;
    };
    // Only the id 1125 is accepted. Length 4 takes '-', 'x' and both bytes of the accented letter.
    // Length 3 stops after its first byte, and that lone byte turns into U+FFFD, which is EF BF BD
    // in UTF-8.
    const Case cases[] = {
        {1126, true, 4, {}},
        {1125, false, 4, {}},
        {1125, true, 4, {"-x\xC3\xA9"}},
        {1125, true, 3, {"-x\xEF\xBF\xBD"}},  // a cut sequence is replaced, not overrun
    };
    for (const Case& c : cases) {
        application.commandLines.clear();
        window->GetTopWindow()->Enable(c.enabled);
        platform::window::CopyData data{c.id, c.length, text};
        // The message carries a pointer to a local structure, which is sound because Send returns
        // only after the handler has run.
        Send(m::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&data));
        EXPECT_EQ(application.commandLines, c.expected) << c.id << " " << c.length;
    }
}

TEST_F(OSWindowTest, KickIdleWantsMoreOnlyForTheFirstTwoPasses)
{
    // The last argument is the number of the idle pass, counted from zero: passes 0 and 1 ask for
    // another, pass 2 does not.
    EXPECT_EQ(Send(m::WM_KICKIDLE, 0, 0), 1);
    EXPECT_EQ(Send(m::WM_KICKIDLE, 0, 1), 1);
    EXPECT_EQ(Send(m::WM_KICKIDLE, 0, 2), 0);
    application.moreIdle = false;
    // Even the first pass ends the idling when the application has nothing more to do.
    EXPECT_EQ(Send(m::WM_KICKIDLE, 0, 0), 0);
    // The application is called on all four passes, including those answered with 0, and the flag
    // is true only for pass number 0.
    EXPECT_EQ(application.idleFlags, (std::vector<bool>{true, false, false, true}));
}

TEST_F(OSWindowTest, AClosedWindowIsDeletedOnlyAfterItsDispatchOrDrain)
{
    // Closing from the drain: the native window goes, the object waits.
    window->GetRootWindow()->RequestClose(0);
    // RequestClose only queues the wish; this drain carries it out.
    window->GetRootWindow()->ProcessNotifications(true);
    EXPECT_TRUE(window->IsDestroyed());
    // The object is still registered, because deleting it inside the drain would pull it away from
    // under its own running code.
    EXPECT_EQ(application.removed, 0);
    QL::OSWindow::DeleteClosedWindows();
    EXPECT_EQ(application.removed, 1);
    // The object is gone, so the fixture's destructor must not look at it.
    window = nullptr;
}

TEST_F(OSWindowTest, WmCloseDeletesWhenItsHandlerHasReturned)
{
    Send(m::WM_CLOSE, 0, 0);  // ASan reports any use after the delete
    // No call to DeleteClosedWindows is needed here: the window procedure has removed the window
    // by the time it returns.
    EXPECT_EQ(application.removed, 1);
    window = nullptr;
}

// --- Through the window system ------------------------------------------------

std::vector<std::string> g_keys;

// A focusable control that logs the keys it gets: virtual key or character,
// modifier bits of the code, side modifiers and was-down.
class KeyProbe : public QL::LControl
{
public:
    explicit KeyProbe(const char16_t* name) : QL::LControl(nullptr, QL::WString(name)) {}
    QLRESULT OnKey(const RCPtr<QL::LKeyParam>& p) override
    {
        const QL::KeyCode code = p->GetKeyCode();
        // With no virtual-key bits set, the code stands for a character.
        const bool isChar = (p->Code & QL::KeyCode::kVirtualKeyMask) == 0;
        std::string text = isChar ? "char " + std::to_string(code.GetCharacter()) : "vk " + std::to_string(code.GetVirtualKey());
        if (p->Code & QL::KeyCode::kKeyDown)
            text += " down";
        // The names are added in this fixed order, so an expected string with several modifiers
        // has to follow it.
        for (auto [bit, name] : {std::pair{QL::KeyCode::kCtrl, " ctrl"}, {QL::KeyCode::kShift, " shift"},
                                 {QL::KeyCode::kAlt, " alt"}, {QL::KeyCode::kCmd, " cmd"}})
            if (p->Code & bit)
                text += name;
        text += " side" + std::to_string(p->SideModifiers) + " was" + std::to_string(p->WasDown);
        g_keys.push_back(text);
        return S_OK;
    }
};

// Adds a shown, focused window with a KeyProbe as root control. Input goes through the headless
// system's queue, so it has no effect until Pump dispatches it.
class OSWindowInputTest : public OSWindowTest
{
protected:
    OSWindowInputTest()
    {
        // The log is global and would otherwise carry over from the test before.
        g_keys.clear();
        top = window->GetTopWindow();
        top->Show(m::SW_SHOW);
        system.Focus(top, true);
        probe = RCPtr<KeyProbe>(new KeyProbe(u"probe"));
        probe->Initialize();
        probe->AddLook(qlharness::SolidLook::Create(0xFF000000));
        probe->SelectLook(0);
        window->GetRootWindow()->SetRootControl(probe);
        window->GetRootWindow()->SetFocusControl(probe);
        // Uses up the messages caused by showing, focusing and laying out, so each test starts
        // from a settled window.
        Pump();
    }
    ~OSWindowInputTest() override
    {
        // Runs before the base destructor, which closes the window, so the root is released while
        // its window still exists.
        if (window && !window->IsDestroyed())
            qlharness::ReleaseWindow(window->GetRootWindow());
    }
    // Dispatches everything the window system has now.
    void Pump()
    {
        // An exception from a handler passes out through this loop and leaves the later messages
        // queued; the throwing-paint test relies on it coming out.
        platform::window::Message message;
        while (system.GetMessage(message, 0))
            system.DispatchMessage(message);
    }

    platform::window::ITopWindow* top = nullptr;
    RCPtr<KeyProbe> probe;
};

TEST_F(OSWindowInputTest, KeysReachTheFocusControlWithTheirFlags)
{
    namespace vk = platform::window::vk;
    struct Step
    {
        std::vector<uint32_t> hold;  // pressed first (logged keys dropped)
        bool down;
        uint32_t key;
        bool repeat;
        std::string expected;
    };
    // The code itself says only which kind of modifier is held, while the side bits tell left from
    // right: left shift 1, right control 8, left alt 16, left Windows key 64. A release reports
    // was1, and so does a repeated press.
    const Step steps[] = {
        {{}, true, 'A', false, "vk 65 down side0 was0"},
        {{}, true, 'A', true, "vk 65 down side0 was1"},
        {{}, false, 'A', false, "vk 65 side0 was1"},
        {{vk::LSHIFT}, true, 'A', false, "vk 65 down shift side1 was0"},
        {{vk::RCONTROL}, true, 'A', false, "vk 65 down ctrl side8 was0"},
        {{vk::LMENU}, true, 'A', false, "vk 65 down alt side16 was0"},
        {{vk::LWIN}, true, 'A', false, "vk 65 down cmd side64 was0"},
    };
    for (const Step& step : steps) {
        for (uint32_t key : step.hold)
            system.KeyDown(top, key);
        // The held keys are dispatched before the log is cleared, so that only the key under test
        // remains in it.
        Pump();
        g_keys.clear();
        if (step.down)
            system.KeyDown(top, step.key, step.repeat);
        else
            system.KeyUp(top, step.key);
        Pump();
        std::vector<std::string> keys = g_keys;
        // A press can also produce a character; only the virtual-key entries count here. The rfind
        // call with position 0 is a prefix test.
        std::erase_if(keys, [](const std::string& k) { return k.rfind("char", 0) == 0; });
        ASSERT_EQ(keys.size(), 1u) << step.expected;
        EXPECT_EQ(keys[0], step.expected);
        // Everything is released again, since a key still held would add its modifier to the next
        // step.
        for (uint32_t key : step.hold)
            system.KeyUp(top, key);
        system.KeyUp(top, step.key);
        Pump();
    }
}

TEST_F(OSWindowInputTest, CharactersCarryTheirModifiersAndAreDroppedWithTheWindowsKey)
{
    namespace vk = platform::window::vk;
    system.Type(top, "x");
    Pump();
    EXPECT_EQ(g_keys, (std::vector<std::string>{"char 120 side0 was0"}));
    g_keys.clear();
    system.KeyDown(top, vk::LCONTROL);
    system.KeyDown(top, 'C');
    Pump();
    // Control with C, the third letter, gives control character 3. The last entry is taken because
    // the key presses are logged before it. Characters carry no side bits, even though the left
    // control key is held.
    EXPECT_EQ(g_keys.back(), "char 3 ctrl side0 was0");
    system.KeyUp(top, 'C');
    system.KeyUp(top, vk::LCONTROL);
    system.KeyDown(top, vk::LWIN);
    Pump();
    // Drops the entry of the Windows key itself, so that anything found afterwards must come from
    // the typed character.
    g_keys.clear();
    system.Type(top, "x");
    Pump();
    EXPECT_TRUE(g_keys.empty());
}

TEST_F(OSWindowInputTest, AReleaseOverAnotherWindowEndsTheCaptureOneInsideKeepsIt)
{
    struct Case
    {
        bool releasedInside;
        bool keepsCapture;
    };
    // The inside case comes first and leaves the capture in place; the outside case then has to
    // end it.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        system.MovePointer(top, 10, 10);
        Pump();
        // Moving over the window is enough to start tracking, before any button is pressed.
        ASSERT_TRUE(window->IsTracking());
        system.Press(top, 1, 10, 10);
        Pump();
        EXPECT_EQ(system.GetGrabs().back(), true) << "the pointer is grabbed while the button is held";
        system.PointerInside(top, c.releasedInside);
        // With a client width of 120, x = 300 lies well outside on the right.
        system.Release(top, 1, c.releasedInside ? 10 : 300, 10);
        Pump();
        EXPECT_EQ(top->HasCapture(), c.keepsCapture) << c.releasedInside;
        EXPECT_EQ(window->IsTracking(), c.keepsCapture) << c.releasedInside;
        // The grab ends with the button in both cases, even where the window keeps its capture.
        EXPECT_EQ(system.GetGrabs().back(), false) << "no grab without a held button";
        // Brings the pointer back, so the next case starts inside the window again.
        system.PointerInside(top, true);
    }
}

std::vector<QL::RectL> g_painted;

QLRESULT RecordRegion(QL::LControl&, QL::LRenderer&, const QL::RectRegion& region, std::vector<RCPtr<QL::LControl>>&,
                      int32_t pass)
{
    QL::RectL bounds;
    // Only the first pass is noted, so a paint that takes several passes counts once; an empty
    // region has no bounds and is not noted.
    if (pass == 0 && region.GetBounds(bounds))
        g_painted.push_back(bounds);
    return S_OK;
}

TEST_F(OSWindowInputTest, PaintsTheDirtyRegionOrTheWholeClientArea)
{
    // The draw function is set for the class, not for one window, so the old one must be put back
    // for later tests.
    const auto previous = QL::LRootWindow::SetDrawFunction(&RecordRegion);
    Pump();
    g_painted.clear();
    window->GetRootWindow()->InvalidateRect(10, 12, 5, 6);
    // Pumped separately from the next invalidation, so the small rectangle is not merged into the
    // full one.
    Pump();
    top->InvalidateAll();  // the display lost what the window showed
    Pump();
    QL::LRootWindow::SetDrawFunction(previous);
    ASSERT_EQ(g_painted.size(), 2u);
    EXPECT_EQ((std::vector<int32_t>{g_painted[0].x, g_painted[0].y, g_painted[0].width, g_painted[0].height}),
              (std::vector<int32_t>{10, 12, 5, 6}));
    EXPECT_EQ((std::vector<int32_t>{g_painted[1].x, g_painted[1].y, g_painted[1].width, g_painted[1].height}),
              (std::vector<int32_t>{0, 0, 120, 80}));
}

// A control's drawing that fails half-way, with a state of its own still saved.
QLRESULT ThrowMidDraw(QL::LControl&, QL::LRenderer& renderer, const QL::RectRegion&, std::vector<RCPtr<QL::LControl>>&,
                      int32_t)
{
    // Left without a matching pop, so the paint code has to cope with an unbalanced renderer as
    // well as with the exception.
    renderer.PushState();
    throw std::runtime_error("drawing failed");
}

TEST_F(OSWindowInputTest, APaintThatThrowsLeavesTheNextPaintWhole)
{
    Pump();
    auto previous = QL::LRootWindow::SetDrawFunction(&ThrowMidDraw);
    window->GetRootWindow()->InvalidateRect(10, 12, 5, 6);
    // The exception travels from the draw function through message dispatch and out of Pump.
    EXPECT_THROW(Pump(), std::runtime_error);
    // The return value is ignored on purpose: the original function is already in previous, and
    // what is replaced here is only ThrowMidDraw.
    QL::LRootWindow::SetDrawFunction(&RecordRegion);
    g_painted.clear();
    window->GetRootWindow()->InvalidateRect(20, 22, 7, 8);
    EXPECT_NO_THROW(Pump()) << "the failed frame's context was finished";
    QL::LRootWindow::SetDrawFunction(previous);
    ASSERT_EQ(g_painted.size(), 1u) << "painted now, not put off as a nested paint";
    EXPECT_EQ((std::vector<int32_t>{g_painted[0].x, g_painted[0].y, g_painted[0].width, g_painted[0].height}),
              (std::vector<int32_t>{20, 22, 7, 8}));
    // A context left over from the failed frame would still be current here.
    EXPECT_TRUE(window->GetRootWindow()->GetRenderer()->GetCurrentContext() == nullptr);
}

TEST_F(OSWindowInputTest, DisplayAndPowerChangesRepaintEverythingAtTheNextPaintNotAtOnce)
{
    const auto previous = QL::LRootWindow::SetDrawFunction(&RecordRegion);
    Pump();
    struct Case
    {
        const char* what;
        uint32_t message;
        bool mainWindow;
        intptr_t expectAnswer;
        size_t expectAsked;  // power events the application was asked about
    };
    application.powerAnswer = 0x424D5144;  // the application's own answer (a refusal)
    const Case cases[] = {
        {"the display changed", m::WM_DISPLAYCHANGE, true, 1, 0},
        {"power event in the main window: the application answers", m::WM_POWERBROADCAST, true, 0x424D5144, 1},
        {"power event in another window: the default answer", m::WM_POWERBROADCAST, false, 1, 0},
    };
    // A bare root with no window of its own, used only to take the front place in the
    // application's list.
    const RCPtr<QL::LRootWindow> mainRoot = QL::LRootWindow::Create(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With this root in front, the tested window is no longer the main one. It stays there
        // until after the loop, so the case that needs it has to come last.
        if (!c.mainWindow)
            application.roots.insert(application.roots.begin(), mainRoot);
        application.powerEvents.clear();
        g_painted.clear();
        // The values 7 and 9 only have to arrive unchanged at the application.
        EXPECT_EQ(Send(c.message, 7, 9), c.expectAnswer);
        EXPECT_TRUE(g_painted.empty()) << "painted inside the message";
        EXPECT_EQ(application.powerEvents.size(), c.expectAsked);
        if (c.expectAsked > 0) {
            EXPECT_EQ(application.powerEvents[0], (std::pair<uintptr_t, intptr_t>{7, 9}));
        }
        // The repaint happens here, as a single paint of the whole client area.
        Pump();
        ASSERT_EQ(g_painted.size(), 1u);
        EXPECT_EQ(g_painted[0], (QL::RectL{0, 0, 120, 80}));
    }
    // Taken out again, so the fixture does not treat it as one of the windows to release.
    std::erase_if(application.roots, [&](const RCPtr<QL::LRootWindow>& r) { return r.Get() == mainRoot.Get(); });
    QL::LRootWindow::SetDrawFunction(previous);
}

// A drag keeps the top-left corner and moves the far edges to the size the
// root control's layout allows.
TEST_F(OSWindowInputTest, ADragIsFittedToTheRootControlsLayout)
{
    probe->GetLayout()->XMinSize.Abs = 100;
    probe->GetLayout()->YMaxSize.Abs = 60;
    struct Case
    {
        platform::window::Rect proposed;
        platform::window::Rect expected;
    };
    // In the first case width 40 is raised to 100 and height 90 cut to 60, with the corner kept at
    // 10, 20. The second already satisfies both limits and stays as it is, negative position
    // included.
    const Case cases[] = {
        {{10, 20, 40, 90}, {10, 20, 100, 60}},
        {{-5, 7, 150, 50}, {-5, 7, 150, 50}},
    };
    for (const Case& c : cases) {
        platform::window::Rect rect = c.proposed;
        // The handler corrects the rectangle in place through the pointer, hence the local copy;
        // the answer 1 says it was handled.
        EXPECT_EQ(Send(m::WM_SIZING, 0, reinterpret_cast<intptr_t>(&rect)), 1);
        EXPECT_EQ(rect, c.expected);
    }
}

// A size the window system set anyway is put right afterwards; when the
// fitted size cannot be had, the window keeps its size and the root control
// is still laid out (to its own limits, which the window cannot follow).
TEST_F(OSWindowInputTest, ASizeOutsideTheLayoutIsPutRightOrTakenAsItIs)
{
    struct Case
    {
        const char* what;
        double minWidth;
        platform::window::Rect expected;
        double rootWidth, rootHeight;
    };
    // The same 40 by 90 window is set in both cases. The first is corrected to 100 by 60. The
    // second would need a width of 20000, so the window stays 40 by 90 while the root control is
    // laid out at 20000 by 60.
    const Case cases[] = {
        {"fitted", 100, {10, 20, 100, 60}, 100, 60},
        {"wider than any window can be", 20000, {10, 20, 40, 90}, 20000, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probe->GetLayout()->XMinSize.Abs = c.minWidth;
        probe->GetLayout()->YMaxSize.Abs = 60;
        ASSERT_TRUE(top->SetClientScreenRect(platform::window::Rect{10, 20, 40, 90}));
        // The size message is handled in here, and with it any correction and the new layout.
        Pump();
        EXPECT_EQ(top->GetClientScreenRect(), c.expected);
        EXPECT_EQ(probe->GetRect().width, c.rootWidth);
        EXPECT_EQ(probe->GetRect().height, c.rootHeight);
        // The limits are lifted before the size is restored, so the fitting does not act on the
        // 120 by 80 window.
        probe->GetLayout()->XMinSize.Abs = 0;
        probe->GetLayout()->YMaxSize.Abs = 0;
        ASSERT_TRUE(top->SetClientScreenRect(platform::window::Rect{10, 20, 120, 80}));
        Pump();
    }
}

TEST_F(OSWindowInputTest, TheMainWindowKeepsItsPlacementWhenClosed)
{
    top->SetClientScreenRect(platform::window::Rect{30, 40, 120, 80});
    Pump();
    // Done by hand because the pointer is null by the time the fixture's destructors run, and the
    // root is then no longer in the application's list.
    qlharness::ReleaseWindow(window->GetRootWindow());
    window->Close(0);
    // Close leaves the object waiting for DeleteClosedWindows, which finds it without this
    // pointer.
    window = nullptr;
    QL::OSWindow::DeleteClosedWindows();
    ASSERT_EQ(application.placements.size(), 1u);
    QL::WindowPlacement placement;
    ASSERT_TRUE(QL::WindowPlacement::Decode(application.placements[0], placement));
    EXPECT_EQ((std::vector<int32_t>{placement.normal.x, placement.normal.y, placement.normal.width, placement.normal.height}),
              (std::vector<int32_t>{30, 40, 120, 80}));
    EXPECT_EQ(placement.showCommand, QL::WindowPlacement::kShowNormal);
}

TEST_F(OSWindowInputTest, TheCloseButtonOfAnotherWindowClosesItAtTheNextDrain)
{
    platform::window::WindowOptions options;
    QL::OSWindow* second = QL::OSWindow::Create(application, options);
    second->AttachRenderer(nullptr);
    ASSERT_EQ(application.roots.size(), 2u);
    system.CloseButton(second->GetTopWindow());
    // Dispatching the close button only queues the request, so the window is still there
    // afterwards.
    Pump();
    EXPECT_FALSE(second->IsDestroyed());
    // The second window registered after the fixture's own, so its root has index 1.
    application.roots[1]->ProcessNotifications(false);
    EXPECT_TRUE(second->IsDestroyed());
    QL::OSWindow::DeleteClosedWindows();
    // Deleting the window object is what takes its root off the list.
    EXPECT_EQ(application.roots.size(), 1u);
    EXPECT_EQ(application.placements.size(), 0u) << "only the main window keeps a placement";
}

TEST_F(OSWindowInputTest, AModalWindowRunsUntilItsCloseAndGivesItsResult)
{
    application.drainRoots = true;
    // Keeps the application from asking for further idle passes.
    application.moreIdle = false;
    platform::window::WindowOptions options;
    QL::OSWindow* dialog = QL::OSWindow::Create(application, options);
    dialog->AttachRenderer(nullptr);
    // RunModal deletes the window object before it returns; this reference keeps the root alive so
    // that it can be released below.
    RCPtr<QL::LRootWindow> root = dialog->GetRootWindow();
    root->RequestClose(4);  // carried out by the first idle pass of the loop
    EXPECT_EQ(dialog->RunModal(), 4);
    // The list is back to one without a call to DeleteClosedWindows, so RunModal has done the
    // deletion itself.
    EXPECT_EQ(application.roots.size(), 1u) << "the dialog's window and object are gone";
    qlharness::ReleaseWindow(root);
}

TEST_F(OSWindowInputTest, AModalLoopThatSeesTheQuitMessageLeavesItForTheOuterLoop)
{
    application.moreIdle = false;
    platform::window::WindowOptions options;
    QL::OSWindow* dialog = QL::OSWindow::Create(application, options);
    dialog->AttachRenderer(nullptr);
    system.PostQuitMessage(9);
    // The loop ends without a result from the dialog and answers -1.
    EXPECT_EQ(dialog->RunModal(), -1);
    platform::window::Message message;
    // The quit message can be read again, with its exit code 9, and GetMessage returns true for it
    // here.
    ASSERT_TRUE(system.GetMessage(message, 0));
    EXPECT_EQ(message.message, m::WM_QUIT);
    EXPECT_EQ(message.wParam, 9u);
}

TEST(WindowPlacementRecord, OnlyASoundRecordIsTaken)
{
    QL::WindowPlacement good;
    // The record stores edges, not sizes: left -20 with width 640 gives right 620, and top 10 with
    // height 480 gives bottom 490.
    good.normal = QL::RectL{-20, 10, 640, 480};
    good.showCommand = QL::WindowPlacement::kShowMaximized;
    const std::vector<uint8_t> bytes = good.Encode();
    ASSERT_EQ(bytes.size(), 44u);
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool taken;
    };
    // Each change spoils one property. Byte 0 starts the length, byte 8 the show command, byte 28
    // the left edge and byte 36 the right edge, lowest byte first. Copying left over right makes
    // the width 0. Setting byte 38 to 1 adds 65536 to the right edge of 620, giving 66156 and a
    // width of 66176.
    const Case cases[] = {
        {"as written", [](std::vector<uint8_t>&) {}, true},
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }, false},
        {"one byte long", [](std::vector<uint8_t>& b) { b.push_back(0); }, false},
        {"wrong length field", [](std::vector<uint8_t>& b) { b[0] = 40; }, false},
        {"minimised", [](std::vector<uint8_t>& b) { b[8] = 2; }, false},
        {"empty rectangle", [](std::vector<uint8_t>& b) { b[36] = b[28], b[37] = b[29], b[38] = b[30], b[39] = b[31]; }, false},
        {"too wide", [](std::vector<uint8_t>& b) { b[38] = 0x01; }, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = bytes;
        c.damage(data);
        QL::WindowPlacement out;
        // Recognisable values, to show that a refused record leaves the output untouched.
        out.normal = QL::RectL{1, 2, 3, 4};
        EXPECT_EQ(QL::WindowPlacement::Decode(data, out), c.taken) << c.what;
        if (c.taken) {
            EXPECT_EQ(out.normal.x, -20);
            EXPECT_EQ(out.normal.width, 640);
            EXPECT_EQ(out.showCommand, QL::WindowPlacement::kShowMaximized);
        } else {
            EXPECT_EQ(out.normal.x, 1) << "unchanged: " << c.what;
        }
    }
}

} // namespace
