// Knobs through the root window's routing with the fake clock: the film
// strip's frames and the value, the create parameters and their angles
// (non-finite and huge ones included), radial and linear gestures with the
// fine mode, deferred outside values, keys and the wheel, and knobs without
// frames.
#include "ControlsTestSupport.h"
#include "SkinPieces.h"

#include <ql/Knob.h>
#include <ql/NotificationIds.h>

#include <cmath>
#include <limits>

namespace controls_test {
namespace {

// The pieces are joined as adjacent string literals at compile time, so the arguments have to be
// literals too; a variable would not compile.
#define PARAM(id, v) "<CreateParam ID=\"" id "\">" v "</CreateParam>"
#define KNOB(name, where, list, params) \
    "<SubControl Class=\"Framework.Knob\" Name=\"" name "\"" where ">" SKIN(list) \
    "<CreateParamList>" params "</CreateParamList></SubControl>"

// "radial" and "huge" name angles and so turn by the pointer's angle, while the others are linear.
// "huge", "tiny", "small" and "least" carry values at the limits of what a double or a count of
// steps can hold. "bare" has no looks and "one" a range of a single pixel, the two cases that
// could lead to a division by zero.
const char* const kKnobs =
    "<SubControl Class=\"Test.Probe\" Name=\"top\">" SKIN("grey")
    KNOB("radial", AT(10, 10, 40, 40), "knob",
         PARAM("RADIAL_GESTURE_START_ANGLE", "225") PARAM("RADIAL_GESTURE_END_ANGLE", "135"))
    KNOB("k64", AT(60, 10, 40, 40), "frames64", PARAM("NOT_FOCUSABLE", "false"))
    KNOB("k50", AT(110, 10, 40, 40), "frames50", "")
    KNOB("given", AT(160, 10, 40, 40), "frames64", PARAM("LINEAR_GESTURE_FULL_RANGE", "300"))
    KNOB("fine", AT(210, 10, 40, 40), "frames64", PARAM("FINE_ADJUST_MULTIPLIER", "0.5"))
    KNOB("huge", AT(260, 10, 40, 40), "knob",
         PARAM("RADIAL_GESTURE_START_ANGLE", "1e300") PARAM("RADIAL_GESTURE_END_ANGLE", "inf")
         PARAM("FINE_ADJUST_MULTIPLIER", "-2"))
    "<SubControl Class=\"Framework.Knob\" Name=\"bare\"" AT(10, 100, 40, 40) "/>"
    KNOB("one", AT(60, 100, 40, 40), "frames64", PARAM("LINEAR_GESTURE_FULL_RANGE", "1"))
    KNOB("tiny", AT(110, 100, 40, 40), "frames64", PARAM("FINE_ADJUST_MULTIPLIER", "1e-320"))
    KNOB("small", AT(160, 100, 40, 40), "frames64", PARAM("FINE_ADJUST_MULTIPLIER", "1e-18"))
    KNOB("least", AT(210, 100, 40, 40), "frames64", PARAM("FINE_ADJUST_MULTIPLIER", "1.5e-14"))
    "</SubControl>";

constexpr uint32_t kRight = 0x20270000u, kUp = 0x20260000u, kLeft = 0x20250000u, kRightUp = 0x00270000u,
                   kCtrlRight = 0x21270000u;

class KnobTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        Build(kKnobs, {}, 400, 300);
        ASSERT_TRUE(top);
    }
    // Reports a missing knob by its name. EXPECT is needed because ASSERT cannot be used in a
    // function that returns a value.
    RCPtr<QL::LKnob> Knob(const char* name) const
    {
        const RCPtr<QL::LKnob> k = Find<QL::LKnob>(name);
        EXPECT_TRUE(k) << name;
        return k;
    }
    // Gives window coordinates for a point within the knob. The knobs do not move, so a press
    // point taken once stays right for the whole gesture.
    static QL::PointL At(const RCPtr<QL::LControl>& c, int32_t x, int32_t y)
    {
        const QL::PointD o = c->GetRootOrigin();
        return QL::PointL{static_cast<int32_t>(o.x) + x, static_cast<int32_t>(o.y) + y};
    }
};

