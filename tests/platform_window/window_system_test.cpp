// The window system's message queue and input translation, on the headless
// system (fed raw input exactly as the display's backend feeds it) and the
// SDL event translation on synthetic SDL events.
#include <platform/clock/Clock.h>
#include <platform/window/linux/SdlInput.h>
#include <platform/window/sim/HeadlessWindowSystem.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace platform::window;
namespace m = platform::window::msg;

class ManualClock final : public platform::clock::IClock
{
public:
    uint32_t NowMs() override { return now; }
    void SleepMs(uint32_t ms) override { now += ms; }
    uint32_t now = 5000;
};

class WindowSystemTest : public ::testing::Test
{
protected:
    WindowSystemTest() : m_clockScope(clock)
    {
        WindowOptions options;
        options.width = 100;
        options.height = 80;
        options.x = 10;
        options.y = 20;
        window = system.CreateTopWindow(options, nullptr);
    }

    // Every message waiting now, WM_PAINT and timers included; paints are
    // answered by validating, as a window procedure would.
    std::vector<Message> Drain()
    {
        std::vector<Message> all;
        Message message;
        while (system.GetMessage(message, 0)) {
            all.push_back(message);
            if (message.message == m::WM_PAINT && message.window)
                message.window->Validate();
        }
        return all;
    }
    std::vector<uint32_t> Ids()
    {
        std::vector<uint32_t> ids;
        for (const Message& message : Drain())
            ids.push_back(message.message);
        return ids;
    }

    ManualClock clock;
    platform::clock::ScopedClock m_clockScope;
    HeadlessWindowSystem system;
    std::unique_ptr<ITopWindow> window;
};

TEST_F(WindowSystemTest, ButtonsBecomeWindowsMessagesWithDoubleClicksOnEvenCounts)
{
    system.Focus(window.get(), true);
    Drain();
    struct Case
    {
        int button;
        bool down;
        int clicks;
        uint32_t message;
        uint32_t keys;  // MK_ flags after the event
    };
    const Case cases[] = {
        {1, true, 1, m::WM_LBUTTONDOWN, m::MK_LBUTTON},
        {1, false, 1, m::WM_LBUTTONUP, 0},
        {1, true, 2, m::WM_LBUTTONDBLCLK, m::MK_LBUTTON},
        {1, false, 2, m::WM_LBUTTONUP, 0},
        {1, true, 3, m::WM_LBUTTONDOWN, m::MK_LBUTTON},
        {3, true, 1, m::WM_RBUTTONDOWN, m::MK_LBUTTON | m::MK_RBUTTON},
        {2, true, 4, m::WM_MBUTTONDBLCLK, m::MK_LBUTTON | m::MK_RBUTTON | m::MK_MBUTTON},
        {3, false, 1, m::WM_RBUTTONUP, m::MK_LBUTTON | m::MK_MBUTTON},
    };
    for (const Case& c : cases) {
        if (c.down)
            system.Press(window.get(), c.button, 7, -3, c.clicks);
        else
            system.Release(window.get(), c.button, 7, -3);
        const std::vector<Message> got = Drain();
        ASSERT_EQ(got.size(), 1u) << c.message;
        EXPECT_EQ(got[0].message, c.message);
        EXPECT_EQ(got[0].wParam, c.keys) << c.message;
        EXPECT_EQ(LowX(got[0].lParam), 7);
        EXPECT_EQ(HighY(got[0].lParam), -3);
    }
}

TEST_F(WindowSystemTest, APressIntoAnInactiveWindowActivatesItFirst)
{
    system.Press(window.get(), 1, 5, 5);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{m::WM_SETFOCUS, m::WM_LBUTTONDOWN}));
    EXPECT_EQ(system.GetActiveWindow(), window.get());
}

TEST_F(WindowSystemTest, WheelDeltasComeInTwentiethsOfANotchWithTheScreenPoint)
{
    system.MovePointer(window.get(), 30, 40);
    Drain();
    system.Wheel(window.get(), 0.0, 2.0);
    system.Wheel(window.get(), -0.5, 0.0);
    system.Wheel(window.get(), 0.0, -1.0);
    const std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, m::WM_MOUSEWHEEL);
    EXPECT_EQ(WheelDelta(got[0].wParam), 240);
    EXPECT_EQ(LowX(got[0].lParam), 40);  // screen: client origin (10, 20) + (30, 40)
    EXPECT_EQ(HighY(got[0].lParam), 60);
    EXPECT_EQ(got[1].message, m::WM_MOUSEHWHEEL);
    EXPECT_EQ(WheelDelta(got[1].wParam), -60);
    EXPECT_EQ(WheelDelta(got[2].wParam), -120);
}

