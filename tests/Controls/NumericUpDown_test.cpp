// Numeric up-downs through the root window's routing with the fake clock:
// typed and pasted text corrected into the range when the field validates,
// the character filter, the arrow buttons and the Up and Down keys, range
// changes, and the order of the notifications a value change brings.
#include "ControlsTestSupport.h"
#include "SkinPieces.h"

#include <ql/Button.h>
#include <ql/KeyCode.h>
#include <ql/NotificationIds.h>
#include <ql/NumericUpDown.h>
#include <ql/TextBox.h>

#include <cstring>
#include <limits>

namespace controls_test {
namespace {

// The name and the placement must be string literals, because the pieces are joined by literal
// concatenation. NOT_FOCUSABLE is set to false so that the text box can take the focus, which
// SetUp's click relies on.
#define FIELD(name, where) \
    "<SubControl Class=\"Framework.TextBox\" Name=\"" name "\"" where ">" SKIN("label") \
    "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList></SubControl>"

// "ud" has a 100 pixel wide field with the two buttons stacked at its right. "empty" is an up-down
// with none of these parts, for the last test.
const char* const kUpDowns =
    "<SubControl Class=\"Test.Probe\" Name=\"top\">" SKIN("grey")
    "<SubControl Class=\"Framework.NumericUpDown\" Name=\"ud\"" AT(10, 10, 120, 20) ">" SKIN("grey")
    FIELD("textBox", AT(0, 0, 100, 20)) BTN("buttonUp", AT(100, 0, 20, 10)) BTN("buttonDown", AT(100, 10, 20, 10))
    "</SubControl>"
    FIELD("other", AT(10, 50, 100, 20))
    "<SubControl Class=\"Framework.NumericUpDown\" Name=\"empty\"" AT(10, 90, 120, 20) ">" SKIN("grey") "</SubControl>"
    "</SubControl>";

// kEnter is a bare key code that Enter() shifts into the high word. The other two are complete
// values passed to input.Key unchanged, and differ from each other in a single bit.
constexpr uint32_t kEnter = 0x0D, kUpKey = 0x20260000u, kShiftUp = 0x22260000u;

// Each test starts with the range 0 to 10, the value 7 and the focus in the field.
class NumericUpDownTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        Build(kUpDowns, {}, 300, 200);
        ASSERT_TRUE(top);
        ud = Find<QL::LNumericUpDown>("ud");
        ASSERT_TRUE(ud && ud->GetTextBox() && ud->GetButtonUp() && ud->GetButtonDown());
        box = ud->GetTextBox();
        ASSERT_EQ(ud->SetValueRange(0, 10, QL::kMappingLinear), S_OK);
        // Values are set as a position from 0 to 1 within the range, so 0.7 stands for 7 here.
        ud->SetValue(0.7);
        const QL::PointD o = box->GetRootOrigin();
        // Keys go to the focused control, so without this click Type and Enter would not reach the
        // field. The point, 90 pixels in, is still left of the buttons.
        input.Click(static_cast<int32_t>(o.x) + 90, static_cast<int32_t>(o.y) + 10);
        ASSERT_TRUE(box->HasFocus());
    }
    std::string Text() const { return U8(box->GetText()); }
    // Turns the stored position back into a number of the current range, such as 0.7 into 7.
    double Mapped() const { return ud->NormalizedToValue(ud->GetValue()); }
    void Enter()
    {
        input.Key((kEnter << 16) | QL::KeyCode::kKeyDown);
        input.Key(kEnter << 16);
    }
    // Sends each character in the low word with the high word zero, unlike the key codes, which
    // travel in the high word. This route passes the character filter; SetText on the box does
    // not.
    void Type(const std::u16string& characters)
    {
        for (char16_t c : characters)
            input.Key(c);
    }
    QL::PointL At(const RCPtr<QL::LControl>& c, int32_t x, int32_t y) const
    {
        const QL::PointD o = c->GetRootOrigin();
        return QL::PointL{static_cast<int32_t>(o.x) + x, static_cast<int32_t>(o.y) + y};
    }

    RCPtr<QL::LNumericUpDown> ud;
    RCPtr<QL::LTextBox> box;
};

