// Sliders through the root window's routing with the fake clock: the thumb
// made from "thumbStart", positions to values both ways (linear and
// logarithmic ranges), thumb drags along straight and diagonal tracks with
// deferred outside values, paging toward a held press, keys, the wheel,
// looks, and tracks without length.
#include "ControlsTestSupport.h"
#include "SkinPieces.h"

#include <ql/Button.h>
#include <ql/NotificationIds.h>
#include <ql/Slider.h>

#include <cmath>
#include <functional>
#include <limits>

namespace controls_test {
namespace {

// Each test builds four sliders from skin text, drives them by pointer, keys, wheel or direct
// calls, and reads back value and thumb position. The skin's two end buttons define the track: the
// thumb's top left corner travels from that of thumbStart to that of thumbEnd, and the value is
// the share of that distance, from 0 to 1. A range then maps this share to units. Notifications
// are recorded where their order matters. Rows of a table often build on each other, as a held
// press or key carries over from one to the next.
#define SLIDER(name, where, start, end) \
    "<SubControl Class=\"Framework.Slider\" Name=\"" name "\"" where ">" SKIN("button") \
    BTN("thumbStart", start) BTN("thumbEnd", end) "</SubControl>"

// "h": a track 127 pixels long from x 10 to x 137, so one pixel is one unit
// of the default range; "d": a diagonal from (0, 0) to (100, 50); "z": both
// ends at one place; "s": no ends at all.
const char* const kSliders =
    "<SubControl Class=\"Test.Probe\" Name=\"top\">" SKIN("grey")
    SLIDER("h", AT(20, 20, 160, 20), AT(10, 0, 10, 20), AT(137, 0, 10, 20))
    SLIDER("d", AT(20, 60, 120, 70), AT(0, 0, 10, 10), AT(100, 50, 10, 10))
    SLIDER("z", AT(20, 150, 100, 20), AT(30, 0, 10, 20), AT(30, 0, 10, 20))
    "<SubControl Class=\"Framework.Slider\" Name=\"s\"" AT(20, 180, 100, 20) ">" SKIN("button") "</SubControl>"
    "</SubControl>";

// Key-down codes have the bit 0x20000000 set; the key-up codes below lack it. The Ctrl variant
// adds 0x01000000 to the code for Right.
constexpr uint32_t kRight = 0x20270000u, kLeft = 0x20250000u, kUp = 0x20260000u, kDown = 0x20280000u;
constexpr uint32_t kRightUp = 0x00270000u, kDownUp = 0x00280000u, kCtrlRight = 0x21270000u;

// Keeps the straight and the diagonal slider. The two without a usable track are looked up in the
// tests that need them.
class SliderTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        Build(kSliders, {}, 400, 300);
        ASSERT_TRUE(top);
        h = Find<QL::LSlider>("h");
        d = Find<QL::LSlider>("d");
        // The thumbs are checked as well, because most helpers and tests use GetThumb without a
        // null check. The slider without ends has none and stays out of the fixture.
        ASSERT_TRUE(h && d && h->GetThumb() && d->GetThumb());
    }
    // A point of a control, in window coordinates.
    static QL::PointL At(const RCPtr<QL::LControl>& c, int32_t x, int32_t y)
    {
        const QL::PointD o = c->GetRootOrigin();
        return QL::PointL{static_cast<int32_t>(o.x) + x, static_cast<int32_t>(o.y) + y};
    }
    static QL::PointL ThumbAt(const RCPtr<QL::LSlider>& s)
    {
        // The rectangle is relative to the slider, so on "h" value 0 reads as x 10 and value 1 as
        // x 137.
        const QL::RectD& r = s->GetThumb()->GetRect();
        return QL::PointL{static_cast<int32_t>(r.x), static_cast<int32_t>(r.y)};
    }
    RCPtr<qlharness::NotificationRecorder> Listen(const RCPtr<QL::LSlider>& s)
    {
        auto recorder = qlharness::NotificationRecorder::Create();
        // Recording starts with this call, so it belongs before the input whose notifications are
        // checked. The order of the records is the order in which the slider sent them.
        recorder->Listen(s, {QL::NID_VALUE_CHANGE, QL::NID_VALUE_CHANGE_CAPTURE, QL::NID_VALUE_CHANGE_KEY_DOWN,
                             QL::NID_VALUE_CHANGE_KEY_UP});
        return recorder;
    }