TEST_F(KnobTest, CreateParametersSetTheGestureAndTheFramesTheDefaultRange)
{
    struct Case
    {
        const char* knob;
        bool radial;
        double start, end, fine;
        int32_t frames, fullRange;
    };
    // Without a given range the linear one is a whole multiple of the frame count: 2 x 64 = 128
    // and 3 x 50 = 150. It is 0 for radial knobs and for the one without frames. A given range,
    // like 300, is taken as it is.
    const Case cases[] = {
        {"radial", true, 225, 135, 0.25, 4, 0},
        {"k64", false, 0, 0, 0.25, 64, 128},
        {"k50", false, 0, 0, 0.25, 50, 150},
        {"given", false, 0, 0, 0.25, 64, 300},
        {"fine", false, 0, 0, 0.5, 64, 128},  // the multiplier alone leaves the gesture linear
        {"huge", true, std::fmod(1e300, 360.0), 0, 0.25, 4, 0},  // inf ignored, -2 gives the default
        {"bare", false, 0, 0, 0.25, 0, 0},
        // Fine steps beyond counting (infinitely many, 1.28e20) give the default;
        // 128 / 1.5e-14 - 1 (8.5e15) can still be counted.
        {"tiny", false, 0, 0, 0.25, 64, 128},
        {"small", false, 0, 0, 0.25, 64, 128},
        {"least", false, 0, 0, 1.5e-14, 64, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        const RCPtr<QL::LKnob> k = Knob(c.knob);
        EXPECT_EQ(k->IsRadial(), c.radial);
        EXPECT_EQ(k->GetStartAngle(), c.start);
        EXPECT_EQ(k->GetEndAngle(), c.end);
        EXPECT_EQ(k->GetFineMultiplier(), c.fine);
        EXPECT_EQ(k->GetFrameCount(), c.frames);
        EXPECT_EQ(k->GetLinearFullRange(), c.fullRange);
        EXPECT_EQ(k->GetMaximum(), 127.0);
    }
    const RCPtr<QL::LKnob> r = Knob("radial");
    EXPECT_EQ(r->GetFocusLook(), 5);
    EXPECT_EQ(r->GetDisabledLook(), 6);
    // Half of the 40 x 40 size, in the knob's own coordinates; the radial gesture measures its
    // angles around this point.
    EXPECT_EQ(r->GetCentre(), (QL::PointL{20, 20}));
    // All 64 looks of this list are frames. With no gap there is no focus look after them, and -1
    // stands for none.
    EXPECT_EQ(Knob("k64")->GetFocusLook(), -1);
}

// The function is called on the class, so this test needs neither a window nor a skin.
TEST(KnobAngles, AnglesFoldIntoOneTurnWhateverTheyAre)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double in, out;
    };
    // The small negative angle is the hard case: -1e-20 + 360 rounds to exactly 360 in a double,
    // which lies outside the half-open range, so the result has to be 0. The last value, 3.6e14 +
    // 90, is still exact in a double and folds to 90.
    const Case cases[] = {
        {0, 0},       {359.5, 359.5}, {360, 0},   {720.5, 0.5}, {-90, 270},
        {-1e-20, 0},  {inf, 0},       {-inf, 0},  {std::nan(""), 0},
        {1e300, std::fmod(1e300, 360.0)},         {360.0 * 1e12 + 90, 90},
    };
    for (const Case& c : cases) {
        const double a = QL::LKnob::NormalizeAngle(c.in);
        EXPECT_EQ(a, c.out) << c.in;
        // Checks the range separately from the value. The comparison is false for a result that is
        // not a number, so that would fail as well.
        EXPECT_TRUE(a >= 0 && a < 360) << c.in;
    }
}

