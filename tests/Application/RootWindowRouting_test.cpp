// Input routing through the root window: presses, releases, double clicks,
// moves, wheel and keys reach the right control with the right parameters;
// the capture control takes everything; the dirty region is cut to the
// client area; closes wait for the idle drain.
#include "ControlHarness.h"
#include "TextHelpers.h"

#include <ql/Control.h>
#include <ql/InputParams.h>
#include <ql/KeyCode.h>
#include <ql/Look.h>
#include <ql/RootWindow.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using QL::PointL;
using QL::RCPtr;
using qltest::U8;

// Shared by every probe, so one list shows the order of events across controls as well as within
// one. Being global, it outlives each test; the fixture empties it and Take drains it.
std::vector<std::string> g_log;

// A control that logs every input operation with its parameters.
class InputProbe : public QL::LControl
{
public:
    InputProbe(const RCPtr<QL::LControl>& parent, const char16_t* name) : QL::LControl(parent, QL::WString(name)) {}

    // Without a look, one that only answers hit tests; painting tests give
    // one that fills the control.
    static RCPtr<InputProbe> Make(const RCPtr<QL::LControl>& parent, const char16_t* name, double x, double y,
                                  double w, double h, const RCPtr<QL::LLook>& look = nullptr)
    {
        // Make tells the parent nothing about its new child. Callers add their children first and
        // then call GetChildren().Changed() on the parent themselves.
        RCPtr<InputProbe> control(new InputProbe(parent, name));
        control->Initialize();
        control->SetSkinned(true);
        // This is look 0, the one selected below. A test that adds another look gets index 1 and
        // has to select it, as the border test does.
        control->AddLook(look ? look : RCPtr<QL::LLook>(qlharness::SolidLook::Create(0xFF808080)));
        control->SelectLook(0);
        qlharness::PlaceWithRules(*control, x, y, w, h);
        return control;
    }

    // What both wheel handlers return. S_OK counts as used and ends the routing; S_FALSE makes the
    // root window offer the same wheel step to the focus control.
    QLRESULT wheelAnswer = S_OK;

    std::string Name() const { return U8(GetName()); }
    QLRESULT OnMouseEnter() override { return Log("enter"); }
    QLRESULT OnMouseLeave() override { return Log("leave"); }
    QLRESULT OnMouseMove(const RCPtr<QL::LPointWithModifiersParam>& p) override
    {
        return Log("move " + Point(p->X, p->Y));
    }
    QLRESULT OnMouseDown(const RCPtr<QL::LMouseButtonParam>& p) override
    {
        // Gives entries such as "down b1 (10,20) dbl0 mod8": button, local point, double-click
        // flag, modifiers. The release entry leaves the modifiers out, so no test here checks them
        // on a release.
        return Log("down b" + std::to_string(p->Button) + " " + Point(p->X, p->Y) + " dbl" +
                   std::to_string(p->IsDoubleClick) + " mod" + std::to_string(p->Modifiers));
    }
    QLRESULT OnMouseUp(const RCPtr<QL::LMouseButtonParam>& p) override
    {
        return Log("up b" + std::to_string(p->Button) + " " + Point(p->X, p->Y) + " dbl" +
                   std::to_string(p->IsDoubleClick));
    }
    QLRESULT OnMouseWheel(const RCPtr<QL::LMouseWheelParam>& p) override
    {
        // The result of Log is dropped on purpose: the routing must see wheelAnswer, not the S_OK
        // that Log returns.
        Log("wheel d" + std::to_string(p->Direction) + " " + Point(p->X, p->Y));
        return wheelAnswer;
    }
    QLRESULT OnMouseHWheel(const RCPtr<QL::LMouseWheelParam>& p) override
    {
        // Logs no point, unlike the vertical wheel, so expectations for horizontal steps hold the
        // direction alone.
        Log("hwheel d" + std::to_string(p->Direction));
        return wheelAnswer;
    }
    QLRESULT OnKey(const RCPtr<QL::LKeyParam>& p) override
    {
        // The key is printed in decimal: 0x41 appears as "key 65".
        return Log("key " + std::to_string(p->GetKeyCode().GetVirtualKey()));
    }
    QLRESULT OnCaptureLost() override { return Log("capture-lost"); }
    // Focus as the keyboard code reports it to the window: the root window
    // only keeps the books.
    QLRESULT SetFocus(bool) override
    {
        // A control whose topmost ancestor is not bound to a window gets null here, and the call
        // still succeeds without doing anything.
        if (const RCPtr<QL::LRootWindow> window = Window())
            window->SetFocusControl(RCPtr<QL::LControl>(this));
        return S_OK;
    }
    QLRESULT KillFocus() override
    {
        // Clears the books only while this control is the recorded holder, so a late KillFocus
        // cannot wipe out a focus that has already moved to another control.
        if (const RCPtr<QL::LRootWindow> window = Window(); window && window->GetFocusControl().Get() == this)
            window->ClearFocusControl();
        return S_OK;
    }

private:
    RCPtr<QL::LRootWindow> Window() const
    {
        // Climbs to the topmost control and asks that one for the window, since that is the
        // control handed to SetRootControl. The result is null for a detached tree, so callers
        // test it.
        const QL::LControl* top = this;
        while (top->GetParent())
            top = top->GetParent().Get();
        return top->GetRootWindow();
    }
    static std::string Point(int32_t x, int32_t y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }
    QLRESULT Log(const std::string& text)
    {
        g_log.push_back(Name() + ":" + text);
        return S_OK;
    }
};

