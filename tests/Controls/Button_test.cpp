// Buttons through the root window's routing with the fake clock: toggle and
// radio values, the create parameters, the 14 looks by state, Enter's
// simulated click, auto-repeat timing, and a click handler that frees the
// button.
#include "ControlsTestSupport.h"

#include <ql/Button.h>
#include <ql/KeyCode.h>
#include <ql/NotificationIds.h>

#include <functional>
#include <vector>

namespace controls_test {
namespace {

// The macros build the markup by joining adjacent string literals at compile time, so their
// arguments must be literals, not variables. BUTTON puts its params right after the Skin element;
// pass "" for a button without any.
#define PARAMS(x) "<CreateParamList>" x "</CreateParamList>"
#define PARAM(id, v) "<CreateParam ID=\"" id "\">" v "</CreateParam>"
#define BUTTON(name, params) \
    "<SubControl Class=\"Framework.Button\" Name=\"" name "\"><Skin Name=\"button\" LookList=\"button\"/>" params "</SubControl>\n"

// Every button is a child of the one probe "top", so r1, r2 and r3 are siblings. The differing
// spellings are deliberate: "True" and " TRUE " must still count as true, while "yes" and "1" on
// "odd" must not.
const char* const kButtons = "<SubControl Class=\"Test.Probe\" Name=\"top\"><Skin Name=\"grey\" LookList=\"grey\"/>\n"
    BUTTON("push", PARAMS(PARAM("NOT_FOCUSABLE", "false")))
    BUTTON("toggle", PARAMS(PARAM("AUTO_VALUE_SET", "true")))
    BUTTON("r1", PARAMS(PARAM("AUTO_VALUE_SET", "true") PARAM("IS_RADIO", "true")))
    BUTTON("r2", PARAMS(PARAM("AUTO_VALUE_SET", "true") PARAM("IS_RADIO", "True")))
    BUTTON("r3", PARAMS(PARAM("AUTO_VALUE_SET", "true") PARAM("IS_RADIO", " TRUE ")))
    BUTTON("odd", PARAMS(PARAM("AUTO_VALUE_SET", "yes") PARAM("IS_RADIO", "1")))
    BUTTON("plain", "")
    "</SubControl>";

// Carries no modifier, since the tests OR the Shift or Ctrl bit onto it and expect only the bare
// key to click.
constexpr uint32_t kEnter = 0x200D0000u;

class ButtonTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        // The extra entry binds Ctrl+K to the simulate-click command on "push"; the hot key test
        // reads the key back from the button instead of repeating it.
        Build(kButtons, {{"Test.Probe|push", {{"LHK.1.NID_SIMULATE_CLICK", "Ctrl+K"}}}});
        // A fatal failure here leaves SetUp before any lookup is dereferenced, and the test body
        // is then skipped.
        ASSERT_TRUE(top);
        // Steps of 70 across and 50 down leave gaps of 10 between buttons of 60 by 40. The
        // rightmost ends at x 280 and the lower row at y 100, so the tests can use (300, 250) as a
        // point over no button.
        const struct
        {
            const char* name;
            double x, y;
        } places[] = {{"push", 10, 10}, {"toggle", 80, 10}, {"odd", 150, 10}, {"plain", 220, 10},
                      {"r1", 10, 60},   {"r2", 80, 60},     {"r3", 150, 60}};
        for (const auto& p : places)
            qlharness::PlaceWithRules(*Find(p.name), p.x, p.y, 60, 40);
        // Only "push" is recorded. Tests that click another button have to check its value or
        // look, or register a listener of their own.
        recorder->Listen(RCPtr<QL::LNotificationDistributor>(Find("push")),
                         {QL::NID_LEFT_CLICK, QL::NID_BUTTON_AUTOREPEAT, QL::NID_VALUE_CHANGE});
    }
    void TearDown() override { recorder->UnregisterFromAllDistributors(); }