TEST_F(KnobTest, RadialGestureFollowsThePointerAngleAndSplitsTheDeadZoneInItsMiddle)
{
    const RCPtr<QL::LKnob> k = Knob("radial");
    // Centre (20, 20); start 225, end 135 degrees clockwise from straight up.
    struct Case
    {
        int32_t x, y;
        double value;
    };
    // The knob turns clockwise from 225 over 0 to 135, a span of 270 degrees, and the value is the
    // way from the start divided by 270. For the right side that is 90 - 225 + 360 = 225, so 225 /
    // 270. The dead zone runs from 135 to 225 with its middle at 180. The order matters for the
    // last row, which expects the value left by the row before it.
    const Case cases[] = {
        {20, 0, 0.5},              // straight up
        {40, 20, 225.0 / 270},     // right: 90 degrees
        {0, 20, 45.0 / 270},       // left: 270 degrees
        {20, 40, 1.0},             // straight down, the middle of the dead zone
        {21, 40, 1.0},             // just before it, on the end's side
        {19, 40, 0.0},             // just past it, on the start's side
        {0, 0, 90.0 / 270},        // up and left: 315 degrees
        {20, 20, 90.0 / 270},      // the centre itself changes nothing
    };
    const QL::PointL press = At(k, 20, 5);
    input.Press(1, press.x, press.y);
    // Two pixels of movement turn the press into a drag, which has to be under way before the
    // table's points are tried.
    input.Move(press.x, press.y - 2);
    EXPECT_TRUE(k->IsDragging());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const QL::PointL p = At(k, c.x, c.y);
        input.Move(p.x, p.y);
        EXPECT_NEAR(k->GetValue(), c.value, 1e-12);
    }
    input.Release(1, At(k, 20, 20).x, At(k, 20, 20).y);
    EXPECT_EQ(k->GetActiveLookIndex(), 1) << "frame round(3 x 1/3)";
}

TEST_F(KnobTest, FramesFollowTheValue)
{
    const RCPtr<QL::LKnob> k = Knob("radial");
    struct Case
    {
        double value;
        int32_t look;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The frame is 3 x value rounded, with halves going up: 0.16 gives 0.48 and frame 0, 1/6 gives
    // 0.5 and frame 1, 0.83 gives 2.49 and frame 2. Infinite values end at the first or last
    // frame. NaN comes right after minus infinity and leaves frame 0 showing.
    for (const Case& c : {Case{0.0, 0}, Case{0.16, 0}, Case{1.0 / 6, 1}, Case{0.5, 2}, Case{0.83, 2}, Case{5.0 / 6, 3},
                          Case{1.0, 3}, Case{-inf, 0}, Case{std::nan(""), 0}, Case{inf, 3}}) {
        k->SetValue(c.value);
        EXPECT_EQ(k->GetActiveLookIndex(), c.look) << c.value;
    }
}

TEST_F(KnobTest, LinearGestureStepsByTheFullRangeAndCtrlMakesFineSteps)
{
    const RCPtr<QL::LKnob> k = Knob("k64");  // full range 128: 127 steps
    const QL::PointL press = At(k, 20, 20);
    struct Step
    {
        int32_t dx, dy;
        bool ctrl;
        double value;
    };
    // The offsets are counted from the press, while each step acts by its difference from the step
    // before. From 3, 2 to 3, 10 the pointer goes down 8, which is limited at 0; the next 10 to
    // the right then give the full 10 / 127, so movement past the end is not saved up. In the last
    // row one fine pixel adds 0.25 / 127, and the sum is rounded to a multiple of 1/511, as 128 /
    // 0.25 - 1 = 511.
    const Step steps[] = {
        {1, 0, false, 1.0 / 127},     // the drag starts at the first pixel, which counts
        {3, 0, false, 3.0 / 127},     // right raises
        {3, -1, false, 4.0 / 127},    // up raises
        {3, 2, false, 1.0 / 127},     // down lowers
        {3, 10, false, 0.0},          // clamped at 0
        {13, 10, false, 10.0 / 127},
        {14, 10, true, std::round(511 * (10.0 / 127 + 0.25 / 127)) / 511},
    };
    input.Press(1, press.x, press.y);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.dx << ", " << s.dy << (s.ctrl ? " ctrl" : ""));
        // Ctrl is set before the move because the knob chooses coarse or fine steps while it
        // handles that move.
        app.SetKeyDown(QL::LKnob::kVirtualKeyCtrl, s.ctrl);
        input.Move(press.x + s.dx, press.y + s.dy);
        EXPECT_NEAR(k->GetValue(), s.value, 1e-12);
    }
    input.Release(1, press.x + 14, press.y + 10);
    app.SetKeyDown(QL::LKnob::kVirtualKeyCtrl, false);

    // Fine mode from 0: one pixel right gives 0.25 / 127, snapped to 1/511.
    k->SetValue(0);
    app.SetKeyDown(QL::LKnob::kVirtualKeyCtrl, true);
    input.Press(1, press.x, press.y);
    input.Move(press.x + 1, press.y);
    // 511 x 0.25 / 127 is about 1.006, which rounds to step 1. The next pixel starts from that
    // rounded value, reaches about 2.006 and rounds to step 2.
    EXPECT_DOUBLE_EQ(k->GetValue(), 1.0 / 511);
    input.Move(press.x + 2, press.y);
    EXPECT_DOUBLE_EQ(k->GetValue(), 2.0 / 511);
    input.Release(1, press.x + 2, press.y);
    app.SetKeyDown(QL::LKnob::kVirtualKeyCtrl, false);
}