// A 200x100 client area with two children that do not overlap: a covers x 10 to 59 and b covers x
// 100 to 149, both y 10 to 59. A point such as (80,80) therefore hits the root alone. Local
// coordinates are the client point minus the child's origin, so (20,30) is (10,20) in a.
class RootWindowTest : public ::testing::Test
{
protected:
    RootWindowTest()
    {
        g_log.clear();
        // Puts the pointer outside the client area, so no control starts out under the mouse and
        // the first enter event shows up in the test's own log.
        services.SetPointer(-1, -1);
        root = InputProbe::Make(nullptr, u"root", 0, 0, 200, 100);
        window->SetRootControl(root);
        root->SetRect(QL::PointD{0, 0}, QL::PointD{200, 100});
        a = InputProbe::Make(root, u"a", 10, 10, 50, 50);
        b = InputProbe::Make(root, u"b", 100, 10, 50, 50);
        // Has to follow the last Make, so that the root takes both children into account.
        root->GetChildren().Changed();
        // Drops whatever building the tree logged, so each test starts from an empty log.
        g_log.clear();
    }
    // Runs before the members are destroyed, while the services and the application still exist
    // for the window to let go of.
    ~RootWindowTest() override { qlharness::ReleaseWindow(window); }

    // Routes with the pointer already at the point (no extra move first).
    void Button(int32_t action, uint32_t button, int32_t x, int32_t y, uint32_t modifiers = 0)
    {
        // Moving the pointer first matters: a press at a point other than the pointer's position
        // is preceded by a move, which would add an entry to each expected list.
        services.SetPointer(x, y);
        window->RouteMouseButton(action, button, modifiers, PointL{x, y}, 0);
    }
    std::vector<std::string> Take()
    {
        // The swap leaves g_log empty, so each call returns just the events since the previous
        // one.
        std::vector<std::string> log;
        log.swap(g_log);
        return log;
    }

    // The order of these members matters. The window keeps a pointer to services, so services is
    // declared first: it is built before the window and destroyed after it. The application comes
    // before both.
    qlharness::TestApplication app;
    qlharness::FakeWindowServices services{200, 100};
    RCPtr<QL::LRootWindow> window = QL::LRootWindow::Create(&services);
    RCPtr<InputProbe> root, a, b;
};

TEST_F(RootWindowTest, ButtonRoutingTable)
{
    struct Step
    {
        const char* what;
        int32_t action;  // 0 press, 1 release, 2 double click
        uint32_t button;
        int32_t x, y;
        bool captureA;   // a takes the capture before the step
        std::vector<std::string> expected;
    };
    // The steps run in order on one window and build on each other: the mouse-over control, the
    // capture and the double-click flag carry over. That is why "a:enter" appears just once, and
    // why a release reports the flag of the press before it. With a capturing, a press at (120,20)
    // lies over b but arrives as (110,10), the point minus a's origin (10,10), and b gets no
    // enter.
    const Step steps[] = {
        {"a press goes to the control under it, in its coordinates", 0, 1, 20, 30, false,
         {"a:enter", "a:down b1 (10,20) dbl0 mod8"}},
        {"a release without a capture control reaches nobody", 1, 1, 20, 30, false, {}},
        {"with a capture, a press over b still goes to a, relative to a", 0, 4, 120, 20, true,
         {"a:down b4 (110,10) dbl0 mod8"}},
        {"the release goes to the capture control", 1, 4, 120, 20, true, {"a:up b4 (110,10) dbl0"}},
        {"a double click carries its flag", 2, 1, 20, 30, true, {"a:down b1 (10,20) dbl1 mod8"}},
        {"and so does the release after it", 1, 1, 20, 30, true, {"a:up b1 (10,20) dbl1"}},
        {"another double click sets the flag again", 2, 1, 20, 30, true, {"a:down b1 (10,20) dbl1 mod8"}},
        {"a plain press before its release clears the flag", 0, 1, 20, 30, true, {"a:down b1 (10,20) dbl0 mod8"}},
        {"so its release has none", 1, 1, 20, 30, true, {"a:up b1 (10,20) dbl0"}},
        {"a press over no child reaches the root control", 0, 2, 80, 80, false,
         {"a:leave", "root:enter", "root:down b2 (80,80) dbl0 mod8"}},
    };
    for (const Step& step : steps) {
        // Changes the capture only when it differs from what the step wants, because setting the
        // same control again would send it another capture-lost.
        if (step.captureA && window->GetCaptureControl().Get() != a.Get())
            window->SetCaptureControl(a);
        if (!step.captureA && window->GetCaptureControl())
            window->ReleaseCaptureControl();
        // Discards anything logged by the capture change, so the comparison below sees the button
        // event alone.
        Take();
        Button(step.action, step.button, step.x, step.y, 8);
        EXPECT_EQ(Take(), step.expected) << step.what;
    }
}

