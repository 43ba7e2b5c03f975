// Pointer input and focus, driven through the root window's routing: click
// and drag sequences with their notification order, the drag threshold,
// captures and releases, the wheel's bubbling, focus moves, Tab, dragging
// modes and flick scrolling.
#include "ControlTestFixture.h"

#include <ql/CursorNames.h>
#include <ql/InputParams.h>
#include <ql/KeyCode.h>
#include <ql/NotificationIds.h>

#include <algorithm>
#include <functional>

namespace control_test {
namespace {

using QL::PointD;
using QL::PointL;
using QL::RCPtr;

// Hears input and condition notifications of any control, in one order:
// "name:ID" plus "@x,y" for pointer parameters.
class EventLog : public QL::LNotificationClient
{
public:
    static RCPtr<EventLog> Create() { return RCPtr<EventLog>(new EventLog()); }

    void ListenTo(const RCPtr<QL::LControl>& c, std::initializer_list<const char16_t*> ids)
    {
        for (const char16_t* id : ids)
            RegisterForNotification(c, id);
    }
    void ListenToInput(const RCPtr<QL::LControl>& c)
    {
        namespace nid = QL::nid;
        ListenTo(c, {nid::kConditionChange, nid::kHasFocusConditionChange, nid::kContainsFocusConditionChange,
                     nid::kHoverConditionChange, nid::kCaptureConditionChange, nid::kLeftDragConditionChange,
                     nid::kMiddleDragConditionChange, nid::kRightDragConditionChange, QL::NID_MOUSE_DOWN,
                     QL::NID_MOUSE_UP, QL::NID_MOUSE_MOVE, QL::NID_LEFT_CLICK, QL::NID_MIDDLE_CLICK,
                     QL::NID_RIGHT_CLICK});
    }
    void Receive(const RCPtr<QL::LNotificationDistributor>& sender, const RCPtr<QL::LNotification>& n) override
    {
        std::string entry;
        if (const auto* c = dynamic_cast<const QL::LControl*>(sender.Get()))
            entry = U8(c->GetName()) + ":";
        entry += U8(QL::LNotification::GetIdText(n->GetId()));
        if (const auto* p = dynamic_cast<const QL::LPointWithModifiersParam*>(n->GetData().Get()))
            entry += "@" + std::to_string(p->X) + "," + std::to_string(p->Y);
        if (verbose)
            if (const auto* c = dynamic_cast<const QL::LConditionsParam*>(n->GetData().Get()))
                entry += "#" + std::to_string(c->PreviousConditions) + ">" + std::to_string(c->CurrentConditions);
        entries.push_back(entry);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(entries);
        return out;
    }
    std::vector<std::string> entries;
    bool verbose = false;

private:
    EventLog() = default;
};

// A probe that takes a drag mode when its left button goes down (a press
// resets the mode, so controls choose it as the press is reported), and
// that may answer the wheel.
class InputControl : public ProbeControl
{
public:
    InputControl(const RCPtr<QL::LControl>& parent, const QL::WString& name) : ProbeControl(parent, name) {}

    int32_t pressMode = 0;
    int32_t pressAxes = 0;
    QLRESULT wheelAnswer = S_FALSE;
    int32_t wheelCalls = 0;
    // Takes a wheel event offered a second time, so that a dispatch that
    // goes round in circles ends (and the count shows it) instead of hanging.
    bool takesRepeatedWheel = false;

    // Refuses to give the focus up (an entry holding a value it must check).
    bool keepsFocus = false;

    // The real focus moves, not the probe's flag-only stand-in.
    QLRESULT SetFocus(bool first) override { return QL::LControl::SetFocus(first); }
    bool CanReleaseFocus() override { return !keepsFocus; }

    void OnConditionsChanged(const RCPtr<QL::LConditionsParam>& p) override
    {
        ProbeControl::OnConditionsChanged(p);
        if ((p->CurrentConditions & QL::kCondLeftPressed) && !(p->PreviousConditions & QL::kCondLeftPressed) &&
            pressMode != 0)
            SetDragMode(pressMode, pressAxes);
    }

protected:
    QLRESULT HandleMouseWheel(const RCPtr<QL::LMouseWheelParam>&) override
    {
        ++wheelCalls;
        if (takesRepeatedWheel && wheelCalls > 1)
            return S_OK;
        return wheelAnswer;
    }
};

RCPtr<InputControl> Control(const RCPtr<QL::LControl>& parent, const char16_t* name, double x, double y, double w,
                            double h)
{
    RCPtr<InputControl> c(new InputControl(parent, QL::WString(name)));
    c->Initialize();
    c->SetSkinned(true);
    c->AddLook(qlharness::SolidLook::Create(0xFF808080u));
    c->SetLookWeight(0, 1.0f, true);
    qlharness::PlaceWithRules(*c, x, y, w, h);
    c->log.clear();
    return c;
}

class InputTest : public ControlTest
{
protected:
    InputTest()
    {
        top = Control(nullptr, u"top", 0, 0, 400, 300);
        window->SetRootControl(top);
        events = EventLog::Create();
    }
    ~InputTest() override { events->UnregisterFromAllDistributors(); }