    RCPtr<QL::LButton> Button(const char* name) const { return Find<QL::LButton>(name); }
    // The centre of a button in window coordinates.
    QL::PointL Centre(const char* name) const
    {
        // Adds half of the 60 by 40 size given in SetUp, so both must change together: an origin
        // of (10, 60) gives (40, 80). The button must still be in the tree, as it is looked up by
        // name on each call.
        const QL::PointD o = Find(name)->GetRootOrigin();
        return QL::PointL{static_cast<int32_t>(o.x) + 30, static_cast<int32_t>(o.y) + 20};
    }
    void ClickOn(const char* name)
    {
        const QL::PointL c = Centre(name);
        input.Click(c.x, c.y);
    }
    // Compares the recorded name, so it takes the text "NID_LEFT_CLICK", not the QL constant. It
    // counts everything since the test began or since the recorder was last cleared.
    int32_t Count(const char* id) const
    {
        int32_t n = 0;
        for (const auto& r : recorder->Records())
            n += r.id == id ? 1 : 0;
        return n;
    }

    RCPtr<qlharness::NotificationRecorder> recorder = qlharness::NotificationRecorder::Create();
};

// A window opened where the pointer rests has seen no move: its first press
// and release over a button are a click all the same.
TEST_F(ButtonTest, TheFirstClickUnderAStillPointerCounts)
{
    const QL::PointL c = Centre("push");
    // Only the reported position changes; the test sends no move of its own before the click.
    services.SetPointer(c.x, c.y);
    input.Click(c.x, c.y);
    EXPECT_EQ(Count("NID_LEFT_CLICK"), 1);
    EXPECT_TRUE(Button("push")->HasFocus());
}

TEST_F(ButtonTest, CreateParametersSetTheFlagsOnlyWhenTheyReadTrue)
{
    struct Case
    {
        const char* name;
        bool autoValue;
        bool radio;
    };
    // "push" names neither parameter and so shows that both flags default to false; "odd" gives
    // both a value that is not true and must end up the same.
    const Case cases[] = {
        {"push", false, false}, {"toggle", true, false}, {"r1", true, true},
        {"r2", true, true},     {"r3", true, true},      {"odd", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Button(c.name)->GetAutoValueSet(), c.autoValue);
        EXPECT_EQ(Button(c.name)->IsRadio(), c.radio);
    }
}

TEST_F(ButtonTest, ToggleFlipsOnEachClickAndARadioGroupKeepsExactlyOneChecked)
{
    // Starting from 0, three clicks give 1, 0, 1; the third shows that the button can be checked
    // again after it was unchecked.
    for (double expected : {1.0, 0.0, 1.0}) {
        ClickOn("toggle");
        EXPECT_EQ(Button("toggle")->GetValue(), expected);
    }
    struct Step
    {
        const char* click;
        double r1, r2, r3;
    };
    // The steps build on each other without a reset. The second click on r1 is where a radio
    // button differs from "toggle", which would fall back to 0.
    const Step steps[] = {
        {"r2", 0, 1, 0}, {"r1", 1, 0, 0}, {"r1", 1, 0, 0},  // clicked again, it stays checked
        {"r3", 0, 0, 1}, {"push", 0, 0, 1},                  // a plain button is no member
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        ClickOn(s.click);
        EXPECT_EQ(Button("r1")->GetValue(), s.r1);
        EXPECT_EQ(Button("r2")->GetValue(), s.r2);
        EXPECT_EQ(Button("r3")->GetValue(), s.r3);
    }
    // Checking one from the program unchecks the others as well.
    EXPECT_TRUE(Button("r1")->SetChecked(true));
    // The last steps left r3 at 1, so a 0 here can only come from checking r1.
    EXPECT_EQ(Button("r3")->GetValue(), 0.0);
    EXPECT_EQ(Button("push")->GetValue(), 0.0) << "a push button's click sets no value";
}