    RCPtr<QL::LSlider> h;
    RCPtr<QL::LSlider> d;
};

TEST_F(SliderTest, ThumbIsMadeFromThumbStartWhoseEndsAreHidden)
{
    // The thumb is a separate button that takes its size, 10 x 20, from thumbStart. The grab point
    // checked below is its centre, (5, 10).
    const RCPtr<QL::LButton> thumb = h->GetThumb();
    EXPECT_EQ(U8(thumb->GetName()), "thumb");
    EXPECT_TRUE(thumb->IsVisible(false));
    EXPECT_TRUE(thumb->GetPressedWhenAway());
    EXPECT_FALSE(h->FindChild(W("thumbStart"))->IsVisible(false));
    EXPECT_FALSE(h->FindChild(W("thumbEnd"))->IsVisible(false));
    EXPECT_EQ(thumb->GetRect().width, 10.0);
    EXPECT_EQ(thumb->GetRect().height, 20.0);
    EXPECT_EQ(h->GetMinimum(), 0.0);
    EXPECT_EQ(h->GetMaximum(), 127.0);
    // With a threshold of 0 a drag does not need a minimum distance before it begins.
    EXPECT_EQ(h->GetDragThreshold(), 0);
    EXPECT_EQ(h->GetGrabPoint(), (QL::PointL{5, 10}));
    EXPECT_FALSE(Find<QL::LSlider>("s")->GetThumb()) << "no thumbStart, no thumb";
}

