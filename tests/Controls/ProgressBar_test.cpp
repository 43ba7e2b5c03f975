// The progress bar: overlay width and percentage for a value, the words of
// the time remaining, the estimate driven by the fake clock, a stall that
// would overflow the seconds, and skins that leave children out.
#include "ControlsTestSupport.h"

#include <ql/ProgressBar.h>

#include <climits>
#include <limits>

namespace controls_test {
namespace {

// Three stages of completeness: "bar" has all four children, "noSymbol" only the percentage label,
// and "bare" none.
const char* const kBars = R"(
<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.ProgressBar" Name="bar"><Skin Name="dark" LookList="dark"/>
    <SubControl Class="Framework.Panel" Name="activeOverlay"><Skin Name="green" LookList="green"/></SubControl>
    <SubControl Class="Framework.Label" Name="percentCompleteLabel"><Skin Name="label" LookList="label"/></SubControl>
    <SubControl Class="Framework.Label" Name="percentSymbolLabel"><Skin Name="label" LookList="label"/></SubControl>
    <SubControl Class="Framework.Label" Name="timeRemainingLabel"><Skin Name="label" LookList="label"/></SubControl>
  </SubControl>
  <SubControl Class="Framework.ProgressBar" Name="noSymbol"><Skin Name="dark" LookList="dark"/>
    <SubControl Class="Framework.Label" Name="percentCompleteLabel"><Skin Name="label" LookList="label"/></SubControl>
  </SubControl>
  <SubControl Class="Framework.ProgressBar" Name="bare"><Skin Name="dark" LookList="dark"/></SubControl>
</SubControl>)";

// Singular and plural are separate entries, so the expected texts also show which one was picked.
// The percent sign comes from the label's own entry and not from the bar.
const qlharness::StringTables kTables = {
    {"Framework",
     {{"HOURS_SINGULAR", "Hour"}, {"HOURS_PLURAL", "Hours"}, {"MINUTES_SINGULAR", "Minute"},
      {"MINUTES_PLURAL", "Minutes"}, {"SECONDS_SINGULAR", "Second"}, {"SECONDS_PLURAL", "Seconds"},
      {"REMAINING", "Remaining"}}},
    {"Framework.ProgressBar|percentSymbolLabel", {{"LABEL", "%"}}},
};

class ProgressBarTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        Build(kBars, kTables, 500, 200);
        bar = Find<QL::LProgressBar>("bar");
        ASSERT_TRUE(bar);
        // The width of 360 is the base of the overlay widths expected below: a value of 0.25 gives
        // 90 pixels.
        qlharness::PlaceWithRules(*bar, 10, 10, 360, 20);
        qlharness::PlaceWithRules(*bar->FindChild(W("activeOverlay")), 0, 0, 0, 20);
        qlharness::PlaceWithRules(*bar->FindChild(W("timeRemainingLabel")), 200, 0, 150, 20);
        qlharness::PlaceWithRules(*Find("noSymbol"), 10, 40, 360, 20);
        qlharness::PlaceWithRules(*Find("bare"), 10, 70, 360, 20);
    }
    std::string TimeText() const { return U8(bar->FindChild(W("timeRemainingLabel"))->GetText()); }
    bool TimeShown() const { return bar->FindChild(W("timeRemainingLabel"))->IsVisible(false); }

    RCPtr<QL::LProgressBar> bar;
};

TEST_F(ProgressBarTest, OverlayWidthAndPercentageFollowTheValue)
{
    constexpr double kInf = std::numeric_limits<double>::infinity(), kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double value;
        bool shown;
        double width;
        const char* percent;
    };
    // Widths are rounded to whole pixels: 0.001 x 360 = 0.36 gives 0 and hides the overlay, 0.0014
    // x 360 = 0.504 gives 1 and shows it, and 0.997 x 360 = 358.92 gives 359. The percentage is
    // rounded separately, so 99.7 reads "100" beside an overlay one pixel short. The order matters
    // for NaN, which must leave the result of the infinity before it.
    const Case cases[] = {
        {0.5, true, 180, "50"},   {0.0, false, 0, "0"},    {1.0, true, 360, "100"},  {0.25, true, 90, "25"},
        {0.001, false, 0, "0"},   {0.0014, true, 1, "0"},  {0.997, true, 359, "100"}, {0.333, true, 120, "33"},
        // Infinities clamp to the ends; NaN changes nothing.
        {kInf, true, 360, "100"}, {kNaN, true, 360, "100"}, {-kInf, false, 0, "0"},
    };
    const RCPtr<QL::LControl> overlay = bar->FindChild(W("activeOverlay"));
    const RCPtr<QL::LControl> symbol = bar->FindChild(W("percentSymbolLabel"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bar->SetValue(c.value);
        EXPECT_EQ(overlay->IsVisible(false), c.shown);
        // The width is compared only while the overlay shows; what a hidden one keeps as its width
        // is left open.
        if (c.shown) {
            EXPECT_EQ(overlay->GetRect().width, c.width);
        }
        EXPECT_EQ(U8(bar->FindChild(W("percentCompleteLabel"))->GetText()), c.percent);
        EXPECT_EQ(U8(symbol->GetText()), "%") << "the symbol is the skin's";
        // The same values go to the bar without a symbol label, whose percentage must be written
        // all the same.
        Find<QL::LProgressBar>("noSymbol")->SetValue(c.value);
        EXPECT_EQ(U8(Find("noSymbol")->FindChild(W("percentCompleteLabel"))->GetText()), c.percent);
    }
    EXPECT_EQ(bar->GetMaximum(), 100.0);
    EXPECT_FALSE(bar->IsFocusTarget());
}