TEST_F(KnobTest, AMultiplierTooSmallToCountItsFineStepsMakesDefaultFineSteps)
{
    struct Case
    {
        const char* knob;
        double value;  // after one pixel right with Ctrl from 0.5
    };
    // With the default multiplier 511 x (0.5 + 0.25 / 127) is about 256.5, just above the half, so
    // the value becomes 257 / 511. The multiplier of "least" is kept, and its step of about 1e-16
    // disappears in the tolerance of the comparison.
    const Case cases[] = {
        {"tiny", std::round(511 * (0.5 + 0.25 / 127)) / 511},
        {"small", std::round(511 * (0.5 + 0.25 / 127)) / 511},
        {"least", 0.5},  // a step far below the rounding's
    };
    app.SetKeyDown(QL::LKnob::kVirtualKeyCtrl, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        const RCPtr<QL::LKnob> k = Knob(c.knob);
        // Set before the press, since a value set during a drag would wait for its end.
        k->SetValue(0.5);
        const QL::PointL press = At(k, 20, 20);
        input.Press(1, press.x, press.y);
        input.Move(press.x + 1, press.y);
        EXPECT_NEAR(k->GetValue(), c.value, 1e-12);
        input.Release(1, press.x + 1, press.y);
    }
    app.SetKeyDown(QL::LKnob::kVirtualKeyCtrl, false);
}

TEST_F(KnobTest, AStepAgainstTheTrendOfTheLastTwoMovesLosesItsLoweringPart)
{
    const RCPtr<QL::LKnob> k = Knob("k64");
    const QL::PointL press = At(k, 10, 10);
    input.Press(1, press.x, press.y);
    input.Move(press.x + 1, press.y);
    input.Move(press.x + 10, press.y);
    EXPECT_NEAR(k->GetValue(), 10.0 / 127, 1e-12);
    // Right 2 and down 5 while the last two moves went right: the 5 down is dropped.
    input.Move(press.x + 12, press.y + 5);
    // From 10 / 127 the 2 pixels to the right would give 12 and the 5 down would take it to 7. The
    // value of 12 / 127 shows that only the raising part was counted.
    EXPECT_NEAR(k->GetValue(), 12.0 / 127, 1e-12);
    input.Release(1, press.x + 12, press.y + 5);
}