TEST_F(ButtonTest, LookFollowsHoverPressDragFocusCheckAndEnabledState)
{
    const QL::PointL c = Centre("push");
    const QL::PointL away{300, 250};
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int32_t look;
    };
    // The expected looks add up: 0 at rest, 1 hovered, 2 pressed, plus 3 with the focus, 6 when
    // disabled, and plus 7 when checked. Focused and dragged is 3 + 2 = 5, checked with focus and
    // hover 7 + 3 + 1 = 11, checked and disabled 7 + 6 = 13. Each step starts from the state the
    // one before left, so a step cannot be moved or dropped alone.
    const Step steps[] = {
        {"at rest", [] {}, 0},
        {"hovered", [&] { input.Move(c.x, c.y); }, 1},
        {"pressed still: focus, no drag yet", [&] { input.Press(1, c.x, c.y); }, 3},
        {"dragged inside", [&] { input.Move(c.x + 3, c.y); }, 5},
        {"captured, pointer away", [&] { input.Move(away.x, away.y); }, 3},
        {"back inside", [&] { input.Move(c.x, c.y); }, 5},
        {"released inside", [&] { input.Release(1, c.x, c.y); }, 4},
        {"pointer away", [&] { input.Move(away.x, away.y); }, 3},
        {"checked", [&] { Button("push")->SetChecked(true); }, 10},
        {"checked, hovered", [&] { input.Move(c.x, c.y); }, 11},
        {"disabled and checked", [&] { Button("push")->SetEnabled(false); }, 13},
        {"disabled, unchecked", [&] { Button("push")->SetChecked(false); }, 6},
        {"enabled again, hovered: the focus came back", [&] { Button("push")->SetEnabled(true); input.Move(c.x + 1, c.y); }, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Button("push")->GetActiveLookIndex(), s.look);
    }
}

TEST_F(ButtonTest, DisabledCheckedButtonShowsItsLookWhateverThePointerDoes)
{
    // "toggle" sets its own value on a click, so a click that got through would turn the 1 into 0
    // and fail the last check.
    const RCPtr<QL::LButton> b = Button("toggle");
    b->SetChecked(true);
    b->SetEnabled(false);
    const QL::PointL c = Centre("toggle");
    // One whole press, drag, release and leave, with the look checked after each part. The
    // range-based for keeps the temporary vector alive until the loop ends.
    for (const std::function<void()>& act : std::vector<std::function<void()>>{
             [&] { input.Move(c.x, c.y); }, [&] { input.Press(1, c.x, c.y); }, [&] { input.Move(c.x + 4, c.y); },
             [&] { input.Release(1, c.x + 4, c.y); }, [&] { input.Move(300, 250); }}) {
        act();
        EXPECT_EQ(b->GetActiveLookIndex(), QL::LButton::kLookCheckedDisabled);
    }
    EXPECT_EQ(b->GetValue(), 1.0) << "a disabled button is not clicked";
}

TEST_F(ButtonTest, PressedWhenAwayKeepsThePressedLookOutside)
{
    const RCPtr<QL::LButton> b = Button("plain");
    b->SetPressedWhenAway(true);
    const QL::PointL c = Centre("plain");
    input.Press(1, c.x, c.y);
    // The pressed look needs a move while the button is held; a press alone shows only the focused
    // look.
    input.Move(c.x + 3, c.y);
    // Without the setting, leaving during a press falls back to the focused look, 3; here it must
    // stay at 3 + 2 = 5.
    input.Move(300, 250);
    // The press gave it the focus.
    EXPECT_EQ(b->GetActiveLookIndex(), QL::LButton::kLookFocused + QL::LButton::kLookPressed);
    input.Release(1, 300, 250);
    EXPECT_EQ(b->GetActiveLookIndex(), QL::LButton::kLookFocused);
}

TEST_F(ButtonTest, PassiveButtonIsNeverHitAndKeepsItsLook)
{
    const RCPtr<QL::LButton> b = Button("toggle");
    b->SetPassive(true);
    // Chosen by hand because a passive button does not pick its look from its state. At the end it
    // is checked and disabled, which would otherwise show kLookCheckedDisabled, so the unchanged
    // look proves the point.
    b->SelectLook(QL::LButton::kLookChecked);
    const QL::PointL c = Centre("toggle");
    input.Move(c.x, c.y);
    EXPECT_FALSE(b->IsHovered());
    input.Click(c.x, c.y);
    EXPECT_EQ(b->GetValue(), 0.0) << "the click went past it";
    b->SetChecked(true);
    b->SetEnabled(false);
    EXPECT_EQ(b->GetActiveLookIndex(), QL::LButton::kLookChecked) << "whatever its state";
}