TEST_F(WindowSystemTest, KeysCarryAltRepeatAndReleaseFlagsAndControlCharacters)
{
    system.Focus(window.get(), true);
    Drain();
    struct Step
    {
        bool down;
        uint32_t key;
        bool repeat;
        std::vector<std::pair<uint32_t, uint32_t>> expected;  // message, wParam
        uint32_t flags;                                       // high word of the first message's lParam
    };
    const Step steps[] = {
        {true, 'A', false, {{m::WM_KEYDOWN, 'A'}}, 0},
        {true, 'A', true, {{m::WM_KEYDOWN, 'A'}}, m::KF_REPEAT},
        {false, 'A', false, {{m::WM_KEYUP, 'A'}}, m::KF_REPEAT | m::KF_UP},
        {true, vk::LCONTROL, false, {{m::WM_KEYDOWN, vk::CONTROL}}, 0},
        {true, 'C', false, {{m::WM_KEYDOWN, 'C'}, {m::WM_CHAR, 3}}, 0},
        {false, vk::LCONTROL, false, {{m::WM_KEYUP, vk::CONTROL}}, m::KF_REPEAT | m::KF_UP},
        {true, vk::RETURN, false, {{m::WM_KEYDOWN, vk::RETURN}, {m::WM_CHAR, 13}}, 0},
        {true, vk::LMENU, false, {{m::WM_SYSKEYDOWN, vk::MENU}}, m::KF_ALTDOWN},
        {true, 'F', false, {{m::WM_SYSKEYDOWN, 'F'}}, m::KF_ALTDOWN},
        {false, vk::LMENU, false, {{m::WM_SYSKEYUP, vk::MENU}}, m::KF_REPEAT | m::KF_UP},
        {true, vk::F10, false, {{m::WM_SYSKEYDOWN, vk::F10}}, 0},
    };
    for (const Step& step : steps) {
        if (step.down)
            system.KeyDown(window.get(), step.key, step.repeat);
        else
            system.KeyUp(window.get(), step.key);
        const std::vector<Message> got = Drain();
        ASSERT_EQ(got.size(), step.expected.size()) << step.key;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].message, step.expected[i].first) << step.key;
            EXPECT_EQ(got[i].wParam, step.expected[i].second) << step.key;
        }
        EXPECT_EQ(HighWord(static_cast<uintptr_t>(got[0].lParam)), step.flags) << step.key;
    }
    bool down = true, toggled = true;
    system.GetKeyState(vk::CONTROL, down, toggled);
    EXPECT_FALSE(down);
    system.KeyDown(window.get(), vk::RSHIFT);
    system.GetKeyState(vk::SHIFT, down, toggled);
    EXPECT_TRUE(down);
    system.GetKeyState(vk::LSHIFT, down, toggled);
    EXPECT_FALSE(down);
}

TEST_F(WindowSystemTest, TextBecomesOneCharacterPerUtf16UnitWithBrokenBytesReplaced)
{
    system.Type(window.get(), "a\xC3\xA9\xF0\x9F\x8E\xB5\xFF");
    std::vector<uintptr_t> units;
    for (const Message& message : Drain())
        if (message.message == m::WM_CHAR)
            units.push_back(message.wParam);
    EXPECT_EQ(units, (std::vector<uintptr_t>{u'a', 0xE9, 0xD83C, 0xDFB5, 0xFFFD}));
}

TEST_F(WindowSystemTest, CaptureGrabsThePointerOnlyWhileAButtonIsHeld)
{
    auto* headless = static_cast<HeadlessWindowSystem*>(&system);
    system.Focus(window.get(), true);
    window->SetCapture();
    EXPECT_TRUE(window->HasCapture());
    EXPECT_TRUE(headless->GetGrabs().empty()) << "no button held: nothing taken from other programs";
    system.Press(window.get(), 1, 1, 1);
    system.Press(window.get(), 3, 1, 1);
    system.Release(window.get(), 1, 1, 1);
    EXPECT_EQ(headless->GetGrabs(), (std::vector<bool>{true}));
    system.Release(window.get(), 3, 1, 1);
    EXPECT_EQ(headless->GetGrabs(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(window->HasCapture()) << "the window's capture outlives the grab";
    Drain();

    // Losing the focus ends the capture with WM_CAPTURECHANGED.
    system.Focus(window.get(), false);
    EXPECT_FALSE(window->HasCapture());
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{m::WM_KILLFOCUS, m::WM_CAPTURECHANGED}));
}

