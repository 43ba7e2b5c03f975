// The level meter: overlay length along its axis, the peak marker held and
// moved, the clip light lit by a new clip id and unlatched by a click
// through the window, values set from outside, and skins without the
// overlay, the clip light or the upper peak marker.
#include "ControlsTestSupport.h"
#include "PlacedControls.h"

#include <ql/Button.h>
#include <ql/LevelMeter.h>
#include <ql/NotificationIds.h>

#include <cmath>
#include <limits>

namespace controls_test {
namespace {

// A horizontal meter 100 x 30 (the bar in the top 20 pixels, the clip light
// below its left end), a vertical one 20 x 80, a meter with nothing but its
// look and one whose peak marker lacks its upper end.
const char* const kMeters = "<SubControl Class=\"Test.Probe\" Name=\"top\"><Skin Name=\"grey\" LookList=\"grey\"/>"
    PLACED_OPEN("Framework.LevelMeter", "meter", "dark", "10", "10", "100", "30")
      PLACED("Framework.Panel", "activeOverlay", "green", "0", "0", "0", "20")
      PLACED("Framework.Panel", "peakLo", "white", "0", "0", "2", "20")
      PLACED("Framework.Panel", "peakHi", "white", "98", "0", "2", "20")
      "<SubControl Class=\"Framework.Panel\" Name=\"lights\"><Skin Name=\"grey\" LookList=\"grey\"/>"
        PLACED("Framework.Button", "clipButton", "button", "0", "20", "10", "10")
      "</SubControl>"
    "</SubControl>"
    PLACED_OPEN("Framework.LevelMeter", "vertical", "dark", "150", "10", "20", "80")
      PLACED("Framework.Panel", "activeOverlay", "black", "0", "0", "20", "0")
      PLACED("Framework.Panel", "peakLo", "white", "0", "78", "20", "2")
      PLACED("Framework.Panel", "peakHi", "white", "0", "0", "20", "2")
    "</SubControl>"
    PLACED("Framework.LevelMeter", "bare", "dark", "10", "100", "100", "20")
    PLACED_OPEN("Framework.LevelMeter", "halfPeak", "dark", "10", "130", "100", "20")
      PLACED("Framework.Panel", "peakLo", "white", "0", "0", "2", "20")
    "</SubControl>"
    "</SubControl>";

// Holds the two meters that most tests drive, plus the horizontal meter's parts, looked up once.
// The recorder listens to the horizontal meter alone, so clicks on other controls leave no
// records.
class LevelMeterTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        // The ASSERTs below leave SetUp before the part lookups, so FindChild is not called on a
        // meter that was not found.
        Build(kMeters);
        meter = Find<QL::LLevelMeter>("meter");
        vertical = Find<QL::LLevelMeter>("vertical");
        ASSERT_TRUE(meter);
        ASSERT_TRUE(vertical);
        overlay = meter->FindChild(W("activeOverlay"));
        peak = meter->FindChild(W("peakLo"));
        // clipButton sits one level deeper, inside the "lights" panel, so it needs FindDescendant
        // where the overlay and the marker are direct children.
        light = meter->FindDescendant(W("clipButton"));
        // Just this one id is recorded. An empty Records() therefore means that no unlatching was
        // announced, not that the meter sent nothing at all.
        recorder->Listen(RCPtr<QL::LNotificationDistributor>(meter), {QL::NID_CLIPLIGHT_UNLATCHED});
    }
    // Runs even when SetUp stopped at a failed ASSERT. The recorder is made by its member
    // initializer, before SetUp, so it exists here in that case too.
    void TearDown() override { recorder->UnregisterFromAllDistributors(); }

    // Clicks the clip light through the window.
    void ClickLight()
    {
        const QL::PointD o = light->GetRootOrigin();
        // An offset of 5 by 5 hits the middle of the 10 x 10 light.
        input.Click(static_cast<int32_t>(o.x) + 5, static_cast<int32_t>(o.y) + 5);
    }

    RCPtr<QL::LLevelMeter> meter, vertical;
    RCPtr<QL::LControl> overlay, peak, light;
    RCPtr<qlharness::NotificationRecorder> recorder = qlharness::NotificationRecorder::Create();
};

TEST_F(LevelMeterTest, SetUpHidesThePartsAndKeepsThemFromTheFocus)
{
    EXPECT_FALSE(meter->IsVertical());
    EXPECT_TRUE(vertical->IsVertical());
    EXPECT_TRUE(meter->HasPeakMarker());
    EXPECT_FALSE(overlay->IsVisible(false));
    EXPECT_FALSE(peak->IsVisible(false));
    // peakHi stays hidden; its place gives the far end of the marker's travel, x = 98 here, while
    // peakLo is the part that moves and shows.
    EXPECT_FALSE(meter->FindChild(W("peakHi"))->IsVisible(false));
    for (const RCPtr<QL::LControl>& c : {RCPtr<QL::LControl>(meter), overlay, peak, light})
        EXPECT_TRUE(c->IsNotFocusable()) << U8(c->GetName());
    EXPECT_TRUE(overlay->GetUseParentToolTip());
    EXPECT_TRUE(peak->GetUseParentToolTip());
    // The overlay and the marker defer to the meter's tool tip, while the light keeps its own.
    EXPECT_FALSE(light->GetUseParentToolTip());
}