TEST_F(NumericUpDownTest, ValidationCorrectsTextIntoANumberOfTheRange)
{
    struct Case
    {
        double start;      // mapped value before
        const char* text;  // in the field when Enter is pressed
        bool typed;        // typed through the filter, else pasted
        double value;      // mapped value after
        const char* shown;
    };
    // Besides correcting bad text, the table shows when good text is rewritten: "007" stays for a
    // 7 inside the range, but at the ends "0010" becomes "10" and "00" becomes "0".
    const Case cases[] = {
        {7, "12", true, 10, "10"},
        {7, "-3", false, 0, "0"},
        {7, "3-", false, 7, "7"},
        {7, "1.2.3", false, 7, "7"},
        {7, ".", false, 7, "7"},
        {7, "-", false, 7, "7"},
        {7, "", false, 7, "7"},
        {7, "4.6", false, 4.6, "5"},  // the value keeps its decimals; the field shows none
        {7, "007", true, 7, "007"},   // the same number stays as typed
        {10, "0010", true, 10, "10"},
        {0, "00", true, 0, "0"},
        {7, "nan", false, 7, "7"},    // no finite number: the current value comes back
        {7, "inf", false, 7, "7"},
        {7, "1e999", false, 7, "7"},
        {7, "2.5", false, 2.5, "2"},  // halves go to the even number
        {7, "3abc", false, 3, "3"},   // the number at the start counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " <- \"" << c.text << "\"");
        // Resets what the previous case left behind. The order matters: SetValue writes its number
        // into the field, so the field is emptied afterwards, or typed characters would join that
        // number.
        ud->SetValue(ud->ValueToNormalized(c.start));
        box->SetText(W(""), true);
        if (c.typed)
            Type(std::u16string(c.text, c.text + std::strlen(c.text)));
        else
            box->SetText(W(c.text), true);
        Enter();
        // Compared with a small tolerance, because a number such as 4.6 goes through its position
        // in the range and back.
        EXPECT_DOUBLE_EQ(Mapped(), c.value);
        EXPECT_EQ(Text(), c.shown);
    }
}

TEST_F(NumericUpDownTest, MinusMayBeTypedOnlyWhenTheRangeGoesBelowZero)
{
    box->SetText(W(""), true);
    Type(u"-4");
    EXPECT_EQ(Text(), "4") << "minimum 0: the minus is consumed";
    ASSERT_EQ(ud->SetValueRange(-5, 5, QL::kMappingLinear), S_OK);
    // The range change wrote a number into the field, so it is emptied again before typing.
    box->SetText(W(""), true);
    Type(u"-4");
    EXPECT_EQ(Text(), "-4");
    Enter();
    EXPECT_DOUBLE_EQ(Mapped(), -4.0);
    // Two refusals: an unsupported combination with mapping 2, and a logarithmic range that starts
    // below zero, where no logarithm exists.
    EXPECT_EQ(ud->SetValueRange(0, 5, 2), E_INVALIDARG);
    EXPECT_EQ(ud->SetValueRange(-1, 5, QL::kMappingLogarithmic), E_INVALIDARG);
    EXPECT_EQ(ud->GetMinimum(), -5.0) << "a refused range changes nothing";
    // The minus is still accepted because the minimum is still -5. Had the refused range from 0
    // been half applied, it would be consumed.
    box->SetText(W(""), true);
    Type(u"-");
    EXPECT_EQ(Text(), "-") << "nor the filter";
}

TEST_F(NumericUpDownTest, ARangeWiderThanANumberHoldsIsRefusedAndTheNumberStays)
{
    const double most = std::numeric_limits<double>::max();
    struct Case
    {
        double minimum, maximum;
        int32_t mapping;
    };
    // Each range has finite ends but overflows in the mapping: -1e308 to 1e308 is 2e308 wide,
    // above the largest double of about 1.8e308, reversed ends give the same width negated, and
    // the logarithmic ratio would be 1e600.
    for (const Case& c : {Case{-1e308, 1e308, QL::kMappingLinear}, Case{-most, most, QL::kMappingLinear},
                          Case{1e308, -1e308, QL::kMappingLinear}, Case{1e-300, 1e300, QL::kMappingLogarithmic}}) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " mapping " << c.mapping);
        EXPECT_EQ(ud->SetValueRange(c.minimum, c.maximum, c.mapping), E_INVALIDARG);
        EXPECT_EQ(ud->GetMinimum(), 0.0);
        EXPECT_EQ(ud->GetMaximum(), 10.0);
        EXPECT_EQ(Text(), "7");
        box->SetText(W(""), true);
        Type(u"-");
        EXPECT_EQ(Text(), "") << "the filter is kept too";
        // Typing and validating a 9 shows that the old range still does the conversion, not just
        // that its ends read back unchanged.
        Type(u"9");
        Enter();
        EXPECT_DOUBLE_EQ(Mapped(), 9.0);
        // Puts 7 back, which the next pass expects to find in the field.
        ud->SetValue(0.7);
    }
    // Wide but within what a double holds: every number shown is a number.
    ASSERT_EQ(ud->SetValueRange(-8e307, 8e307, QL::kMappingLinear), S_OK);
    // Covers both ends and a point between them. The search fails on any letter, so "inf", "nan"
    // or an exponent would be caught.
    for (double v : {0.0, 0.7, 1.0}) {
        ud->SetValue(v);
        EXPECT_EQ(Text().find_first_not_of("-0123456789"), std::string::npos) << Text();
    }
}