TEST_F(WindowSystemTest, PostedMessagesComeFirstAndQuitOnlyAfterThoseBeforeIt)
{
    system.Press(window.get(), 1, 1, 1);  // input: after everything posted
    system.PostMessage(window.get(), m::WM_CLOSE, 0, 0);
    system.PostQuitMessage(3);
    system.PostMessage(window.get(), 0x0400, 0, 0);
    const std::vector<Message> got = Drain();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0].message, m::WM_CLOSE);
    EXPECT_EQ(got[1].message, m::WM_QUIT);
    EXPECT_EQ(got[1].wParam, 3u);
    EXPECT_EQ(got[2].message, 0x0400u);
}

TEST_F(WindowSystemTest, PaintsComeWhileTheWindowIsInvalidAndTimersOnTheClock)
{
    window->Show(m::SW_SHOW);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{m::WM_PAINT}));
    window->Invalidate(Rect{-10, 70, 30, 30});
    Rect update;
    ASSERT_TRUE(window->GetUpdateRect(update));
    EXPECT_EQ(update, (Rect{0, 70, 20, 10}));  // cut to the client area
    Drain();
    window->Invalidate(Rect{200, 0, 5, 5});
    EXPECT_FALSE(window->GetUpdateRect(update));

    window->SetTimer(1, 33);
    EXPECT_TRUE(Ids().empty());
    clock.now += 32;
    EXPECT_TRUE(Ids().empty());
    clock.now += 1;
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{m::WM_TIMER}));
    clock.now += 100;  // missed periods are not made up
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{m::WM_TIMER}));
    window->KillTimer(1);
    clock.now += 100;
    EXPECT_TRUE(Ids().empty());
}

TEST_F(WindowSystemTest, MessagesOfADestroyedWindowAreDropped)
{
    system.PostMessage(window.get(), m::WM_CLOSE, 0, 0);
    system.CloseButton(window.get());
    window.reset();
    EXPECT_TRUE(Ids().empty());
}

TEST_F(WindowSystemTest, CursorsByNameWithTheArrowForUnknownNames)
{
    EXPECT_EQ(HeadlessWindowSystem::IndexOf(system.LoadCursor("UI_CURSOR_HELP")), 13);
    EXPECT_EQ(HeadlessWindowSystem::IndexOf(system.LoadCursor("UI_CURSOR_IBEAM")), 1);
    EXPECT_EQ(system.LoadCursor("UI_CURSOR_BOGUS"), system.LoadCursor("UI_CURSOR_ARROW"));
    EXPECT_EQ(system.ShowCursor(false), -1);
    EXPECT_EQ(system.ShowCursor(true), 0);
}

// --- The display's events --------------------------------------------------------