    // A list scrolled by flicks up and down, pressed at (50, y) and dragged
    // one pixel up 10 ms later, which starts the drag.
    RCPtr<InputControl> StartFlickDrag(double height, int32_t y)
    {
        const RCPtr<InputControl> list = Control(top, u"list", 0, 0, 100, height);
        list->pressMode = 6;
        list->pressAxes = 2;
        input.Move(50, y);
        input.Press(1, 50, y);
        app.Clock().Advance(10);
        input.Move(50, y - 1);
        return list;
    }

    qlharness::InputDriver input{window, services, app};
    RCPtr<InputControl> top;
    RCPtr<EventLog> events;
};

TEST_F(InputTest, LeftClickSendsFocusPressCaptureReleaseAndClickInOrder)
{
    const RCPtr<InputControl> button = Control(top, u"button", 10, 10, 50, 20);
    input.Move(20, 15);
    events->ListenToInput(button);
    input.Press(1, 20, 15);
    EXPECT_EQ(events->Take(), (std::vector<std::string>{
                                  "button:NID_CONDITION_CHANGE", "button:NID_HAS_FOCUS_CONDITION_CHANGE",
                                  "button:NID_MOUSE_DOWN@10,5", "button:NID_CONDITION_CHANGE",
                                  "button:NID_CAPTURE_CONDITION_CHANGE", "button:NID_LEFT_DRAG_CONDITION_CHANGE"}));
    EXPECT_EQ(window->GetCaptureControl().Get(), button.Get());
    EXPECT_EQ(window->GetFocusControl().Get(), button.Get());
    input.Release(1, 20, 15);
    EXPECT_EQ(events->Take(), (std::vector<std::string>{
                                  "button:NID_MOUSE_UP@10,5", "button:NID_CONDITION_CHANGE",
                                  "button:NID_CAPTURE_CONDITION_CHANGE", "button:NID_LEFT_DRAG_CONDITION_CHANGE",
                                  "button:NID_LEFT_CLICK@10,5"}));
    EXPECT_FALSE(window->GetCaptureControl());
    EXPECT_EQ(button->GetConditions() & (QL::kCondCapture | QL::kCondLeftPressed), 0u);
}

TEST_F(InputTest, DragStartsAtTheThresholdWithAMoveAtThePressPointFirst)
{
    struct Case
    {
        const char* what;
        int32_t threshold;
        PointL to;
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {"one pixel short", 3, {22, 15}, {"b:NID_MOUSE_MOVE@12,5"}},
        {"exactly the threshold on X",
         3,
         {23, 15},
         {"b:NID_MOUSE_MOVE@10,5", "b:NID_CONDITION_CHANGE", "b:NID_LEFT_DRAG_CONDITION_CHANGE",
          "b:NID_MOUSE_MOVE@13,5"}},
        {"exactly the threshold on Y, backwards",
         3,
         {20, 12},
         {"b:NID_MOUSE_MOVE@10,5", "b:NID_CONDITION_CHANGE", "b:NID_LEFT_DRAG_CONDITION_CHANGE",
          "b:NID_MOUSE_MOVE@10,2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<InputControl> b = Control(top, u"b", 10, 10, 50, 20);
        ASSERT_EQ(b->SetDragThreshold(c.threshold), S_OK);
        input.Move(20, 15);
        input.Press(1, 20, 15);
        events->ListenTo(b, {QL::NID_MOUSE_MOVE, QL::nid::kConditionChange, QL::nid::kLeftDragConditionChange});
        input.Move(c.to.x, c.to.y);
        EXPECT_EQ(events->Take(), c.expect);
        input.Release(1, c.to.x, c.to.y);
        events->UnregisterFromAllDistributors();
        events->Take();
        b->Detach();
    }
    const RCPtr<InputControl> b = Control(top, u"b", 10, 10, 50, 20);
    EXPECT_EQ(b->SetDragThreshold(-1), E_INVALIDARG);
    EXPECT_EQ(b->GetDragThreshold(), 1);
}

TEST_F(InputTest, ClicksNeedHoverAnEnabledControlAndNoDragMode)
{
    struct Case
    {
        const char* what;
        int32_t threshold;
        int32_t mode;
        PointL release;
        bool disableWhilePressed;
        bool clicked;
    };
    const Case cases[] = {
        {"press and release in place", 1, 0, {20, 15}, false, true},
        {"released outside", 1, 0, {200, 200}, false, false},
        {"threshold 0: a drag at once, still a click without a drag mode", 0, 0, {20, 15}, false, true},
        {"threshold 0 with a drag mode: no click", 0, 2, {20, 15}, false, false},
        {"disabled while pressed: release taken, no click", 1, 0, {20, 15}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<InputControl> b = Control(top, u"b", 10, 10, 50, 20);
        b->SetDragThreshold(c.threshold);
        b->pressMode = c.mode;
        b->pressAxes = 3;
        input.Move(20, 15);
        input.Press(1, 20, 15);
        if (c.disableWhilePressed)
            b->SetEnabled(false);
        events->ListenTo(b, {QL::NID_MOUSE_UP, QL::NID_LEFT_CLICK});
        input.Release(1, c.release.x, c.release.y);
        std::vector<std::string> got = events->Take();
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got.front().rfind("b:NID_MOUSE_UP", 0), 0u);
        EXPECT_EQ(std::count_if(got.begin(), got.end(),
                                [](const std::string& e) { return e.rfind("b:NID_LEFT_CLICK", 0) == 0; }),
                  c.clicked ? 1 : 0);
        EXPECT_FALSE(b->HasCapture());
        events->UnregisterFromAllDistributors();
        b->Detach();
        input.Move(300, 290);
    }
}

TEST_F(InputTest, DisabledControlTakesNoPressAndASecondButtonKeepsTheCapture)
{
    const RCPtr<InputControl> b = Control(top, u"b", 10, 10, 50, 20);
    b->SetEnabled(false);
    events->ListenTo(b, {QL::NID_MOUSE_DOWN});
    input.Move(20, 15);
    input.Press(1, 20, 15);
    EXPECT_TRUE(events->Take().empty());
    EXPECT_FALSE(b->HasCapture());
    input.Release(1, 20, 15);

    b->SetEnabled(true);
    input.Press(1, 20, 15);
    events->ListenToInput(b);
    events->Take();
    input.Press(4, 20, 15);
    // Only the press itself: no focus change, no right-pressed condition.
    EXPECT_EQ(events->Take(), (std::vector<std::string>{"b:NID_MOUSE_DOWN@10,5"}));
    EXPECT_EQ(b->GetConditions() & QL::kCondRightPressed, 0u);
    input.Release(1, 20, 15);
    EXPECT_TRUE(b->HasCapture()) << "the right button is still held";
    input.Release(4, 20, 15);
    EXPECT_FALSE(b->HasCapture());
}

// A listener that detaches the control it hears and lets go of it.
class Detacher : public QL::LNotificationClient
{
public:
    RCPtr<QL::LControl> victim;
    void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>&) override
    {
        if (const RCPtr<QL::LControl> v = victim) {
            victim = nullptr;
            v->Detach();
        }
    }
};

TEST_F(InputTest, AListenerThatRemovesTheControlMidOperationLeavesNoCaptureAndNoDanglingControl)
{
    const char16_t* const ids[] = {QL::NID_MOUSE_DOWN, QL::nid::kCaptureConditionChange, QL::NID_MOUSE_UP,
                                   QL::NID_LEFT_CLICK};
    for (const char16_t* id : ids) {
        SCOPED_TRACE(U8(QL::WString(id)));
        {
            RCPtr<InputControl> b = Control(top, u"b", 10, 10, 50, 20);
            const RCPtr<Detacher> detacher(new Detacher());
            detacher->victim = b;
            detacher->RegisterForNotification(b, id);
            b = nullptr;
            input.Move(20, 15);
            input.Click(20, 15);
            input.Move(300, 290);
            detacher->UnregisterFromAllDistributors();
        }
        // The operation went on safely (the sanitizers watch the freed
        // control) and left nothing of it in the tree or the capture.
        EXPECT_FALSE(window->GetCaptureControl());
        EXPECT_EQ(top->GetChildren().GetCount(), 0u);
    }
}

TEST_F(InputTest, DetachingAnAncestorOfTheCaptureHolderEndsTheCapture)
{
    struct Case
    {
        const char* what;
        bool queued;  // removed by the parent at the next idle pass instead of at once
        bool grandparent;
    };
    const Case cases[] = {
        {"the parent detached", false, false},
        {"the grandparent detached", false, true},
        {"the parent's removal queued", true, false},
        {"the grandparent's removal queued", true, true},
    };
    const RCPtr<InputControl> other = Control(top, u"other", 200, 10, 50, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<InputControl> outer = Control(top, u"outer", 0, 0, 150, 150);
        const RCPtr<InputControl> panel = Control(outer, u"panel", 0, 0, 100, 100);
        const RCPtr<InputControl> button = Control(panel, u"button", 10, 10, 50, 20);
        input.Move(20, 15);
        input.Press(1, 20, 15);
        ASSERT_EQ(window->GetCaptureControl().Get(), button.Get());

        const RCPtr<InputControl> gone = c.grandparent ? outer : panel;
        if (c.queued)
            gone->GetParent()->QueueChildRemoval(gone);
        else
            gone->Detach();
        EXPECT_FALSE(window->GetCaptureControl()) << "the window kept the capture on a control it no longer holds";
        EXPECT_FALSE(button->HasCapture());
        input.Release(1, 20, 15);
        input.Idle();
        EXPECT_FALSE(gone->GetParent());

        // The window takes clicks again.
        events->ListenTo(other, {QL::NID_LEFT_CLICK});
        input.Click(210, 15);
        EXPECT_EQ(events->Take(), (std::vector<std::string>{"other:NID_LEFT_CLICK@10,5"}));
        events->UnregisterFromAllDistributors();
        outer->Detach();
    }
}

TEST_F(InputTest, WheelBubblesThroughClippedParentsAndLooksBehindUnclippedControlsOnce)
{
    const RCPtr<InputControl> back = Control(top, u"back", 10, 10, 100, 100);
    const RCPtr<InputControl> floating = Control(top, u"floating", 10, 10, 50, 50);
    floating->SetClipToParent(false);
    const RCPtr<InputControl> inner = Control(floating, u"inner", 0, 0, 20, 20);
    const RCPtr<InputControl> panel = top;
    back->wheelAnswer = S_OK;

    input.Wheel(15, 15, 0);
    // inner -> floating (a clipped chain ends at an unclipped parent) -> what
    // lies behind them, never one of them again: back takes it.
    EXPECT_EQ(inner->wheelCalls, 1);
    EXPECT_EQ(floating->wheelCalls, 1);
    EXPECT_EQ(back->wheelCalls, 1);
    EXPECT_EQ(top->wheelCalls, 0);
    for (const RCPtr<InputControl>& c : {back, panel, floating, inner})
        EXPECT_FALSE(c->IsHitTestExcluded()) << U8(c->GetName());

    // Nobody takes it: the answer is "not used", and no control stays excluded.
    back->wheelAnswer = S_FALSE;
    input.Wheel(15, 15, 2);
    for (const RCPtr<InputControl>& c : {back, panel, floating, inner})
        EXPECT_FALSE(c->IsHitTestExcluded()) << U8(c->GetName());
}

TEST_F(InputTest, WheelLooksBehindAnUnclippedPanelWithoutGoingBackIntoItsChildren)
{
    // An unclipped panel holding a clipped control with a clipped child: the
    // child bubbles to its parent, which looks behind itself; its own child
    // lies there too, but an excluded control takes its subtree with it.
    const RCPtr<InputControl> panel = Control(top, u"panel", 10, 10, 100, 100);
    panel->SetClipToParent(false);
    const RCPtr<InputControl> box = Control(panel, u"box", 0, 0, 60, 60);
    const RCPtr<InputControl> inner = Control(box, u"inner", 0, 0, 30, 30);
    for (const RCPtr<InputControl>& c : {panel, box, inner})
        c->takesRepeatedWheel = true;
    ASSERT_EQ(window->GetFocusControl().Get(), top.Get());

    input.Wheel(15, 15, 0);
    EXPECT_EQ(inner->wheelCalls, 1);
    EXPECT_EQ(box->wheelCalls, 1);
    EXPECT_EQ(panel->wheelCalls, 1) << "behind the box: the panel holding it";
    EXPECT_EQ(top->wheelCalls, 2) << "behind the panel: the top, then the window's focus control";
    for (const RCPtr<InputControl>& c : {top, panel, box, inner})
        EXPECT_FALSE(c->IsHitTestExcluded()) << U8(c->GetName());
}

TEST_F(InputTest, FocusMovesOutOfTheOldBranchInsideOutThenIntoTheNewTopDown)
{
    const RCPtr<InputControl> left = Control(top, u"left", 0, 0, 100, 100);
    const RCPtr<InputControl> x = Control(left, u"x", 10, 10, 20, 20);
    const RCPtr<InputControl> right = Control(top, u"right", 200, 0, 100, 100);
    const RCPtr<InputControl> y = Control(right, u"y", 10, 10, 20, 20);
    input.Click(15, 15);
    ASSERT_TRUE(x->HasFocus());
    for (const RCPtr<InputControl>& c : {left, x, right, y})
        events->ListenTo(c, {QL::nid::kHasFocusConditionChange, QL::nid::kContainsFocusConditionChange});
    input.Click(215, 15);
    EXPECT_EQ(events->Take(),
              (std::vector<std::string>{"x:NID_HAS_FOCUS_CONDITION_CHANGE", "left:NID_CONTAINS_FOCUS_CONDITION_CHANGE",
                                        "right:NID_CONTAINS_FOCUS_CONDITION_CHANGE",
                                        "y:NID_HAS_FOCUS_CONDITION_CHANGE"}));
    EXPECT_TRUE(y->HasFocus());
    EXPECT_TRUE(right->ContainsFocus());
    EXPECT_FALSE(left->ContainsFocus());
    EXPECT_EQ(window->GetFocusControl().Get(), y.Get());
}

TEST_F(InputTest, AControlThatWillNotGiveUpTheFocusKeepsItAgainstClicksAndTabs)
{
    const RCPtr<InputControl> entry = Control(top, u"entry", 0, 0, 50, 20);
    const RCPtr<InputControl> other = Control(top, u"other", 100, 0, 50, 20);
    input.Click(10, 10);
    ASSERT_EQ(window->GetFocusControl().Get(), entry.Get());
    entry->keepsFocus = true;
    input.Click(110, 10);
    EXPECT_EQ(window->GetFocusControl().Get(), entry.Get());
    EXPECT_FALSE(other->HasFocus());
    EXPECT_EQ(other->SetFocus(true), E_FAIL);
    input.Key(QL::KeyCode::kKeyDown | (9u << 16));
    EXPECT_EQ(window->GetFocusControl().Get(), entry.Get());
    // Once it lets go, the next click moves the focus.
    entry->keepsFocus = false;
    input.Click(110, 10);
    EXPECT_EQ(window->GetFocusControl().Get(), other.Get());
    EXPECT_FALSE(entry->HasFocus());
}

TEST_F(InputTest, AFocusedControlShrunkToNothingHandsTheFocusOn)
{
    struct Case
    {
        const char* what;
        double width, height;
    };
    const Case cases[] = {{"no width", 0, 20}, {"no height", 50, 0}, {"a negative width", -4, 20}};
    const RCPtr<InputControl> first = Control(top, u"first", 0, 0, 50, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<InputControl> second = Control(top, u"second", 100, 0, 50, 20);
        input.Click(110, 10);
        ASSERT_EQ(window->GetFocusControl().Get(), second.Get());
        qlharness::PlaceWithRules(*second, 100, 0, c.width, c.height);
        EXPECT_FALSE(second->HasFocus());
        EXPECT_EQ(window->GetFocusControl().Get(), first.Get()) << "the parent passes it to the one left";
        second->Detach();
    }
}

TEST_F(InputTest, PressOnANotFocusableControlFocusesTheNearestAncestorThatMay)
{
    const RCPtr<InputControl> box = Control(top, u"box", 0, 0, 100, 100);
    const RCPtr<InputControl> label = Control(box, u"label", 10, 10, 20, 20);
    label->SetNotFocusable(true);
    input.Click(15, 15);
    EXPECT_FALSE(label->HasFocus());
    EXPECT_TRUE(box->HasFocus());

    // Nothing above may take it: nothing changes.
    box->KillFocus();
    box->SetNotFocusable(true);
    top->SetNotFocusable(true);
    input.Click(15, 15);
    EXPECT_FALSE(box->HasFocus());
    EXPECT_FALSE(window->GetFocusControl());
}

TEST_F(InputTest, TopLevelThatCannotTakeTheFocusRefusesInsteadOfAskingItselfAgain)
{
    // A focus boundary (a pop-up menu, say) holds the focus under a
    // top-level control that cannot take it; the window loses the focus.
    top->SetNotFocusable(true);
    const RCPtr<InputControl> popup = Control(top, u"popup", 0, 0, 100, 100);
    popup->SetFocusBoundary(true);
    popup->SetNotFocusable(false);
    ASSERT_TRUE(QL::Succeeded(popup->SetFocus(true)));
    ASSERT_TRUE(top->ContainsFocus());
    EXPECT_EQ(top->SetFocus(true), E_FAIL);
    window->OnFocusLost();  // asks the root control for the focus, then takes it away
    EXPECT_FALSE(popup->HasFocus());
}

TEST_F(InputTest, TabAndShiftTabWalkTheTabOrderSkippingHiddenAndDisabledChildren)
{
    const RCPtr<InputControl> a = Control(top, u"a", 0, 0, 10, 10);
    const RCPtr<InputControl> hidden = Control(top, u"hidden", 20, 0, 10, 10);
    const RCPtr<InputControl> b = Control(top, u"b", 40, 0, 10, 10);
    const RCPtr<InputControl> disabled = Control(top, u"disabled", 60, 0, 10, 10);
    const RCPtr<InputControl> c = Control(top, u"c", 80, 0, 10, 10);
    int32_t tab = 1;
    for (const RCPtr<InputControl>& k : {a, hidden, b, disabled, c})
        k->GetLayout()->TabStop = tab++;
    top->GetChildren().Changed();
    hidden->SetVisible(false);
    disabled->SetEnabled(false);
    input.Click(5, 5);
    ASSERT_TRUE(a->HasFocus());
    const uint32_t tabKey = QL::KeyCode::kKeyDown | (9u << 16);
    const uint32_t shiftTab = tabKey | QL::KeyCode::kShift;
    struct Step
    {
        uint32_t code;
        const char* focus;
    };
    const Step steps[] = {{tabKey, "b"}, {tabKey, "c"}, {tabKey, "a"}, {shiftTab, "c"}, {shiftTab, "b"}};
    for (const Step& s : steps) {
        input.Key(s.code);
        ASSERT_TRUE(window->GetFocusControl());
        EXPECT_EQ(U8(window->GetFocusControl()->GetName()), s.focus);
    }
}

TEST_F(InputTest, LeavingTheTopControlBackwardsFocusesItsLastControlAndForwardsItsFirst)
{
    // top > first (a1, a2), second (b1, b2): a Tab that leaves the top
    // control wraps around inside the only window.
    const char16_t* const containers[2] = {u"first", u"second"};
    const char16_t* const leaves[2][2] = {{u"a1", u"a2"}, {u"b1", u"b2"}};
    for (int32_t i = 0; i < 2; ++i) {
        const RCPtr<InputControl> box = Control(top, containers[i], i * 50.0, 0, 40, 40);
        box->GetLayout()->TabStop = i;
        for (int32_t j = 0; j < 2; ++j)
            Control(box, leaves[i][j], 0, j * 20.0, 10, 10)->GetLayout()->TabStop = j;
        box->GetChildren().Changed();
    }
    top->GetChildren().Changed();
    const uint32_t tabKey = QL::KeyCode::kKeyDown | (9u << 16);
    struct Case
    {
        const char* what;
        const char* from;
        uint32_t code;
        bool toWindow;  // handed to the window directly, as a top control with no parent does
        const char* focus;
    };
    const Case cases[] = {
        {"Ctrl+Shift+Tab climbs out of the top: its last control", "a1",
         tabKey | QL::KeyCode::kCtrl | QL::KeyCode::kShift, false, "b2"},
        {"Shift+Tab out of the top: its last control", "a2", tabKey | QL::KeyCode::kShift, true, "b2"},
        {"Ctrl+Tab climbs out of the top: its first control", "b2", tabKey | QL::KeyCode::kCtrl, false, "a1"},
        {"Tab out of the top: its first control", "b1", tabKey, true, "a1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<QL::LControl> from = top->FindDescendant(W(c.from));
        ASSERT_TRUE(from);
        from->SetFocus(true);
        ASSERT_EQ(window->GetFocusControl().Get(), from.Get());
        if (c.toWindow)
            window->ActivateNextWindow(QL::LKeyParam::Create(c.code, 0, 0, 1));
        else
            input.Key(c.code);
        ASSERT_TRUE(window->GetFocusControl());
        EXPECT_EQ(U8(window->GetFocusControl()->GetName()), c.focus);
    }
}

TEST_F(InputTest, ControlCursorShowsWhileThePointerIsOverItAndTheWindowsComesBack)
{
    using Action = std::function<void(InputControl&)>;
    const Action in = [this](InputControl&) { input.Move(20, 15); };
    const Action out = [this](InputControl&) { input.Move(200, 200); };
    const Action press = [this](InputControl&) { input.Press(1, 20, 15); };
    const Action releaseIn = [this](InputControl&) { input.Release(1, 20, 15); };
    const Action releaseOut = [this](InputControl&) { input.Release(1, 200, 200); };
    const Action highlight = [](InputControl& c) { c.SetHighlighted(true); };
    const Action ibeam = [](InputControl& c) { c.SetCursor(QL::WString(u"UI_CURSOR_IBEAM")); };
    const Action none = [](InputControl& c) { c.SetCursor(0); };
    struct Step
    {
        Action action;
        const char* expectCursor;
    };
    struct Case
    {
        const char* what;
        const char16_t* cursor;  // the control's before the steps; empty: none
        std::vector<Step> steps;
    };
    const char* hand = "UI_CURSOR_HAND";
    const char* wait = "UI_CURSOR_WAIT";  // the window's own before the steps
    const Case cases[] = {
        {"in and out", u"UI_CURSOR_HAND", {{in, hand}, {out, wait}}},
        {"a click inside keeps it until the pointer leaves",
         u"UI_CURSOR_HAND",
         {{in, hand}, {press, hand}, {releaseIn, hand}, {out, wait}}},
        {"dragged out: kept while captured, back at the release",
         u"UI_CURSOR_HAND",
         {{in, hand}, {press, hand}, {out, hand}, {releaseOut, wait}}},
        {"highlighted without the pointer: no cursor change", u"UI_CURSOR_HAND", {{highlight, wait}}},
        {"changed while the pointer is over it: at once", u"UI_CURSOR_HAND",
         {{in, hand}, {ibeam, "UI_CURSOR_IBEAM"}, {out, wait}}},
        {"first cursor given while the pointer is over it", u"", {{in, wait}, {ibeam, "UI_CURSOR_IBEAM"}, {out, wait}}},
        {"taken away while the pointer is over it: the arrow", u"UI_CURSOR_HAND",
         {{in, hand}, {none, "UI_CURSOR_ARROW"}, {out, "UI_CURSOR_ARROW"}}},
        {"no cursor of its own: the window's stays", u"", {{in, wait}, {press, wait}, {releaseIn, wait}, {out, wait}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.Move(200, 200);
        const RCPtr<InputControl> button = Control(top, u"button", 10, 10, 50, 20);
        button->SetCursor(QL::WString(c.cursor));
        window->SetNamedCursor(QL::WString(u"UI_CURSOR_WAIT"));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            c.steps[i].action(*button);
            EXPECT_EQ(app.CursorName(services.GetCursor()), c.steps[i].expectCursor);
        }
        button->Detach();
    }
}

TEST(CursorNames, KnownNamesHaveFixedIdsAndOthersGetTheirOwnForGood)
{
    struct Case
    {
        const char16_t* name;
        int32_t expectId;  // 0: a new id past the known ones
    };
    const Case cases[] = {
        {u"", 0},
        {u"UI_CURSOR_ARROW", 1},
        {u"UI_CURSOR_IBEAM", 2},
        {u"UI_CURSOR_HELP", 14},
        {u"UI_CURSOR_DROP_MOVE", 15},
        {u"UI_CURSOR_MAG_MINUS", 22},
        {u"ui_cursor_arrow", -1},  // names keep their case
        {u"MY_OWN_CURSOR", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(QL::WString(c.name)));
        const int32_t id = QL::GetCursorId(QL::WString(c.name));
        if (c.expectId >= 0)
            EXPECT_EQ(id, c.expectId);
        else
            EXPECT_GT(id, 22);
        EXPECT_EQ(QL::GetCursorId(QL::WString(c.name)), id) << "asked again";
        EXPECT_EQ(U8(QL::GetCursorName(id)), U8(QL::WString(c.name)));
    }
    EXPECT_NE(QL::GetCursorId(QL::WString(u"MY_OWN_CURSOR")), QL::GetCursorId(QL::WString(u"ui_cursor_arrow")));
    EXPECT_TRUE(QL::GetCursorName(-3).IsEmpty());
    EXPECT_TRUE(QL::GetCursorName(1 << 30).IsEmpty());
}

TEST_F(InputTest, ResizingByTheRightEdgeKeepsAtLeastOnePixel)
{
    const RCPtr<InputControl> box = Control(top, u"box", 200, 100, 100, 50);
    box->followsLayoutRules = true;
    box->pressMode = 4;
    box->pressAxes = 4;
    input.Drag({{295, 125}, {250, 125}, {-205, 125}}, 10);
    EXPECT_EQ(box->GetRect().x, 200);
    EXPECT_EQ(box->GetRect().width, 1);
}

TEST_F(InputTest, MovingNearTheParentsRightEdgeScrollsItAtTheEdgeSpeed)
{
    const RCPtr<InputControl> box = Control(top, u"box", 100, 100, 50, 50);
    box->followsLayoutRules = true;
    box->pressMode = 3;
    box->pressAxes = 1;
    input.Move(125, 125);
    input.Press(1, 125, 125);
    input.Move(200, 125);
    EXPECT_FALSE(top->IsAutoScrolling(0));
    // The pointer 10 pixels inside the right edge of a 400-wide view.
    input.Move(390, 125);
    EXPECT_TRUE(top->IsAutoScrolling(0));
    EXPECT_EQ(top->GetAutoScrollSpeed(0), (20 + 1) * 15.0);
    input.Release(1, 390, 125);
    EXPECT_FALSE(top->IsAutoScrolling(0));
}

// A control that takes dropped controls (or refuses them) and logs the
// drop conversation.
class DropTarget : public InputControl
{
public:
    DropTarget(const RCPtr<QL::LControl>& parent, const QL::WString& name) : InputControl(parent, name) {}
    bool accepts = true;
    // Accepts when asked a second time, so that a search that goes round in
    // circles ends on it (and shows) instead of hanging.
    bool acceptsWhenAskedAgain = false;
    int32_t asked = 0;
    std::vector<std::string> drops;

protected:
    bool CanAcceptDrop(const RCPtr<QL::LControl>&) override
    {
        ++asked;
        return accepts || (acceptsWhenAskedAgain && asked > 1);
    }
    void OnDragEnter(const RCPtr<QL::LControl>& c) override { drops.push_back("enter " + U8(c->GetName())); }
    void OnDragOver(const RCPtr<QL::LControl>&, const PointL&) override
    {
        if (drops.empty() || drops.back() != "over")
            drops.push_back("over");
    }
    void OnDragLeave(const RCPtr<QL::LControl>& c) override { drops.push_back("leave " + U8(c->GetName())); }
    QLRESULT AcceptDrop(const RCPtr<QL::LControl>& c) override
    {
        drops.push_back("accept " + U8(c->GetName()));
        return S_OK;
    }
};

RCPtr<DropTarget> Target(const RCPtr<QL::LControl>& parent, const char16_t* name, double x, double y, double w,
                         double h, bool accepts)
{
    RCPtr<DropTarget> c(new DropTarget(parent, QL::WString(name)));
    c->Initialize();
    c->SetSkinned(true);
    c->AddLook(qlharness::SolidLook::Create(0xFF404040u));
    c->SetLookWeight(0, 1.0f, true);
    qlharness::PlaceWithRules(*c, x, y, w, h);
    c->accepts = accepts;
    return c;
}

// A control that is dragged and dropped (drag mode 1 on both axes).
RCPtr<InputControl> DraggableItem(const RCPtr<QL::LControl>& parent)
{
    const RCPtr<InputControl> item = Control(parent, u"item", 10, 10, 30, 30);
    item->followsLayoutRules = true;
    item->pressMode = 1;
    item->pressAxes = 3;
    return item;
}

TEST_F(InputTest, DraggedControlIsDroppedOnTheNearestAcceptingControlAlongTheClippingChain)
{
    const RCPtr<DropTarget> bin = Target(top, u"bin", 200, 0, 150, 150, true);
    const RCPtr<DropTarget> slot = Target(bin, u"slot", 0, 0, 50, 50, false);  // refuses, clipped to bin
    const RCPtr<InputControl> item = DraggableItem(top);

    input.Move(20, 20);
    input.Press(1, 20, 20);
    input.Move(30, 20);
    EXPECT_FALSE(item->GetClipToParent()) << "drawn anywhere while dragged";
    EXPECT_TRUE(item->GetLayout()->XPosition.IsDocked);
    input.Move(220, 20);  // over the slot, which refuses: its parent takes it
    input.Move(225, 25);
    EXPECT_EQ(bin->drops, (std::vector<std::string>{"enter item", "over"}));
    EXPECT_TRUE(slot->drops.empty());
    input.Release(1, 225, 25);
    EXPECT_EQ(bin->drops, (std::vector<std::string>{"enter item", "over", "accept item", "leave item"}));
    EXPECT_TRUE(item->GetClipToParent());
    EXPECT_FALSE(item->GetLayout()->XPosition.IsDocked);

    // Dragged over the bin and away again: it leaves, nothing is dropped.
    bin->drops.clear();
    input.Move(225, 25);
    input.Press(1, 225, 25);
    input.Move(230, 25);
    input.Move(100, 250);
    input.Release(1, 100, 250);
    EXPECT_EQ(bin->drops, (std::vector<std::string>{"enter item", "over", "leave item"}));
}

TEST_F(InputTest, DropSearchLooksBehindARefusingUnclippedControlAndNotIntoItsChildren)
{
    const RCPtr<DropTarget> bin = Target(top, u"bin", 200, 0, 150, 150, true);
    const RCPtr<DropTarget> shelf = Target(top, u"shelf", 200, 0, 100, 100, false);
    shelf->SetClipToParent(false);
    const RCPtr<DropTarget> slot = Target(shelf, u"slot", 0, 0, 50, 50, false);  // refuses, clipped to the shelf
    for (const RCPtr<DropTarget>& c : {shelf, slot})
        c->acceptsWhenAskedAgain = true;
    const RCPtr<InputControl> item = DraggableItem(top);

    input.Move(20, 20);
    input.Press(1, 20, 20);
    input.Move(30, 20);
    input.Move(220, 20);  // over the slot: it and the shelf refuse, the bin behind them takes it
    EXPECT_EQ(slot->asked, 1);
    EXPECT_EQ(shelf->asked, 1);
    EXPECT_EQ(bin->drops, (std::vector<std::string>{"enter item", "over"}));
    EXPECT_TRUE(slot->drops.empty());
    EXPECT_TRUE(shelf->drops.empty());
    input.Release(1, 220, 20);
    EXPECT_EQ(bin->drops, (std::vector<std::string>{"enter item", "over", "accept item", "leave item"}));
    for (const RCPtr<DropTarget>& c : {bin, shelf, slot})
        EXPECT_FALSE(c->IsHitTestExcluded()) << U8(c->GetName());
}

TEST_F(InputTest, DraggedControlShowsTheDropCursorsAndTheArrowAfterTheDrop)
{
    const RCPtr<DropTarget> bin = Target(top, u"bin", 200, 0, 150, 150, true);
    const RCPtr<InputControl> item = DraggableItem(top);
    window->SetNamedCursor(QL::WString(u"UI_CURSOR_WAIT"));

    struct Step
    {
        const char* what;
        int32_t x, y;
        bool release;
        const char* expectCursor;
    };
    const Step steps[] = {
        {"dragging with no target yet: unchanged", 30, 20, false, "UI_CURSOR_WAIT"},
        {"over a control that takes it", 220, 20, false, "UI_CURSOR_DROP_MOVE"},
        {"still over it", 225, 25, false, "UI_CURSOR_DROP_MOVE"},
        {"off the target", 100, 250, false, "UI_CURSOR_NO_DROP"},
        {"back over it", 230, 30, false, "UI_CURSOR_DROP_MOVE"},
        {"dropped: the default cursor", 230, 30, true, "UI_CURSOR_ARROW"},
    };
    input.Move(20, 20);
    input.Press(1, 20, 20);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.release)
            input.Release(1, step.x, step.y);
        else
            input.Move(step.x, step.y);
        EXPECT_EQ(app.CursorName(services.GetCursor()), step.expectCursor);
    }
    EXPECT_EQ(bin->drops.back(), "leave item");
}

TEST_F(InputTest, FlickStartsOnlyForAFastRecentReleaseAndThenSlowsDown)
{
    struct Case
    {
        const char* what;
        int32_t pixels;      // pointer moved up by this much ...
        uint32_t moveMs;     // ... in this time
        uint32_t releaseMs;  // released this long after the last move
        bool flick;
    };
    const Case cases[] = {
        {"1000 px/s released after 99 ms", 1000, 1000, 99, true},
        {"released after 100 ms", 1000, 1000, 100, false},
        {"999 px/s", 999, 1000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first move starts the drag; the second one flicks.
        const RCPtr<InputControl> list = StartFlickDrag(100, 50);
        app.Clock().Advance(c.moveMs);
        input.Move(50, 50 - c.pixels);
        EXPECT_EQ(list->GetScrollOffset().y, c.pixels);
        app.Clock().Advance(c.releaseMs);
        input.Release(1, 50, 50 - c.pixels);
        EXPECT_EQ(list->IsKineticScrolling(1), c.flick);
        EXPECT_FALSE(list->IsAutoScrolling(0));
        list->Detach();
    }
}

TEST_F(InputTest, FlickVelocityAveragesMovesCloseTogetherAndStartsAfreshAfterAPause)
{
    // The move that starts the drag has no time of its own yet.
    const RCPtr<InputControl> list = StartFlickDrag(280, 250);
    EXPECT_EQ(list->GetFlickVelocity().y, 0);
    struct Step
    {
        const char* what;
        uint32_t ms;
        int32_t y;
        double velocity;
    };
    const Step steps[] = {
        {"the first measured move: its own speed", 100, 149, 101 / 0.1},
        {"50 ms later: the mean of the new speed and the old", 50, 99, (50 / 0.05 + 101 / 0.1) / 2},
        {"after 200 ms: its own speed again", 200, 89, 10 / 0.2},
        {"soon after that: the mean again", 100, 79, (10 / 0.1 + 10 / 0.2) / 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        app.Clock().Advance(step.ms);
        input.Move(50, step.y);
        EXPECT_DOUBLE_EQ(list->GetFlickVelocity().y, step.velocity);
    }
    input.Release(1, 50, 79);
}

TEST_F(InputTest, FlickKeepsItsSpeedForASecondThenLosesAThousandPixelsPerSecondEachSecond)
{
    const RCPtr<InputControl> list = StartFlickDrag(100, 50);
    app.Clock().Advance(100);
    input.Move(50, -50);  // 100 px in 0.1 s: 1000 px/s
    input.Release(1, 50, -50);
    ASSERT_TRUE(list->IsKineticScrolling(1));
    const double start = list->GetScrollOffset().y;
    // Idle ticks 200 ms apart: 200 px each for a second, then 160, 120, 80,
    // 40 as the speed drops by 200 px/s per tick, then it stops.
    const double expected[] = {200, 400, 600, 800, 1000, 1200, 1360, 1480, 1560, 1600, 1600};
    for (double e : expected) {
        input.Idle(200);
        EXPECT_EQ(list->GetScrollOffset().y - start, e);
    }
    EXPECT_FALSE(list->IsAutoScrolling(1));
    EXPECT_EQ(list->GetIdleRequestCount(), 0);
}

} // namespace
} // namespace control_test