TEST_F(SliderTest, ValuesPlaceTheThumbAndThumbPlacesGiveValuesBothWays)
{
    struct Case
    {
        const char* slider;
        int32_t mapping;
        double minimum, maximum, mapped;
        QL::PointL thumb;
    };
    // In the falling range 27 lies 100 units from the start at 127, hence x 10 + 100. In the
    // logarithmic range 632.45... is the geometric mean of 20 and 20000, so its share is 0.5 and
    // the thumb sits where the linear midpoint puts it.
    const Case cases[] = {
        {"h", QL::kMappingLinear, 0, 127, 0, {10, 0}},
        {"h", QL::kMappingLinear, 0, 127, 1, {11, 0}},
        {"h", QL::kMappingLinear, 0, 127, 63.5, {74, 0}},  // 63.5 pixels round away from zero
        {"h", QL::kMappingLinear, 0, 127, 127, {137, 0}},
        {"h", QL::kMappingLinear, 127, 0, 27, {110, 0}},   // a falling range
        {"h", QL::kMappingLogarithmic, 20, 20000, 632.4555320336758, {74, 0}},
        {"h", QL::kMappingLogarithmic, 20, 20000, 20000, {137, 0}},
        {"d", QL::kMappingLinear, 0, 127, 63.5, {50, 25}},
        {"d", QL::kMappingLinear, 0, 127, 127, {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slider << " " << c.mapping << " " << c.mapped);
        const RCPtr<QL::LSlider> s = Find<QL::LSlider>(c.slider);
        // The range has to be set first, because ValueToNormalized on the next line converts with
        // the current range and mapping.
        ASSERT_EQ(s->SetValueRange(c.minimum, c.maximum, c.mapping), S_OK);
        s->SetValue(s->ValueToNormalized(c.mapped));
        EXPECT_EQ(ThumbAt(s), c.thumb);
    }
    // Infinities clamp to the ends as any value beyond them does; NaN changes nothing.
    const double inf = std::numeric_limits<double>::infinity();
    h->SetValue(1.0);
    const auto end = ThumbAt(h);
    // Moving away from the end first makes the infinity do real work; otherwise a call that is
    // ignored would pass too.
    h->SetValue(0.5);
    h->SetValue(inf);
    EXPECT_EQ(h->GetValue(), 1.0);
    EXPECT_EQ(ThumbAt(h), end);
    h->SetValue(std::nan(""));
    EXPECT_EQ(h->GetValue(), 1.0);
    h->SetValue(-inf);
    EXPECT_EQ(h->GetValue(), 0.0);
    // Back: a thumb dragged to a place gives the value of its distance along the track.
    ASSERT_EQ(h->SetValueRange(20, 20000, QL::kMappingLogarithmic), S_OK);
    h->SetValue(0);
    // The press is at the thumb's centre and both moves are measured from it. The 64 pixels of the
    // last one give 64 / 127, which the logarithmic range maps to 20 * 1000^(64 / 127), about 650.
    const QL::PointL grab = At(h->GetThumb(), 5, 10);
    input.Press(1, grab.x, grab.y);
    input.Move(grab.x + 30, grab.y);
    input.Move(grab.x + 64, grab.y);
    EXPECT_DOUBLE_EQ(h->GetValue(), 64.0 / 127);
    EXPECT_NEAR(h->NormalizedToValue(h->GetValue()), 20 * std::pow(1000.0, 64.0 / 127), 1e-9);
    input.Release(1, grab.x + 64, grab.y);
}

TEST_F(SliderTest, DraggingTheThumbSendsCaptureAndDefersOutsideValues)
{
    const auto recorder = Listen(h);
    // The press is off the thumb's centre on purpose. The thumb must keep its offset to the
    // pointer and go from 10 to 30 for a move of 20, without jumping to centre itself.
    const QL::PointL grab = At(h->GetThumb(), 3, 4);
    input.Press(1, grab.x, grab.y);
    input.Move(grab.x + 20, grab.y + 7);  // off the track: only x counts
    EXPECT_TRUE(h->IsDragging());
    EXPECT_EQ(ThumbAt(h), (QL::PointL{30, 0}));
    EXPECT_DOUBLE_EQ(h->GetValue(), 20.0 / 127);
    // A value set during the drag is put aside. The later moves to both ends do not discard it,
    // and the release applies it in place of the 0.0 the drag ended on.
    h->SetValue(0.5);
    EXPECT_DOUBLE_EQ(h->GetValue(), 20.0 / 127) << "kept for the drag's end";
    EXPECT_EQ(h->GetDeferredValue(), 0.5);
    input.Move(grab.x + 500, grab.y);
    EXPECT_EQ(ThumbAt(h), (QL::PointL{137, 0})) << "stops at the end";
    EXPECT_EQ(h->GetValue(), 1.0);
    input.Move(grab.x - 500, grab.y);
    EXPECT_EQ(ThumbAt(h), (QL::PointL{10, 0})) << "and at the start";
    input.Release(1, grab.x - 500, grab.y);
    EXPECT_FALSE(h->IsDragging());
    EXPECT_EQ(h->GetValue(), 0.5);
    EXPECT_EQ(ThumbAt(h), (QL::PointL{74, 0}));
    const auto& r = recorder->Records();
    // Guards the index r.size() - 2 further down, which would wrap around on a shorter list.
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r.front().id, "NID_VALUE_CHANGE_CAPTURE");
    EXPECT_TRUE(r.front().hasFlag && r.front().flag);
    EXPECT_EQ(r.back().id, "NID_VALUE_CHANGE_CAPTURE");
    EXPECT_TRUE(r.back().hasFlag && !r.back().flag);
    // A listener that takes the end of the capture as the final word has then already received the
    // value 0.5.
    EXPECT_EQ(r[r.size() - 2].id, "NID_VALUE_CHANGE") << "the deferred value comes before the drag's end";
}

TEST_F(SliderTest, DiagonalDragFollowsTheNearestPointOfTheTrackWithinItsEnds)
{
    // Thumb at (50, 25); the pointer moved across the line lands on its foot.
    d->SetValue(0.5);
    // All offsets in the table count from this point, where the thumb's corner is at (50, 25), and
    // not from the row before.
    const QL::PointL grab = At(d->GetThumb(), 0, 0);
    struct Case
    {
        int32_t dx, dy;
        QL::PointL thumb;
    };
    // The wanted corner is projected onto the track (100, 50). The first row wants (40, 45): (40 *
    // 100 + 45 * 50) / 12500 = 0.5, which is the old place. The third wants (60, 45), which gives
    // 0.66 and so (66, 33).
    const Case cases[] = {
        {-10, 20, {50, 25}},     // straight across the line through the thumb
        {20, 10, {70, 35}},      // along the line
        {10, 20, {66, 33}},      // the foot of (60, 45): x' = (45 + 60 / 0.5) / (0.5 + 2)
        {200, 100, {100, 50}},   // beyond the end
        {-200, -30, {0, 0}},     // before the start
    };
    input.Press(1, grab.x, grab.y);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        input.Move(grab.x + c.dx, grab.y + c.dy);
        const QL::PointL t = ThumbAt(d);
        EXPECT_EQ(t, c.thumb);
        // The track starts at (0, 0), so the length of the thumb's position is its distance along
        // the track.
        EXPECT_NEAR(d->GetValue(), std::hypot(t.x, t.y) / std::hypot(100.0, 50.0), 1e-12);
    }
    input.Release(1, grab.x, grab.y);
}