TEST_F(LevelMeterTest, ADecayingLevelUnderAHeldPeakSizesTheOverlayAndPlacesTheMarker)
{
    struct Step
    {
        double level, peak;
        bool overlayShown;
        double overlayWidth;
        bool peakShown;
        double peakX;
    };
    // The steps run in order on one meter. The width is the level times 100 and the marker's x the
    // peak times 98, both rounded to whole pixels. A part that rounds to 0 is hidden: level 0.004
    // gives 0.4, so no overlay, while 0.005 gives 0.5, so one pixel; the same 0.005 as peak gives
    // 0.49, so no marker.
    const Step steps[] = {
        {0.25, 0.25, true, 25, true, 25},   {0.9, 0.9, true, 90, true, 88},   // 98 x 0.9 = 88.2
        {0.6, 0.9, true, 60, true, 88},     {0.3, 0.9, true, 30, true, 88},   // the peak held while the level falls
        {0.004, 0.5, false, 0, true, 49},   {0.005, 0.005, true, 1, false, 0}, // 0.5 rounds up; 0.49 down
        {0.0, 0.0, false, 0, false, 0},     {1.0, 1.0, true, 100, true, 98},
        {2.0, 7.0, true, 100, true, 98},    {-1.0, -3.0, false, 0, false, 0}, // beyond the ends: held at them
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.level << " / " << s.peak);
        EXPECT_EQ(meter->SetLevel(s.level, s.peak), S_OK);
        EXPECT_EQ(overlay->IsVisible(false), s.overlayShown);
        // For a hidden part the width or x in the table is a filler and is not compared.
        if (s.overlayShown) {
            EXPECT_EQ(overlay->GetRect().width, s.overlayWidth);
            EXPECT_EQ(overlay->GetRect().height, 20) << "only the meter's axis changes";
        }
        EXPECT_EQ(peak->IsVisible(false), s.peakShown);
        if (s.peakShown) {
            EXPECT_EQ(peak->GetRect().x, s.peakX);
            EXPECT_EQ(peak->GetRect().y, 0);
        }
    }
    const double value = meter->GetValue();
    // An infinite peak is treated differently from a merely large one: 7.0 above was held at the
    // upper end and shown, whereas infinity must not bring up the marker that the last step hid.
    meter->SetLevel(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(meter->GetValue(), value) << "a level that is no number changes nothing";
    EXPECT_FALSE(peak->IsVisible(false));
}

TEST_F(LevelMeterTest, AVerticalMeterCoversThePartAboveTheLevelAndMovesItsMarkerUp)
{
    const RCPtr<QL::LControl> cover = vertical->FindChild(W("activeOverlay"));
    const RCPtr<QL::LControl> marker = vertical->FindChild(W("peakLo"));
    // The cover takes the part the level leaves free: 80 x (1 - 0.25) = 60 pixels. The marker's y
    // runs against the level: 78 x (1 - 0.5) = 39.
    vertical->SetLevel(0.25, 0.5);
    EXPECT_TRUE(cover->IsVisible(false));
    EXPECT_EQ(cover->GetRect().height, 60);
    EXPECT_EQ(cover->GetRect().width, 20);
    EXPECT_TRUE(marker->IsVisible(false));
    EXPECT_EQ(marker->GetRect().y, 39) << "halfway from the lower end (78) to the upper (0)";
    vertical->SetLevel(1.0, 1.0);
    EXPECT_FALSE(cover->IsVisible(false)) << "nothing above a full level";
    EXPECT_EQ(marker->GetRect().y, 0);
    // At level 0 the cover spans the full 80 pixels, the reverse of the horizontal meter, whose
    // overlay is hidden at 0.
    vertical->SetLevel(0.0, 0.0);
    EXPECT_EQ(cover->GetRect().height, 80);
}

TEST_F(LevelMeterTest, AValueSetFromOutsideShowsAsTheLevelWithoutPeak)
{
    // A peak has to be showing first, otherwise the last check would pass without SetValue having
    // removed anything.
    meter->SetLevel(0.3, 0.8);
    ASSERT_TRUE(peak->IsVisible(false));
    meter->SetValue(0.5);
    EXPECT_EQ(overlay->GetRect().width, 50);
    EXPECT_FALSE(peak->IsVisible(false));
}