TEST_F(NumericUpDownTest, ButtonsStepByOneAtThePressThenRepeatAndStopAtTheEnds)
{
    auto recorder = qlharness::NotificationRecorder::Create();
    recorder->Listen(ud, {QL::NID_VALUE_CHANGE});
    const QL::PointL up = At(ud->GetButtonUp(), 10, 5);
    input.Click(up.x, up.y);
    EXPECT_DOUBLE_EQ(Mapped(), 8.0);
    EXPECT_EQ(Text(), "8");
    input.Press(1, up.x, up.y);  // 9 at once, 10 after 0.3 s, then held at the end
    input.Idle(300);
    // The value is already 10, so the repeats in this and the next wait have nowhere to go. The
    // three records are the steps to 8, 9 and 10.
    input.Idle(100);
    input.Idle(100);
    input.Release(1, up.x, up.y);
    EXPECT_DOUBLE_EQ(Mapped(), 10.0);
    EXPECT_EQ(recorder->Records().size(), 3u) << "no notification at the end";

    ud->SetValue(0);
    // SetValue announces its change as well, so that record is dropped before the down button is
    // held.
    recorder->Clear();
    const QL::PointL down = At(ud->GetButtonDown(), 10, 5);
    input.Press(1, down.x, down.y);
    // One second is well past the 0.3 s before the first repeat, so both the press and its repeats
    // meet the lower end.
    for (int i = 0; i < 10; ++i)
        input.Idle(100);
    input.Release(1, down.x, down.y);
    EXPECT_EQ(Mapped(), 0.0);
    EXPECT_TRUE(recorder->Records().empty());
    EXPECT_TRUE(ud->GetButtonUp()->IsNotFocusable());
    EXPECT_FALSE(ud->IsNotFocusable());
}

TEST_F(NumericUpDownTest, UpKeyInTheFieldClicksTheUpButtonAfterItsPressedLook)
{
    // The key only starts a simulated click: the value stays 7 while the button looks pressed and
    // becomes 8 once 150 ms have passed.
    input.Key(kUpKey);
    EXPECT_TRUE(ud->GetButtonUp()->IsSimulatedClickShowing());
    EXPECT_DOUBLE_EQ(Mapped(), 7.0);
    input.Idle(150);
    EXPECT_DOUBLE_EQ(Mapped(), 8.0);
    input.Key(kShiftUp);
    // The same wait as before, so a step that was merely delayed would show up as 9.
    input.Idle(150);
    EXPECT_DOUBLE_EQ(Mapped(), 8.0) << "Shift+Up does nothing here";
}

TEST_F(NumericUpDownTest, EveryValueChangeValidatesTheFieldBeforeItIsAnnounced)
{
    auto recorder = qlharness::NotificationRecorder::Create();
    // All three ids are heard on the up-down itself, which puts the field's validation and the
    // value change into one ordered list. A listener to the value change thus finds the field
    // already updated.
    recorder->Listen(ud, {QL::NID_VALUE_CHANGE, QL::NID_TEXTBOX_VALIDATING, QL::NID_TEXTBOX_VALIDATED});
    ud->SetValue(0.2);
    EXPECT_EQ(recorder->Ids(),
              (std::vector<std::string>{"NID_TEXTBOX_VALIDATING", "NID_TEXTBOX_VALIDATED", "NID_VALUE_CHANGE"}));
    EXPECT_EQ(Text(), "2");
    recorder->Clear();
    // The position 0.2 is kept and now means 20 of 100. The text changes, yet nothing is
    // announced, since the position is the same.
    ASSERT_EQ(ud->SetValueRange(0, 100, QL::kMappingLinear), S_OK);
    EXPECT_EQ(Text(), "20") << "the old position in the new range";
    EXPECT_TRUE(recorder->Records().empty());
    EXPECT_EQ(ud->SetText(W("35")), S_OK);
    EXPECT_DOUBLE_EQ(Mapped(), 35.0);
    // Text without a number still returns S_OK, so the result code does not tell whether the value
    // changed.
    EXPECT_EQ(ud->SetText(W("nan")), S_OK);
    EXPECT_DOUBLE_EQ(Mapped(), 35.0) << "no number, no change";
}

TEST_F(NumericUpDownTest, UpDownWithoutPartsKeepsItsValue)
{
    const RCPtr<QL::LNumericUpDown> empty = Find<QL::LNumericUpDown>("empty");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->GetTextBox());
    EXPECT_EQ(empty->SetValueRange(0, 10, QL::kMappingLinear), S_OK);
    empty->SetValue(0.5);
    // The text comes from the value and the range, 0.5 of 0 to 10, and needs no field.
    EXPECT_EQ(U8(empty->FormatValue()), "5");
}

} // namespace
} // namespace controls_test
