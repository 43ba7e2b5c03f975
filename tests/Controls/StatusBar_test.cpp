// The status bar: texts shown at once or posted and shown at the next idle
// pass (only the latest of several), the default text from the skin, the
// program's status-text calls, and the repaint a text shown at once asks for.
#include "ControlsTestSupport.h"

#include <ql/FrameworkApp.h>
#include <ql/Label.h>
#include <ql/StatusBar.h>


namespace controls_test {
namespace {

// Drives a status bar built from skin text and compares what it shows before and after idle
// passes. A posted text waits until input.Idle runs, while SetTextNow applies any waiting text and
// then its own, so the order of calls decides which text is left showing. The fixture supplies
// Ready as the default, which GetText keeps returning while GetShownText changes. The last test
// reaches the same bar through a program object, whose status calls choose between the two ways by
// a flag.
const char* const kStatus = R"(
<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.StatusBar" Name="status" XPositionAbs="0" YPositionAbs="270" XSizeToControl="Self"
              XSizeAbs="400" YSizeToControl="Self" YSizeAbs="30"><Skin Name="dark" LookList="dark"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList>
    <SubControl Class="Framework.Label" Name="label1" XPositionAbs="4" YPositionAbs="4" XSizeToControl="Self"
                XSizeAbs="392" YSizeToControl="Self" YSizeAbs="22"><Skin Name="label" LookList="label"/></SubControl>
  </SubControl>
  <SubControl Class="Framework.StatusBar" Name="unlabelled"><Skin Name="dark" LookList="dark"/></SubControl>
</SubControl>)";

// A program whose status bar is the one the test gives it.
class StatusProgram final : public QL::LFrameworkApp
{
public:
    explicit StatusProgram(const RCPtr<QL::LControlFactory>& factory) : QL::LFrameworkApp(factory, nullptr, "-test") {}
    QL::WString GetMainControlName() const override { return W("top"); }
    uint32_t GetSettingsFile(int32_t) override { return 0; }
    QL::IIniFileManager* GetIniFileManager() override { return nullptr; }
    // Null until a test assigns statusBar, and SetStatusText answers E_FAIL for as long as it is.
    RCPtr<QL::LControl> GetStatusBar() const override { return statusBar; }
    RCPtr<QL::LControl> statusBar;

private:
    // Being private, it keeps a test from putting a StatusProgram on the stack or deleting it
    // directly; an RCPtr holds it instead.
    ~StatusProgram() override = default;
};

class StatusBarTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        // The text is keyed by class and child name. The bar named unlabelled has the same class
        // but no label1 child, so Ready does not reach it and its default text stays empty.
        Build(kStatus, {{"Framework.StatusBar|label1", {{"LABEL", "Ready"}}}});
        bar = Find<QL::LStatusBar>("status");
        ASSERT_TRUE(bar);
    }
    std::string Shown() const { return U8(bar->GetShownText()); }

    RCPtr<QL::LStatusBar> bar;
};

TEST_F(StatusBarTest, ShowsTheSkinTextAndNeverTakesTheFocus)
{
    EXPECT_EQ(Shown(), "Ready");
    EXPECT_EQ(U8(bar->GetText()), "Ready");
    EXPECT_EQ(U8(Find("label1")->GetText()), "Ready");
    EXPECT_TRUE(bar->IsNotFocusable()) << "whatever the create parameters say";
}

TEST_F(StatusBarTest, OfTextsPostedBeforeAnIdlePassOnlyTheLastShows)
{
    EXPECT_EQ(bar->PostText(W("one")), S_OK);
    EXPECT_EQ(bar->PostText(W("two")), S_OK);
    EXPECT_EQ(bar->PostText(W("three")), S_OK);
    EXPECT_EQ(Shown(), "Ready") << "nothing before the idle pass";
    // Drops the repaints recorded so far, so that the count below covers the idle pass alone.
    services.ClearInvalidated();
    input.Idle(33);
    EXPECT_EQ(Shown(), "three");
    int32_t labelRepaints = 0;
    // Rectangles are in window coordinates: the label's 4, 4 inside a bar at 0, 270 gives 4, 274.
    for (const QL::RectL& r : services.GetInvalidated())
        labelRepaints += (r.x == 4 && r.y == 274 && r.width == 392 && r.height == 22) ? 1 : 0;
    EXPECT_EQ(labelRepaints, 1) << "the earlier texts never reach the label";
    input.Idle(33);
    EXPECT_EQ(Shown(), "three");
    EXPECT_EQ(U8(bar->GetText()), "Ready") << "the default text stays the skin's";
}

TEST_F(StatusBarTest, ATextShownAtOnceComesAfterWhatWasPostedAndStays)
{
    // Left waiting on purpose: if SetTextNow did not use it up, the idle pass below would replace
    // "now" with "posted".
    bar->PostText(W("posted"));
    services.ClearInvalidated();
    EXPECT_EQ(bar->SetTextNow(W("now")), S_OK);
    EXPECT_EQ(Shown(), "now");
    input.Idle(33);
    EXPECT_EQ(Shown(), "now") << "the posted text was applied first, not after";
    int32_t x = 0, y = 0, w = 0, h = 0;
    services.GetClientRect(x, y, w, h);
    bool whole = false;
    for (const QL::RectL& r : services.GetInvalidated())
        whole = whole || (r.x == 0 && r.y == 0 && r.width == w && r.height == h);
    EXPECT_TRUE(whole) << "the whole window is repainted at once";
}

TEST_F(StatusBarTest, ABarWithoutItsLabelTakesTextsAndShowsNothing)
{
    const RCPtr<QL::LStatusBar> unlabelled = Find<QL::LStatusBar>("unlabelled");
    ASSERT_TRUE(unlabelled);
    // Both calls succeed without a label to show the text, so a caller cannot tell from the result
    // that nothing appeared.
    EXPECT_EQ(unlabelled->PostText(W("posted")), S_OK);
    EXPECT_EQ(unlabelled->SetTextNow(W("now")), S_OK);
    input.Idle(33);
    EXPECT_EQ(U8(unlabelled->GetShownText()), "");
    EXPECT_EQ(U8(unlabelled->GetText()), "");
}

TEST_F(StatusBarTest, TheProgramsStatusTextsReachItsStatusBar)
{
    RCPtr<StatusProgram> program(new StatusProgram(app.Factory()));
    program->AddRootWindow(window);
    EXPECT_EQ(program->SetStatusText(W("Loading Skin..."), true), E_FAIL) << "no status bar yet";
    program->statusBar = bar;
    EXPECT_EQ(program->SetStatusText(W("Loading Skin..."), true), S_OK);
    EXPECT_EQ(Shown(), "Loading Skin...");
    // With false the text is only posted, so the previous one stays until the idle pass; with
    // true, as above, it shows without one.
    EXPECT_EQ(program->SetStatusText(W("Open the file"), false), S_OK);
    EXPECT_EQ(Shown(), "Loading Skin...");
    input.Idle(33);
    EXPECT_EQ(Shown(), "Open the file");
    // Brings back the bar's default text, which the texts set above left untouched.
    EXPECT_EQ(program->RestoreStatusText(true), S_OK);
    EXPECT_EQ(Shown(), "Ready");
    // The window belongs to the fixture and outlives the program, so it is taken out again before
    // the last reference to the program goes.
    program->RemoveRootWindow(window);
    program = nullptr;
}

} // namespace
} // namespace controls_test