TEST_F(ButtonTest, EnterShowsThePressedLookForAFifteenthOfASecondThenClicks)
{
    const RCPtr<QL::LButton> b = Button("push");
    // The key goes to the focused control, so the focus must be set first; it also explains look 3
    // as the resting look below.
    ASSERT_TRUE(QL::Succeeded(b->SetFocus(true)));
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int32_t look;
        int32_t clicks;
    };
    // 149 ms and then 1 ms pin the limit exactly. While Enter's press lasts the look is the plain
    // pressed 2, not 5 as in a mouse drag. A second Enter after 100 ms delivers the pending click
    // at once, taking the count from 1 to 2, and starts a full 150 ms of its own, which ends in
    // click 3.
    const Step steps[] = {
        {"Shift+Enter does nothing", [&] { input.Key(kEnter | QL::KeyCode::kShift); }, 3, 0},
        {"Ctrl+Enter does nothing", [&] { input.Key(kEnter | QL::KeyCode::kCtrl); }, 3, 0},
        {"Enter", [&] { input.Key(kEnter); }, 2, 0},
        {"149 ms", [&] { input.Idle(149); }, 2, 0},
        {"150 ms", [&] { input.Idle(1); }, 3, 1},
        {"Enter again", [&] { input.Key(kEnter); }, 2, 1},
        {"second Enter within the press clicks the first at once", [&] { input.Idle(100); input.Key(kEnter); }, 2, 2},
        {"the new press lasts its own 150 ms", [&] { input.Idle(149); }, 2, 2},
        {"and then clicks", [&] { input.Idle(1); }, 3, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(b->GetActiveLookIndex(), s.look);
        EXPECT_EQ(Count("NID_LEFT_CLICK"), s.clicks);
    }
    EXPECT_EQ(b->GetIdleRequestCount(), 0) << "the idle request ends with the press";
    // A checked button shows the checked pressed look.
    b->SetChecked(true);
    // The clock is not advanced, so the press is still showing when the look is read: 7 + 2 = 9.
    input.Key(kEnter);
    EXPECT_EQ(b->GetActiveLookIndex(), QL::LButton::kLookChecked + QL::LButton::kLookPressed);
}

TEST_F(ButtonTest, LocalHotKeyOfTheSimulateClickCommandClicksFromASibling)
{
    const RCPtr<QL::LButton> b = Button("push");
    const uint32_t ctrlK = b->GetLocalHotKeys().GetFirstKeyForCommand(W("NID_SIMULATE_CLICK")).Code;
    // A code of 0 would mean that no key was found, and the presses below would test nothing.
    ASSERT_NE(ctrlK, 0u);
    input.Key(ctrlK);  // the focus is nowhere: the window hands it to the top
    ASSERT_TRUE(QL::Succeeded(b->SetFocus(true)));
    input.Key(ctrlK);
    EXPECT_EQ(b->GetActiveLookIndex(), QL::LButton::kLookPressed);
    input.Idle(150);
    // One click in all, although the key was sent twice: the press before the focus was set adds
    // none.
    EXPECT_EQ(Count("NID_LEFT_CLICK"), 1);
    // A disabled button ignores the command.
    b->SetEnabled(false);
    input.Key(ctrlK);
    // Waits out the full press time, so a click that was merely delayed would be counted too.
    input.Idle(150);
    EXPECT_EQ(Count("NID_LEFT_CLICK"), 1);
}

TEST_F(ButtonTest, AutoRepeatAtThePressAfterThreeTenthsThenEveryTenthPausedOutside)
{
    const RCPtr<QL::LButton> b = Button("push");
    b->SetAutoRepeat(true);
    const QL::PointL c = Centre("push");
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int32_t repeats;
    };
    // Advances in slices of 50 ms, so every repeat falls due on a slice of its own. Other lengths
    // round up: 120 would run 150 ms.
    const auto idleFor = [this](uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 50)
            input.Idle(50);
    };
    // The repeats come at 0, 300 and 400 ms. The 500 ms outside would have held five more, yet
    // none is sent and none is made up on return; the next comes 100 ms after the pointer is back.
    const Step steps[] = {
        {"press", [&] { input.Press(1, c.x, c.y); }, 1},
        {"250 ms", [&] { idleFor(250); }, 1},
        {"300 ms", [&] { idleFor(50); }, 2},
        {"350 ms", [&] { idleFor(50); }, 2},
        {"400 ms", [&] { idleFor(50); }, 3},
        {"out for 500 ms", [&] { input.Move(300, 250); idleFor(500); }, 3},
        {"back in, 50 ms", [&] { input.Move(c.x, c.y); idleFor(50); }, 3},
        {"100 ms after coming back", [&] { idleFor(50); }, 4},
        {"release", [&] { input.Release(1, c.x, c.y); idleFor(500); }, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Count("NID_BUTTON_AUTOREPEAT"), s.repeats);
    }
    EXPECT_FALSE(b->IsRepeating());
    EXPECT_EQ(b->GetIdleRequestCount(), 0);
    // The simulated click of a repeating button repeats once as well.
    recorder->Clear();
    b->SimulateClick();
    input.Idle(150);
    EXPECT_EQ(Count("NID_BUTTON_AUTOREPEAT"), 1);
    EXPECT_EQ(Count("NID_LEFT_CLICK"), 1);
}