TEST_F(RootWindowTest, APressAwayFromTheCursorIsPrecededByAMove)
{
    services.SetPointer(0, 0);
    // Calls the route directly instead of through Button, which would have moved the pointer to
    // the point first. The pointer is at (0,0), so the window makes up the missing move to
    // (110,20), which is (10,10) in b, and only then sends the press.
    window->RouteMouseButton(0, 1, 0, PointL{110, 20}, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"b:enter", "b:move (10,10)", "b:down b1 (10,10) dbl0 mod0"}));
}

TEST_F(RootWindowTest, NothingIsRoutedWhileTheWindowIsInactive)
{
    // The points used below lie over a and b and would produce entries in an active window, so an
    // empty log means the events were dropped.
    services.SetActive(false);
    Button(0, 1, 20, 30);
    window->RouteMouseMove(PointL{120, 20}, 0, 0);
    window->RouteMouseWheel(PointL{20, 30}, 0, 1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(RootWindowTest, MovesFollowTheCaptureAndKeepTheMouseOverCurrent)
{
    window->RouteMouseMove(PointL{20, 20}, 0, 0);
    window->RouteMouseMove(PointL{110, 20}, 0, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:enter", "a:move (10,10)", "a:leave", "b:enter", "b:move (10,10)"}));
    // From here a receives the moves wherever they happen: (115,25) lies over b but arrives as
    // (105,15), relative to a's origin.
    window->SetCaptureControl(a);
    window->RouteMouseMove(PointL{115, 25}, 0, 0);
    // While a holds the capture, b is not the mouse-over control any more.
    EXPECT_EQ(Take(), (std::vector<std::string>{"b:leave", "a:move (105,15)"}));
}

TEST_F(RootWindowTest, WheelGoesToTheHitControlThenToTheFocusWhenUnused)
{
    // b has the focus but is not under the pointer, so a wheel entry from b can only come from the
    // fallback.
    window->SetFocusControl(b);
    window->RouteMouseWheel(PointL{20, 30}, 0, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:enter", "a:wheel d1 (20,30)"})) << "client coordinates, not local";
    // With S_FALSE the event passes on to b. In the first call a answered S_OK, and b was not
    // asked.
    a->wheelAnswer = S_FALSE;
    window->RouteMouseWheel(PointL{20, 30}, 0, 3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:hwheel d3", "b:hwheel d3"}));
    // Over the root alone, which answers S_OK, so the focus control b again sees nothing.
    // Directions 0 and 1 arrive as vertical wheel steps here, 3 as a horizontal one.
    window->RouteMouseWheel(PointL{80, 80}, 0, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:leave", "root:enter", "root:wheel d0 (80,80)"}));
}

TEST_F(RootWindowTest, KeysGoToTheFocusControlOrNowhere)
{
    // Makes sure there is no focus control, so the key has no receiver and must not fall back to
    // the root or to the control under the mouse.
    window->ClearFocusControl();
    window->RouteKey(QL::LKeyParam::CreateFromWindow(QL::KeyCode(0x41, true, 0, 0)));
    EXPECT_TRUE(Take().empty());
    window->SetFocusControl(b);
    window->RouteKey(QL::LKeyParam::CreateFromWindow(QL::KeyCode(0x41, true, 0, 0)));
    EXPECT_EQ(Take(), (std::vector<std::string>{"b:key 65"}));
}

TEST_F(RootWindowTest, CaptureChangesTellTheLoser)
{
    // Null is refused rather than read as a release; ReleaseCaptureControl is the call for that.
    EXPECT_EQ(window->SetCaptureControl(nullptr), E_INVALIDARG);
    window->SetCaptureControl(a);
    // Setting the current holder again still notifies it. The two entries expected below are this
    // call and the next one, where b takes over.
    window->SetCaptureControl(a);
    window->SetCaptureControl(b);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:capture-lost", "a:capture-lost"}));
    // The window's own loss of the capture tells the holder and also clears it, so no later event
    // is sent to b as capture control.
    window->OnCaptureLost();
    EXPECT_EQ(Take(), (std::vector<std::string>{"b:capture-lost"}));
    EXPECT_FALSE(window->GetCaptureControl());
}

TEST_F(RootWindowTest, DirtyRectanglesAreCutToTheClientArea)
{
    QL::RectRegion region;
    // Takes away what setting up the window invalidated; otherwise the first case would see those
    // areas merged into its own.
    window->TakeDirtyRegion(region);
    services.ClearInvalidated();
    struct Case
    {
        int32_t x, y, w, h;
        bool added;
        QL::RectL expected;
    };
    // The first rectangle runs from -5 to 15 on both axes, which leaves 15x15 at the origin. The
    // second would end at 210 and 110 and is cut to 10x10. The third starts at x 200, one past the
    // last column, so nothing is left of it, and the fourth has no width.
    const Case cases[] = {
        {-5, -5, 20, 20, true, {0, 0, 15, 15}},
        {190, 90, 20, 20, true, {190, 90, 10, 10}},
        {200, 0, 10, 10, false, {}},
        {0, 0, 0, 10, false, {}},
    };
    for (const Case& c : cases) {
        services.ClearInvalidated();
        window->InvalidateRect(c.x, c.y, c.w, c.h);
        // Taking the region also empties it, so each pass of the loop measures its own rectangle.
        // False means nothing was pending.
        const bool any = window->TakeDirtyRegion(region);
        EXPECT_EQ(any, c.added) << c.x;
        if (!c.added) {
            EXPECT_TRUE(services.GetInvalidated().empty()) << "the native window is told nothing";
            continue;
        }
        QL::RectL bounds;
        region.GetBounds(bounds);
        EXPECT_EQ(bounds.x, c.expected.x);
        EXPECT_EQ(bounds.y, c.expected.y);
        EXPECT_EQ(bounds.width, c.expected.width);
        EXPECT_EQ(bounds.height, c.expected.height);
        ASSERT_EQ(services.GetInvalidated().size(), 1u);
    }
    // Marks the whole client area without a rectangle being given, hence the 200x100 bounds.
    window->SetFullRepaint();
    ASSERT_TRUE(window->TakeDirtyRegion(region));
    QL::RectL bounds;
    region.GetBounds(bounds);
    EXPECT_EQ(bounds.width, 200);
    EXPECT_EQ(bounds.height, 100);
}

TEST_F(RootWindowTest, TheInvalidRegionStaysExactForAFewRectanglesAndBoundedForMany)
{
    QL::RectRegion region;
    window->TakeDirtyRegion(region);
    // A few apart: only they are painted.
    window->InvalidateRect(0, 0, 10, 10);
    window->InvalidateRect(50, 50, 10, 10);
    window->InvalidateRect(120, 20, 5, 5);
    ASSERT_TRUE(window->TakeDirtyRegion(region));
    EXPECT_EQ(region.GetRectCount(), 3u);
    // The arguments are left, top, right and bottom edges, not a size. The area lies in the gap
    // between the first two rectangles, inside their common bounding box, so a region merged into
    // one box would fail here.
    EXPECT_FALSE(region.IntersectsRect(20, 20, 40, 40));
    // A layout's worth: few rectangles, every invalidated pixel still in them.
    std::vector<QL::RectL> many;
    // Makes 14 rows of 22 rectangles, 308 in total, each 4x3 with gaps between them. The last one
    // ends at (193,94), inside the client area, so none is cut and each can be checked in full
    // below.
    for (int32_t y = 0; y < 95; y += 7)
        for (int32_t x = 0; x < 195; x += 9)
            many.push_back({x, y, 4, 3});
    for (const QL::RectL& r : many)
        window->InvalidateRect(r.x, r.y, r.width, r.height);
    ASSERT_TRUE(window->TakeDirtyRegion(region));
    // The region may merge rectangles and cover more than was asked for, but must stay at 32 or
    // fewer. The loop below then checks the first and last pixel of each original rectangle, so
    // merging must not lose any of these corners.
    EXPECT_LE(region.GetRectCount(), 32u);
    for (const QL::RectL& r : many)
        EXPECT_TRUE(region.IntersectsRect(r.x, r.y, r.x + 1, r.y + 1) &&
                    region.IntersectsRect(r.x + r.width - 1, r.y + r.height - 1, r.x + r.width, r.y + r.height))
            << r.x << "," << r.y;
}

TEST_F(RootWindowTest, ACloseWaitsForTheDrain)
{
    // The request is only recorded; the services hear of it, with the same code 7, when
    // ProcessNotifications runs.
    EXPECT_EQ(window->RequestClose(7), S_OK);
    EXPECT_TRUE(services.GetCloses().empty());
    window->ProcessNotifications(true);
    EXPECT_EQ(services.GetCloses(), (std::vector<int32_t>{7}));
    window->ProcessNotifications(true);
    EXPECT_EQ(services.GetCloses().size(), 1u) << "one request, one close";
    // Without services there is nobody to pass a close to, so the request fails at once instead of
    // waiting for a drain.
    window->ClearWindowServices();
    EXPECT_EQ(window->RequestClose(1), E_FAIL);
}

// The constraint lays a fresh root control out at the proposed size: its
// rules against that size, the work area (client coordinates) and the
// cursor, then its minimum and maximum, each side at least 1.
TEST_F(RootWindowTest, AProposedSizeIsFittedToTheRootControlsLayout)
{
    using QL::LLayoutDescriptor;
    using QL::LSizeLimit;
    using QL::LSizeRules;
    using Setup = std::function<void(LLayoutDescriptor&)>;
    // Work area (0, 24, 800, 576) with the client origin at (100, 50) on the
    // screen: the work area's right and bottom edges lie at client 700, 550.
    app.SetWorkArea(QL::RectL{0, 24, 800, 576});
    // The origin turns screen edges into client ones. Half the work area's width ends at 400 on
    // the screen, so at 300 in the client; half its height ends at 24 + 288 = 312, so at 262.
    services.SetScreenOrigin(100, 50);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        Setup setup;
        int32_t w, h;
        int32_t ew, eh;
        int32_t changed;
    };
    // Each row gives the proposed size, the fitted size and the returned flag, which is 1 when
    // either side changed. An unlimited side keeps its proposal, as 5000 does with a maximum of 0.
    const Case cases[] = {
        {"no limits: the size fills the proposal", [](LLayoutDescriptor&) {}, 300, 200, 300, 200, 0},
        {"below the minimum", [](LLayoutDescriptor& l) { l.XMinSize.Abs = 50; }, 20, 30, 50, 30, 1},
        {"above the maximum", [](LLayoutDescriptor& l) { l.YMaxSize.Abs = 120; }, 300, 200, 300, 120, 1},
        {"a maximum of 0 is none", [](LLayoutDescriptor& l) { l.XMaxSize.Abs = 0; }, 5000, 40, 5000, 40, 0},
        {"the maximum wins over the minimum",
         [](LLayoutDescriptor& l) {
             // The maximum is applied after the minimum: 100 is raised to 400 and then cut to 300.
             l.XMinSize.Abs = 400;
             l.XMaxSize.Abs = 300;
         },
         100, 40, 300, 40, 1},
        {"sized to the work area's far edges in client coordinates",
         [](LLayoutDescriptor& l) {
             // At the root there is no parent control, so a rule against RefParent measures the
             // work area. The full share reaches its far edges, 700 and 550 in client coordinates,
             // whatever was proposed.
             l.XSize = LSizeRules{QL::RefParent, QL::WString(), 1, 0};
             l.YSize = LSizeRules{QL::RefParent, QL::WString(), 1, 0};
         },
         300, 200, 700, 550, 1},
        {"half the work area, from the client's left edge",
         [](LLayoutDescriptor& l) { l.XSize = LSizeRules{QL::RefParent, QL::WString(), 0.5f, 0}; }, 250, 200, 300,
         200, 1},
        {"half the work area's height, from the client's top edge",
         [](LLayoutDescriptor& l) { l.YSize = LSizeRules{QL::RefParent, QL::WString(), 0.5f, 0}; }, 300, 200, 300,
         262, 1},
        {"a name at the top measures against the cursor",
         [](LLayoutDescriptor& l) { l.XSize = LSizeRules{QL::RefSizeNamed, u"any", 0, 5}; }, 300, 200, 155, 200, 1},
        {"a minimum bound to the children's box",
         [](LLayoutDescriptor& l) {
             // The children's box runs from a's left edge at 10 to b's right edge at 150, and from
             // 10 to 60 down, so it is 140x50. Binding to b instead uses its far edge, 150, which
             // includes the offset from the root's own edge.
             l.XMinSize = LSizeLimit{true, u"Children", 1, 0};
             l.YMinSize = LSizeLimit{true, u"Children", 1, 0};
         },
         100, 30, 140, 50, 1},
        {"a maximum bound to a child's far edge",
         [](LLayoutDescriptor& l) { l.XMaxSize = LSizeLimit{true, u"b", 1, 0}; }, 300, 80, 150, 80, 1},
        {"a negative proposal becomes 1", [](LLayoutDescriptor&) {}, -20, 0, 1, 1, 1},
        {"a negative maximum gives the smallest window, not a negative one",
         [](LLayoutDescriptor& l) { l.XMaxSize.Abs = -10; }, 300, 200, 1, 200, 1},
        {"an endless minimum leaves the proposal",
         [inf](LLayoutDescriptor& l) { l.YMinSize.Abs = inf; }, 300, 200, 300, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root control for each case keeps one case's layout changes out of the next.
        const RCPtr<InputProbe> fresh = InputProbe::Make(nullptr, u"root", 0, 0, 200, 100);
        window->SetRootControl(fresh);
        InputProbe::Make(fresh, u"a", 10, 10, 50, 50);
        InputProbe::Make(fresh, u"b", 100, 10, 50, 50);
        fresh->GetChildren().Changed();
        // For the rule measured against the cursor: x 150 plus the rule's offset of 5 gives the
        // expected width of 155.
        services.SetPointer(150, 60);
        // Has to come after SetRootControl, which resets the root control's position and size
        // rules to fill the client area and would overwrite the ones set here.
        c.setup(*fresh->GetLayout());
        int32_t w = c.w, h = c.h;
        // Both sides are passed by reference and come back fitted, so the locals are copies of the
        // case's values.
        EXPECT_EQ(window->ConstrainClientSize(w, h), c.changed);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
        window->SetRootControl(nullptr);
    }
}

// A root control with a 4-pixel left border whose width limit follows its
// children's box (140 wide): the box limits the client area, the border comes
// on top, so fitting the fitted size again changes nothing and a window
// refitted on every size change stays put instead of growing by its border.
TEST_F(RootWindowTest, LimitsFollowingTheChildrenBoundTheClientAreaAndFittingTwiceIsStable)
{
    struct Case
    {
        const char* what;
        bool minimum;
        int32_t w;
        int32_t ew;
    };
    // The limit on the whole width is 140 for the children plus 4 for the border, 144. A width of
    // 142 leaves 138 for the client area: too little for the minimum, so it grows to 144, but
    // within the maximum, so it stays.
    const Case cases[] = {
        {"a minimum that applies", true, 100, 144},
        {"a minimum that does not apply", true, 300, 300},
        {"a maximum that applies", false, 300, 144},
        {"a maximum that does not apply", false, 100, 100},
        {"a minimum met by the size but not by its client area", true, 142, 144},
        {"a maximum passed by the size but not by its client area", false, 142, 142},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<InputProbe> fresh = InputProbe::Make(nullptr, u"root", 0, 0, 200, 100);
        // Adds a second look, index 1, whose first border width is the 4-pixel left one; the other
        // three sides have none. It has to be selected to take effect.
        fresh->AddLook(qlharness::SolidLook::Create(0xFF000000u, 4, 0, 0, 0));
        fresh->SelectLook(1);
        window->SetRootControl(fresh);
        InputProbe::Make(fresh, u"a", 10, 10, 50, 50);
        InputProbe::Make(fresh, u"b", 100, 10, 50, 50);
        fresh->GetChildren().Changed();
        const QL::LSizeLimit children{true, u"Children", 1, 0};
        (c.minimum ? fresh->GetLayout()->XMinSize : fresh->GetLayout()->XMaxSize) = children;
        int32_t w = c.w, h = 100;
        window->ConstrainClientSize(w, h);
        EXPECT_EQ(w, c.ew);
        // Feeds the fitted width back in. If the border were left out of the comparison or added a
        // second time, this call would report a change.
        int32_t again = w;
        EXPECT_EQ(window->ConstrainClientSize(again, h), 0);
        EXPECT_EQ(again, c.ew);
        window->SetRootControl(nullptr);
    }
}

TEST_F(RootWindowTest, WithoutARootControlOnlyTheSmallestSizeApplies)
{
    window->SetRootControl(nullptr);
    struct Case
    {
        int32_t w, h;
        int32_t ew, eh;
        int32_t changed;
    };
    // With no layout to ask, the lower bound of 1 on each side is all that is left: 0 and -5 both
    // become 1, while 70000 passes because there is no upper bound.
    const Case cases[] = {{30, 40, 30, 40, 0}, {0, -5, 1, 1, 1}, {70000, 1, 70000, 1, 0}};
    for (const Case& c : cases) {
        int32_t w = c.w, h = c.h;
        EXPECT_EQ(window->ConstrainClientSize(w, h), c.changed) << c.w;
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

// --- Painting, the root control and focus ---------------------------------------

std::vector<std::string> g_drawn;
// The draw function that was installed before LogDraw. LogDraw passes each call on to it, so it
// must be set before a paint starts.
QL::LRootWindow::DrawFunction g_collect = nullptr;

// Logs each control drawn with its pass, then collects as a paint does.
QLRESULT LogDraw(QL::LControl& control, QL::LRenderer& renderer, const QL::RectRegion& region,
                 std::vector<RCPtr<QL::LControl>>& unclipped, int32_t pass)
{
    // Logged before the call is passed on, so a control appears ahead of the unclipped ones drawn
    // from within its own pass.
    g_drawn.push_back(U8(control.GetName()) + ":" + std::to_string(pass));
    return g_collect(control, renderer, region, unclipped, pass);
}

TEST(RootWindowPaint, UnclippedControlsAreDrawnOnceEachInZOrderAfterTheTreeEvenWhenNested)
{
    qlharness::TestApplication app;
    qlharness::FakeWindowServices services{200, 100};
    const RCPtr<qlharness::RecordingRenderer> renderer = qlharness::RecordingRenderer::Create();
    const RCPtr<QL::LRootWindow> window = QL::LRootWindow::Create(renderer, &services);
    const RCPtr<InputProbe> root = InputProbe::Make(nullptr, u"root", 0, 0, 200, 100);
    window->SetRootControl(root);
    struct Node
    {
        const char16_t* name;
        const char16_t* parent;
        bool clip;
        int32_t z;
    };
    // u1 holds an unclipped child of its own; u2 sits below a clipped control,
    // so it is collected first (clipped controls paint first) though its
    // ZOrder puts it last.
    const Node nodes[] = {
        {u"u1", u"root", false, 5}, {u"v", u"u1", false, 0}, {u"c", u"root", true, 0}, {u"u2", u"c", false, 9},
    };
    // Lets each node find its parent by name. A node must be listed after its parent, because
    // looking up a name not yet entered would yield a null parent.
    std::map<std::u16string, RCPtr<QL::LControl>> controls{{u"root", root}};
    for (const Node& node : nodes) {
        const RCPtr<QL::LControl> parent = controls[node.parent];
        const RCPtr<InputProbe> control = InputProbe::Make(parent, node.name, 10, 10, 20, 20);
        control->GetLayout()->ClipToParent = node.clip;
        control->GetLayout()->ZOrder = node.z;
        parent->GetChildren().Changed();
        controls[node.name] = control;
    }
    g_drawn.clear();
    // The draw function is static and so shared by all windows. The previous one is kept for
    // LogDraw to call and is put back after the paint, so later tests do not log through this
    // hook.
    g_collect = QL::LRootWindow::SetDrawFunction(&LogDraw);
    QL::RectRegion region;
    region.AddRect(0, 0, 200, 100);
    renderer->BeginFrame(200, 100);
    window->Paint(region);
    renderer->EndFrame();
    QL::LRootWindow::SetDrawFunction(g_collect);
    // A nested pass for u1 collects v into a list of its own: u2, collected
    // by the outer pass, is still drawn, after u1 by its ZOrder.
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"root:0", "u1:1", "v:1", "u2:1"}));
    qlharness::ReleaseWindow(window);
}

TEST(RootWindowPaint, AnUnclippedChildIsDrawnWhereAClippedOneWouldBe)
{
    qlharness::TestApplication app;
    qlharness::FakeWindowServices services{300, 200};
    const RCPtr<qlharness::RecordingRenderer> renderer = qlharness::RecordingRenderer::Create();
    const RCPtr<QL::LRootWindow> window = QL::LRootWindow::Create(renderer, &services);
    const RCPtr<InputProbe> root = InputProbe::Make(nullptr, u"root", 0, 0, 300, 200);
    window->SetRootControl(root);
    const RCPtr<InputProbe> parent = InputProbe::Make(root, u"parent", 40, 30, 150, 120);
    // The look has a colour of its own, so the child's fill can be told apart from the others
    // among the recorded operations.
    const RCPtr<InputProbe> child = InputProbe::Make(parent, u"child", 25, 15, 40, 30, qlharness::FillLook(0xFF2040C0));
    root->GetChildren().Changed();
    parent->GetChildren().Changed();
    // Paints one whole frame with the given clip setting and returns the child's fills with their
    // clip rectangles as text. ClearOps drops the previous frame, so the two calls can be compared
    // directly.
    const auto childFills = [&](bool clip) {
        child->SetClipToParent(clip);
        QL::RectRegion region;
        region.AddRect(0, 0, 300, 200);
        renderer->ClearOps();
        renderer->BeginFrame(300, 200);
        window->Paint(region);
        renderer->EndFrame();
        std::vector<std::string> fills;
        for (const qlharness::DrawOp& op : renderer->GetOps())
            if (op.kind == qlharness::DrawOp::FillRect && (op.argb & 0xFFFFFF) == 0x2040C0) {
                const auto text = [](const QL::RectD& r) {
                    return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " +
                           std::to_string(int(r.width)) + "x" + std::to_string(int(r.height));
                };
                fills.push_back(text(op.rect) + " clip " + text(op.clip));
            }
        return fills;
    };
    // The offsets add up: 40 + 25 = 65 and 30 + 15 = 45. An unclipped child is drawn in a separate
    // pass, so it would land elsewhere if its parent's offset were lost there.
    const std::vector<std::string> expected{"65,45 40x30 clip 65,45 40x30"};
    EXPECT_EQ(childFills(true), expected);
    EXPECT_EQ(childFills(false), expected);
    qlharness::ReleaseWindow(window);
}

TEST_F(RootWindowTest, TheRootControlFillsTheClientAreaAndTakesTheFocus)
{
    const RCPtr<InputProbe> next = InputProbe::Make(nullptr, u"next", 0, 0, 10, 10);
    // This and the next two lines set values that do not fill the client area, so the checks below
    // show that SetRootControl replaced them rather than found them right.
    next->GetLayout()->XPosition.PositionAbs = 33;
    next->GetLayout()->YSize.SizeToControl = QL::RefSelf;
    next->GetLayout()->YSize.SizeAbs = 7;
    // Needed for the focus check: the new root control must be able to take the focus when it is
    // set.
    next->SetNotFocusable(false);
    services.ClearInvalidated();
    window->ClearFocusControl();
    EXPECT_EQ(window->SetRootControl(next), S_OK);
    EXPECT_EQ(window->GetRootControl().Get(), next.Get());
    EXPECT_FALSE(root->GetRootWindow()) << "the old root control is detached";
    const QL::LLayoutDescriptor& layout = *next->GetLayout();
    EXPECT_EQ(layout.XPosition.PositionToControl, QL::RefClient);
    EXPECT_EQ(layout.XPosition.PositionAbs, 0);
    EXPECT_EQ(layout.YSize.SizeToControl, QL::RefClient);
    EXPECT_EQ(layout.YSize.SizeRel, 1.0f);
    EXPECT_EQ(layout.YSize.SizeAbs, 0);
    EXPECT_EQ(window->GetFocusControl().Get(), next.Get());
    QL::RectRegion region;
    ASSERT_TRUE(window->TakeDirtyRegion(region));
    QL::RectL bounds;
    region.GetBounds(bounds);
    EXPECT_EQ(bounds.width, 200);
    EXPECT_EQ(bounds.height, 100);
}

TEST_F(RootWindowTest, FocusComesBackToTheControlThatLostIt)
{
    b->SetNotFocusable(false);
    window->SetFocusControl(b);
    // Clearing does not forget: the window keeps b as the remembered control, and RestoreFocus
    // uses it to give the focus back.
    window->ClearFocusControl();
    EXPECT_EQ(window->GetRememberedFocusControl().Get(), b.Get());
    window->RestoreFocus();
    EXPECT_EQ(window->GetFocusControl().Get(), b.Get());
}

TEST_F(RootWindowTest, ShiftTabWithOneWindowGoesToTheLastFocusableControl)
{
    a->SetNotFocusable(false);
    b->SetNotFocusable(false);
    // The tab stops set the order that the key follows: a is first with 1, b last with 2.
    a->GetLayout()->TabStop = 1;
    b->GetLayout()->TabStop = 2;
    root->GetChildren().Changed();
    struct Case
    {
        uint32_t modifiers;
        const InputProbe* expected;
    };
    // There is no other window to move to, so the key 0x09 stays in this one: without Shift it
    // goes to the first focusable control, with Shift to the last. The second case starts with the
    // focus on a, left there by the first.
    for (const Case& c : {Case{0, a.Get()}, Case{QL::KEYSTATE_SHIFT, b.Get()}}) {
        window->ActivateNextWindow(QL::LKeyParam::CreateFromWindow(QL::KeyCode(0x09, true, 0, c.modifiers)));
        EXPECT_EQ(window->GetFocusControl().Get(), c.expected) << c.modifiers;
    }
}

} // namespace