TEST_F(ProgressBarTest, TimeRemainingIsWrittenInWordsAnHourAlwaysWithItsMinutes)
{
    EXPECT_FALSE(TimeShown()) << "hidden until a time is given";
    struct Case
    {
        int32_t seconds;
        const char* text;
    };
    // Leading units that are zero are dropped, but those after the first one written stay, as in
    // 3600 with its "0 Minutes 0 Seconds". Negative times count as 0. INT_MAX is 2147483647 =
    // 596523 x 3600 + 847, and 847 is 14 minutes and 7 seconds.
    const Case cases[] = {
        {0, "0 Seconds Remaining"},
        {1, "1 Second Remaining"},
        {59, "59 Seconds Remaining"},
        {61, "1 Minute 1 Second Remaining"},
        {120, "2 Minutes 0 Seconds Remaining"},
        {3600, "1 Hour 0 Minutes 0 Seconds Remaining"},
        {3661, "1 Hour 1 Minute 1 Second Remaining"},
        {7322, "2 Hours 2 Minutes 2 Seconds Remaining"},
        {-5, "0 Seconds Remaining"},
        {INT_MIN, "0 Seconds Remaining"},
        {INT_MAX, "596523 Hours 14 Minutes 7 Seconds Remaining"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        bar->SetTimeRemaining(c.seconds);
        EXPECT_TRUE(TimeShown());
        EXPECT_EQ(TimeText(), c.text);
    }
}

TEST_F(ProgressBarTest, EstimateUsesTheAverageRateAndSamplesAtMostOnceASecond)
{
    bar->SetEstimateTimeRemaining(true);
    struct Step
    {
        uint32_t advanceMs;
        double value;
        const char* text;  // null: still hidden
        bool estimating;
    };
    // The clock runs on from step to step, so the order and each advance count. The remaining time
    // is elapsed x (1 - value) / value: 10 s at 0.25 leaves 30 s, 12.5 s at 0.45 leaves 15.28,
    // shown as 15, and 12.6 s at 0.42 leaves 17.4, shown as 17.
    const Step steps[] = {
        {10000, 0.25, "30 Seconds Remaining", true},
        {500, 0.2, "30 Seconds Remaining", true},   // not above the last sample: unchanged
        {0, 0.25, "30 Seconds Remaining", true},    // equal to it: unchanged
        {1500, 0.4, "18 Seconds Remaining", true},  // 0.4 in 12 s: 0.6 more takes 18 s
        {500, 0.45, "15 Seconds Remaining", true},  // the rate counts from the start: 0.45 in 12.5 s
        {100, 0.42, "17 Seconds Remaining", true},  // the sample (0.4) stayed within the second: above it, recomputed
        {8000, 1.0, "0 Seconds Remaining", false},  // done: the estimate ends
        {1000, 0.5, "0 Seconds Remaining", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        // The time has to pass before the value is set, because setting the value is what
        // recomputes the estimate.
        app.Clock().Advance(s.advanceMs);
        bar->SetValue(s.value);
        ASSERT_TRUE(TimeShown());
        EXPECT_EQ(TimeText(), s.text);
        // Reaching 1.0 switches the estimate off for good: the later 0.5 neither restarts it nor
        // changes the text.
        EXPECT_EQ(bar->IsEstimatingTimeRemaining(), s.estimating);
    }
}

TEST_F(ProgressBarTest, AStalledEstimateSaturatesTheSecondsInsteadOfOverflowing)
{
    bar->SetEstimateTimeRemaining(true);
    // 100000 seconds for 1e-9 of the work leaves about 1e14 seconds, far beyond what an int32_t
    // holds. The text expected is the one for INT_MAX.
    app.Clock().Advance(100000000);  // more than a day for a billionth
    bar->SetValue(1e-9);
    EXPECT_EQ(TimeText(), "596523 Hours 14 Minutes 7 Seconds Remaining");
}

TEST_F(ProgressBarTest, ABarWithoutItsChildrenTakesValuesTimesAndEstimates)
{
    const RCPtr<QL::LProgressBar> bare = Find<QL::LProgressBar>("bare");
    ASSERT_TRUE(bare);
    // Each call below would normally update a child: the overlay, the percentage or the time
    // label. With none of them there, only the value and the estimate's state may change.
    bare->SetEstimateTimeRemaining(true);
    app.Clock().Advance(1000);
    bare->SetValue(0.5);
    bare->SetTimeRemaining(61);
    bare->SetValue(1.0);
    EXPECT_EQ(bare->GetValue(), 1.0);
    EXPECT_FALSE(bare->IsEstimatingTimeRemaining());
    // The bar must not have created the children it lacks.
    EXPECT_EQ(bare->GetChildren().GetCount(), 0u);
}

} // namespace
} // namespace controls_test