TEST_F(KnobTest, ValuesFromOutsideWaitForTheDragsEndAndCaptureIsAnnounced)
{
    const RCPtr<QL::LKnob> k = Knob("k64");
    auto recorder = qlharness::NotificationRecorder::Create();
    recorder->Listen(k, {QL::NID_VALUE_CHANGE_CAPTURE});
    const QL::PointL press = At(k, 20, 20);
    input.Press(1, press.x, press.y);
    input.Move(press.x + 5, press.y);
    // Arrives in the middle of the drag: it is kept aside as the deferred value while the value
    // still follows the pointer at 5 / 127, and it takes effect with the release.
    k->SetValue(0.75);
    EXPECT_EQ(k->GetDeferredValue(), 0.75);
    EXPECT_NEAR(k->GetValue(), 5.0 / 127, 1e-12);
    input.Release(1, press.x + 5, press.y);
    EXPECT_EQ(k->GetValue(), 0.75);
    // One record comes when the drag takes the capture, with the flag set, and one when it ends,
    // with the flag cleared. The value from outside adds none.
    ASSERT_EQ(recorder->Records().size(), 2u);
    EXPECT_TRUE(recorder->Records()[0].flag);
    EXPECT_FALSE(recorder->Records()[1].flag);
}

TEST_F(KnobTest, ArrowKeysAndTheWheelStepOneUnitAndAKeyHeldEndsWithTheFocus)
{
    const RCPtr<QL::LKnob> k = Knob("k64");
    auto recorder = qlharness::NotificationRecorder::Create();
    recorder->Listen(k, {QL::NID_VALUE_CHANGE_KEY_DOWN, QL::NID_VALUE_CHANGE_KEY_UP});
    k->SetFocus(true);
    ASSERT_TRUE(k->HasFocus());
    for (const uint32_t code : {kRight, kRight, kUp, kLeft, kCtrlRight})
        input.Key(code);
    // Right, right and up raise by three units, left lowers by one, and the arrow with Ctrl
    // changes nothing, which leaves 2 / 127.
    EXPECT_NEAR(k->GetValue(), 2.0 / 127, 1e-12);
    input.Key(kRightUp);
    input.Key(kRight);
    // The five key codes before the release count as one held key and give a single KEY_DOWN. A
    // new one comes only after the KEY_UP.
    EXPECT_EQ(recorder->Ids(), (std::vector<std::string>{"NID_VALUE_CHANGE_KEY_DOWN", "NID_VALUE_CHANGE_KEY_UP",
                                                         "NID_VALUE_CHANGE_KEY_DOWN"}));
    // The last arrow key is still held when the focus goes to another knob. The KEY_UP is then
    // sent without a key event, so the record has no key.
    Knob("radial")->SetFocus(true);
    EXPECT_EQ(recorder->Ids().back(), "NID_VALUE_CHANGE_KEY_UP");
    EXPECT_FALSE(recorder->Records().back().hasKey);
    EXPECT_FALSE(k->IsKeyHeld());

    k->SetValue(0);
    const QL::PointL over = At(k, 20, 20);
    for (const uint32_t direction : {QL::WHEEL_VERTICAL_POSITIVE, QL::WHEEL_HORIZONTAL_POSITIVE,
                                     QL::WHEEL_VERTICAL_POSITIVE, QL::WHEEL_HORIZONTAL_NEGATIVE})
        input.Wheel(over.x, over.y, direction);
    // The two vertical turns raise by one unit each. The two horizontal ones go in opposite
    // directions and add nothing between them.
    EXPECT_NEAR(k->GetValue(), 2.0 / 127, 1e-12);
}

TEST_F(KnobTest, KnobsWithoutFramesOrWithARangeOfOnePixelNeitherDivideNorSelectMissingLooks)
{
    // "bare" has no range at all, and a range of one pixel has 1 - 1 = 0 steps to divide by. In
    // both cases the drag leaves the value at 0.
    for (const char* name : {"bare", "one"}) {
        SCOPED_TRACE(name);
        const RCPtr<QL::LKnob> k = Knob(name);
        const QL::PointL press = At(k, 20, 20);
        input.Press(1, press.x, press.y);
        input.Move(press.x + 10, press.y);
        input.Move(press.x + 30, press.y - 5);
        input.Release(1, press.x + 30, press.y - 5);
        EXPECT_EQ(k->GetValue(), 0.0);
        // The drag has ended with the release, so the value is taken at once; a knob that cannot
        // be dragged can still be set.
        k->SetValue(0.5);
        EXPECT_EQ(k->GetValue(), 0.5);
    }
    EXPECT_EQ(Knob("bare")->GetLookCount(), 0u);
}

} // namespace
} // namespace controls_test