TEST_F(LevelMeterTest, ANewClipIdLightsTheLightAndTheSameIdPutsItOutUnlessLatching)
{
    struct Step
    {
        int32_t id;
        bool lit;
    };
    // Each id is compared with the one stored by the step before. The second 2 puts the light out
    // and a third leaves it out. An id of 0 is no special "no clip" value: after 5 it is new and
    // lights the light.
    const Step unlatched[] = {{1, true}, {2, true}, {2, false}, {2, false}, {5, true}, {0, true}, {0, false}};
    for (const Step& s : unlatched) {
        SCOPED_TRACE(s.id);
        meter->SetLevel(0.5, 0.5, s.id);
        EXPECT_EQ(meter->IsClipLit(), s.lit);
        EXPECT_EQ(meter->GetClipId(), s.id);
    }
    meter->SetLevel(0.5, 0.5, 1);
    ASSERT_TRUE(meter->IsClipLit());
    // Leaving out the third argument reuses the stored id, here 1, so the call counts as a repeat
    // and puts the light out.
    meter->SetLevel(0.4, 0.5);
    EXPECT_FALSE(meter->IsClipLit()) << "the stored id is the same id";

    ASSERT_EQ(meter->SetClipLatching(true), S_OK);
    // The stored id is still 1, so 2 is new and lights the light. The next two calls, one
    // repeating the id and one omitting it, would each put out an unlatched light.
    meter->SetLevel(0.5, 0.5, 2);
    meter->SetLevel(0.5, 0.5, 2);
    meter->SetLevel(0.5, 0.5);
    EXPECT_TRUE(meter->IsClipLit()) << "a latched light stays lit";
    meter->SetClipId(9);
    EXPECT_EQ(meter->GetClipId(), 9);
}

TEST_F(LevelMeterTest, AClickOnTheLatchedLitLightUnlatchesItAndTellsTheListeners)
{
    // The three clicks cover latching off, latching on with a dark light, and latching on with a
    // lit one; the last alone may produce a record.
    ClickLight();
    EXPECT_TRUE(recorder->Records().empty()) << "latching is off: clicks are not the meter's";
    ASSERT_EQ(meter->SetClipLatching(true), S_OK);
    ClickLight();
    EXPECT_TRUE(recorder->Records().empty()) << "a dark light stays dark, silently";
    meter->SetLevel(0.9, 0.9, 3);
    ASSERT_TRUE(meter->IsClipLit());
    ClickLight();
    EXPECT_FALSE(meter->IsClipLit());
    // Must be an ASSERT, since the next line reads Records()[0] and needs that entry to exist.
    ASSERT_EQ(recorder->Ids(), std::vector<std::string>{"NID_CLIPLIGHT_UNLATCHED"});
    EXPECT_EQ(recorder->Records()[0].sender, "meter");

    // Id 4 differs from the stored 3, so the light is lit again before the latch is set a second
    // time.
    meter->SetLevel(0.9, 0.9, 4);
    ASSERT_EQ(meter->SetClipLatching(true), S_OK);
    EXPECT_FALSE(meter->IsClipLit()) << "setting the latch puts the light out, also when unchanged";
    ASSERT_EQ(meter->SetClipLatching(false), S_OK);
    meter->SetLevel(0.9, 0.9, 5);
    // Drops the record of the earlier unlatching, so that the final emptiness check speaks of the
    // last click alone.
    recorder->Clear();
    ClickLight();
    EXPECT_TRUE(meter->IsClipLit()) << "unlatched, the click is no longer heard";
    EXPECT_TRUE(recorder->Records().empty());
}

TEST_F(LevelMeterTest, AMeterWithoutOverlayClipLightOrUpperMarkerTakesLevelsSafely)
{
    const RCPtr<QL::LLevelMeter> bare = Find<QL::LLevelMeter>("bare");
    ASSERT_TRUE(bare);
    // The value and the clip id are kept although there is nothing to display them. The light
    // reads as unlit even after a new id, and latching is refused with E_FAIL because there is no
    // light to latch.
    EXPECT_EQ(bare->SetLevel(0.7, 0.7, 3), S_OK);
    EXPECT_EQ(bare->GetValue(), 0.7);
    EXPECT_FALSE(bare->IsClipLit());
    EXPECT_EQ(bare->GetClipId(), 3);
    EXPECT_EQ(bare->SetClipLatching(true), E_FAIL);
    // No expectation follows: the call just has to get through without an overlay.
    bare->SetValue(0.2);

    const RCPtr<QL::LLevelMeter> halfPeak = Find<QL::LLevelMeter>("halfPeak");
    ASSERT_TRUE(halfPeak);
    EXPECT_FALSE(halfPeak->HasPeakMarker()) << "one end alone is no marker";
    // A level of 0.5 would put a complete marker at x = 49; with peakHi absent, peakLo has to stay
    // hidden.
    halfPeak->SetLevel(0.5, 0.5);
    EXPECT_FALSE(halfPeak->FindChild(W("peakLo"))->IsVisible(false));
}

} // namespace
} // namespace controls_test