// Frees the button it hears a click from: the window's content replaced.
class Remover : public QL::LNotificationClient
{
public:
    // Keeps a reference to the caller's pointer, not a copy, so that Receive can clear the
    // caller's own hold on the button. That variable must outlive this object's registration.
    explicit Remover(RCPtr<QL::LControl>& held) : m_held(held) {}
    void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>&) override
    {
        // A further click would find the pointer empty and only be counted, so the test can tell
        // one click from two.
        if (m_held) {
            m_held->Detach();
            m_held = nullptr;
        }
        ++clicks;
    }
    int32_t clicks = 0;

private:
    // The private destructor rules out instances on the stack; they are made with new and held by
    // an RCPtr.
    ~Remover() override = default;
    RCPtr<QL::LControl>& m_held;
};

TEST_F(ButtonTest, ClickHandlerThatFreesTheButtonEndsTheClickSafely)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Enter" : "mouse");
        // Each pass uses a different button, because the first one is gone from the tree by the
        // second pass.
        RCPtr<QL::LControl> button = Find(byKey ? "toggle" : "r1");
        ASSERT_TRUE(button);
        const RCPtr<Remover> remover(new Remover(button));
        remover->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(button), QL::NID_LEFT_CLICK);
        // Read before the click, since the button can no longer be found by name afterwards.
        const QL::PointL c = Centre(byKey ? "toggle" : "r1");
        if (byKey) {
            // The temporary pointer lasts only for this statement, so it does not keep the button
            // alive while the clock runs and the handler removes it.
            Button("toggle")->SimulateClick();
            input.Idle(150);
        } else {
            input.Click(c.x, c.y);
        }
        EXPECT_EQ(remover->clicks, 1);
        EXPECT_FALSE(button);
        // Time and a move over the old place give a leftover idle request or hover state the
        // chance to reach the removed button.
        input.Idle(150);
        input.Move(c.x, c.y);
        remover->UnregisterFromAllDistributors();
    }
}

// Keeps the held-buttons mask of each click it hears.
class ClickButtons : public QL::LNotificationClient
{
public:
    void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>& n) override
    {
        // The cast gives null when the data is of another type or absent. Such a click adds no
        // mask and shows up as a missing entry in the comparison.
        if (auto* param = dynamic_cast<QL::LMouseButtonParam*>(n->GetData().Get()))
            masks.push_back(param->Buttons);
    }
    std::vector<uint32_t> masks;

private:
    ~ClickButtons() override = default;
};

TEST_F(ButtonTest, SimulatedClickReportsTheWindowsHeldButtonsOrNoneOutsideAWindow)
{
    const RCPtr<ClickButtons> listener(new ClickButtons());
    const RCPtr<QL::LButton> b = Button("plain");
    listener->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(b), QL::NID_LEFT_CLICK);
    // Held elsewhere in the window: the right button.
    input.Press(4, 300, 250);
    b->SimulateClick();
    // The click is sent here, while button 4 is still held; releasing it any earlier would make
    // the first mask 0.
    input.Idle(150);
    input.Release(4, 300, 250);
    // Outside any window: a second simulated click ends the first at once.
    b->Detach();
    b->SimulateClick();
    b->SimulateClick();
    // Three simulated clicks give two masks: 4 from the window, then 0 from the first one outside
    // it. The last is still pending, as the clock does not run again.
    EXPECT_EQ(listener->masks, (std::vector<uint32_t>{4u, 0u}));
    listener->UnregisterFromAllDistributors();
}

} // namespace
} // namespace controls_test