SDL_Event WindowEvent(Uint8 kind, int a = 0, int b = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

TEST_F(WindowSystemTest, SdlEventsTranslateToTheSameMessages)
{
    auto* base = static_cast<TopWindowBase*>(window.get());
    std::vector<SDL_Event> events;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.clicks = 2;
    e.button.x = 4;
    e.button.y = 6;
    events.push_back(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = 1.0f;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    events.push_back(e);
    e = SDL_Event{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_DELETE;
    events.push_back(e);
    events.push_back(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    events.push_back(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 120, 90));
    events.push_back(WindowEvent(SDL_WINDOWEVENT_MOVED, 50, 60));
    for (const SDL_Event& event : events)
        FeedSdlEvent(system, base, event);
    std::vector<Message> got = Drain();
    std::erase_if(got, [](const Message& m) { return m.message == m::WM_SETFOCUS || m.message == m::WM_PAINT; });
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].message, m::WM_RBUTTONDBLCLK);
    EXPECT_EQ(got[1].message, m::WM_MOUSEWHEEL);
    EXPECT_EQ(WheelDelta(got[1].wParam), -120) << "a flipped wheel turns the other way";
    EXPECT_EQ(got[2].message, m::WM_KEYDOWN);
    EXPECT_EQ(got[2].wParam, vk::DELETE_);
    EXPECT_EQ(HighWord(static_cast<uintptr_t>(got[2].lParam)) & m::KF_EXTENDED, m::KF_EXTENDED);
    EXPECT_EQ(got[3].message, m::WM_SYSCOMMAND) << "the close button asks; it does not close";
    EXPECT_EQ(got[3].wParam, m::SC_CLOSE);
    EXPECT_EQ(got[4].message, m::WM_SIZE);
    EXPECT_EQ(LowX(got[4].lParam), 120);
    EXPECT_EQ(window->GetClientWidth(), 120);
    EXPECT_EQ(got[5].message, m::WM_MOVE);
    EXPECT_EQ(window->GetClientScreenRect().x, 50);
}

// A burst of keys reaches the window whole before its first message is
// handled: each key is handled with the modifiers held when it was pressed,
// not with those left when the burst ended.
TEST_F(WindowSystemTest, EachKeyIsHandledWithTheModifiersOfItsOwnEvent)
{
    auto* base = static_cast<TopWindowBase*>(window.get());
    system.Focus(window.get(), true);
    Drain();
    const struct {
        Uint32 type;
        SDL_Scancode key;
    } burst[] = {
        {SDL_KEYDOWN, SDL_SCANCODE_LSHIFT}, {SDL_KEYDOWN, SDL_SCANCODE_TAB}, {SDL_KEYUP, SDL_SCANCODE_TAB},
        {SDL_KEYUP, SDL_SCANCODE_LSHIFT},   {SDL_KEYDOWN, SDL_SCANCODE_A},   {SDL_KEYDOWN, SDL_SCANCODE_LCTRL},
        {SDL_KEYUP, SDL_SCANCODE_LCTRL},
    };
    for (const auto& key : burst) {
        SDL_Event e{};
        e.type = key.type;
        e.key.keysym.scancode = key.key;
        FeedSdlEvent(system, base, e);
    }
    // Each message, and whether Shift and Ctrl were down while it was handled.
    std::vector<std::tuple<uint32_t, uintptr_t, bool, bool>> handled;
    Message message;
    while (system.GetMessage(message, 0)) {
        bool shift = false, ctrl = false, toggled = false;
        system.GetKeyState(vk::SHIFT, shift, toggled);
        system.GetKeyState(vk::CONTROL, ctrl, toggled);
        if (message.message != m::WM_PAINT)
            handled.emplace_back(message.message, message.wParam, shift, ctrl);
    }
    const std::vector<std::tuple<uint32_t, uintptr_t, bool, bool>> expected = {
        {m::WM_KEYDOWN, vk::SHIFT, true, false},   {m::WM_KEYDOWN, vk::TAB, true, false},
        {m::WM_CHAR, 9, true, false},              {m::WM_KEYUP, vk::TAB, true, false},
        {m::WM_KEYUP, vk::SHIFT, false, false},    {m::WM_KEYDOWN, 'A', false, false},
        {m::WM_KEYDOWN, vk::CONTROL, false, true}, {m::WM_KEYUP, vk::CONTROL, false, false},
    };
    EXPECT_EQ(handled, expected);
    // With nothing left to handle, the keys are as they are now.
    system.KeyDown(window.get(), vk::LSHIFT);
    bool down = false, toggled = false;
    system.GetKeyState(vk::SHIFT, down, toggled);
    EXPECT_TRUE(down);
}

TEST(SdlKeys, ScancodesMapToVirtualKeys)
{
    struct Case
    {
        SDL_Scancode scancode;
        uint32_t key;
        bool extended;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 'A', false},        {SDL_SCANCODE_Z, 'Z', false},       {SDL_SCANCODE_0, '0', false},
        {SDL_SCANCODE_9, '9', false},        {SDL_SCANCODE_F1, vk::F1, false},   {SDL_SCANCODE_F24, vk::F24, false},
        {SDL_SCANCODE_KP_0, vk::NUMPAD0, false}, {SDL_SCANCODE_KP_9, vk::NUMPAD0 + 9, false},
        {SDL_SCANCODE_KP_ENTER, vk::RETURN, true}, {SDL_SCANCODE_RCTRL, vk::RCONTROL, true},
        {SDL_SCANCODE_LSHIFT, vk::LSHIFT, false}, {SDL_SCANCODE_LEFT, vk::LEFT, true},
        {SDL_SCANCODE_SEMICOLON, vk::OEM_1, false}, {SDL_SCANCODE_MUTE, 0, false},
    };
    for (const Case& c : cases) {
        bool extended = !c.extended;
        EXPECT_EQ(VirtualKeyFromScancode(c.scancode, extended), c.key) << c.scancode;
        EXPECT_EQ(extended, c.extended) << c.scancode;
    }
}

} // namespace