TEST_F(SliderTest, PressOnTheTrackPagesAtOnceAfterThreeTenthsThenEveryTenthNeverPastThePress)
{
    // The press 100 pixels along the track (grab point 5 included): t = 100 / 127.
    const QL::PointL press = At(h, 10 + 5 + 100, 10);
    const double t = 100.0 / 127;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        double value;
    };
    // A page is 0.1. The time spent away is not made up for on return; the next page comes after a
    // further 100 ms over the slider. In the last row 0.6 and 0.7 follow, and the page to 0.8 is
    // cut to 100 / 127, about 0.787.
    const Step steps[] = {
        {"press", [&] { input.Press(1, press.x, press.y); }, 0.1},
        {"299 ms", [&] { input.Idle(200); input.Idle(99); }, 0.1},
        {"300 ms", [&] { input.Idle(1); }, 0.2},
        {"399 ms", [&] { input.Idle(99); }, 0.2},
        {"400 ms", [&] { input.Idle(1); }, 0.3},
        {"500 ms", [&] { input.Idle(100); }, 0.4},
        {"away for 1 s", [&] { input.Move(press.x, press.y + 200); input.Idle(500); input.Idle(500); }, 0.4},
        {"back, 99 ms", [&] { input.Move(press.x, press.y); input.Idle(99); }, 0.4},
        {"100 ms", [&] { input.Idle(1); }, 0.5},
        {"1 s later", [&] { for (int i = 0; i < 10; ++i) input.Idle(100); }, t},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_NEAR(h->GetValue(), s.value, 1e-12);
    }
    // Having arrived does not end the paging state; the release does.
    EXPECT_TRUE(h->IsPaging());
    input.Release(1, press.x, press.y);
    EXPECT_FALSE(h->IsPaging());
    EXPECT_NEAR(h->GetValue(), t, 1e-12) << "the click itself pages no further";
    EXPECT_EQ(h->GetIdleRequestCount(), 0);
    // Back toward the start from the far end.
    h->SetValue(1.0);
    // The press is at 20 / 127, about 0.157. From 1.0 the page therefore goes down, and the first
    // one happens with no idle time.
    const QL::PointL low = At(h, 10 + 5 + 20, 10);
    input.Press(1, low.x, low.y);
    EXPECT_NEAR(h->GetValue(), 0.9, 1e-12);
    input.Release(1, low.x, low.y);
}

TEST_F(SliderTest, ArrowKeysAndTheWheelStepTheMappedValueByOneUnit)
{
    const auto recorder = Listen(h);
    const QL::PointL thumb = At(h->GetThumb(), 5, 10);
    // The click gives the thumb the focus and moves nothing, so the keys below start from value 0.
    input.Click(thumb.x, thumb.y);
    ASSERT_TRUE(h->GetThumb()->HasFocus());
    EXPECT_EQ(h->GetActiveLookIndex(), 1) << "the slider contains the focus";
    struct Case
    {
        uint32_t code;
        double units;
    };
    // Right and Up add one unit of 1 / 127, Left and Down take one away. Ctrl with Right changes
    // nothing, and the last Down stays at 0.
    const Case cases[] = {{kRight, 1}, {kRight, 2}, {kUp, 3}, {kLeft, 2}, {kDown, 1}, {kCtrlRight, 1}, {kDown, 0},
                          {kDown, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        input.Key(c.code);
        EXPECT_NEAR(h->GetValue(), c.units / 127, 1e-12);
    }
    input.Key(kDownUp);
    // Seven plain arrow presses without a release between them make one key-down notification, and
    // the release makes one key-up. As the list leaves out value changes alone, it also shows that
    // the click on the thumb sent no capture.
    std::vector<std::string> keys;
    for (const auto& r : recorder->Records())
        if (r.id != "NID_VALUE_CHANGE")
            keys.push_back(r.id);
    EXPECT_EQ(keys, (std::vector<std::string>{"NID_VALUE_CHANGE_KEY_DOWN", "NID_VALUE_CHANGE_KEY_UP"}));
    EXPECT_EQ(recorder->Records().back().keyCode, kDownUp);
    EXPECT_FALSE(h->IsKeyHeld());

    // This point is on the track, away from the thumb, so the wheel works over the slider as a
    // whole. Both axes step by one unit.
    const QL::PointL over = At(h, 80, 10);
    struct Wheel
    {
        uint32_t direction;
        double units;
    };
    for (const Wheel& w : {Wheel{QL::WHEEL_VERTICAL_POSITIVE, 1}, Wheel{QL::WHEEL_VERTICAL_POSITIVE, 2},
                           Wheel{QL::WHEEL_VERTICAL_NEGATIVE, 1}, Wheel{QL::WHEEL_HORIZONTAL_POSITIVE, 2},
                           Wheel{QL::WHEEL_HORIZONTAL_NEGATIVE, 1}}) {
        input.Wheel(over.x, over.y, w.direction);
        EXPECT_NEAR(h->GetValue(), w.units / 127, 1e-12) << w.direction;
    }
}

TEST_F(SliderTest, LosingTheFocusWithAKeyHeldEndsTheKeyAndTheLookFollows)
{
    const auto recorder = Listen(h);
    const QL::PointL thumb = At(h->GetThumb(), 5, 10);
    input.Click(thumb.x, thumb.y);
    input.Key(kRight);
    EXPECT_TRUE(h->IsKeyHeld());
    const QL::PointL other = At(d->GetThumb(), 5, 5);
    // The key is still down when the focus moves to the other slider. The first one has to close
    // the key itself, and its notification carries no key code because no key-up arrived.
    input.Click(other.x, other.y);
    EXPECT_FALSE(h->IsKeyHeld());
    ASSERT_FALSE(recorder->Records().empty());
    EXPECT_EQ(recorder->Records().back().id, "NID_VALUE_CHANGE_KEY_UP");
    EXPECT_FALSE(recorder->Records().back().hasKey);
    EXPECT_EQ(h->GetActiveLookIndex(), 0);
    // Look 2 is for a disabled slider. Enabling it again returns to look 0, since the focus is
    // still elsewhere.
    h->SetEnabled(false);
    EXPECT_EQ(h->GetActiveLookIndex(), 2);
    h->SetEnabled(true);
    EXPECT_EQ(h->GetActiveLookIndex(), 0);
}

TEST_F(SliderTest, TrackWithoutLengthHoldsValueZeroAndNeverDividesByZero)
{
    for (const char* name : {"z", "s"}) {
        SCOPED_TRACE(name);
        // "z" has a thumb but both ends in one place, "s" has neither ends nor thumb. The same
        // steps have to hold for both.
        const RCPtr<QL::LSlider> s = Find<QL::LSlider>(name);
        const QL::PointL over = At(s, 60, 10);
        input.Press(1, over.x, over.y);
        input.Idle(1000);
        input.Release(1, over.x, over.y);
        EXPECT_EQ(s->GetValue(), 0.0);
        // The value is stored even though no thumb can show it, so it does not depend on the
        // track's length.
        s->SetValue(0.7);
        EXPECT_EQ(s->GetValue(), 0.7);
        s->SetValue(std::nan(""));
        EXPECT_EQ(s->GetValue(), 0.7) << "a value that is no number is refused";
        // Puts "z" back to 0 for the drag below.
        s->SetValue(0.0);
    }
    const RCPtr<QL::LSlider> z = Find<QL::LSlider>("z");
    EXPECT_EQ(ThumbAt(z), (QL::PointL{30, 0}));
    const QL::PointL grab = At(z->GetThumb(), 5, 10);
    input.Press(1, grab.x, grab.y);
    // The move of 40 pixels has no track to be measured against, so the thumb stays put and the
    // value is 0.0, not NaN.
    input.Move(grab.x + 40, grab.y + 3);
    EXPECT_EQ(ThumbAt(z), (QL::PointL{30, 0}));
    EXPECT_EQ(z->GetValue(), 0.0);
    input.Release(1, grab.x + 40, grab.y + 3);
}

} // namespace
} // namespace controls_test
