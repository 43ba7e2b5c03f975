// A slider, a knob, a numeric up-down and a combo slider in a real window on
// the X display: xdotool's presses, drags and clicks go through the window
// system and the control base's own input code, and the controls' new
// states show on the screen, read back from the X server.
#include "ControlsTestSupport.h"
#include "SkinPieces.h"

#include <HeadlessCanvas.h>
#include <RealWindow.h>

#include <ql/Button.h>
#include <ql/ComboBox.h>
#include <ql/ListBox.h>
#include <ql/ComboSlider.h>
#include <ql/Knob.h>
#include <ql/NumericUpDown.h>
#include <ql/Slider.h>
#include <ql/TextBox.h>

#include <cstdlib>
#include <memory>

namespace controls_test {
namespace {

#define FOCUSABLE(v) "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">" v "</CreateParam></CreateParamList>"
#define TRACK_ENDS(y)                                                                                          \
    "<SubControl Class=\"Framework.Button\" Name=\"thumbStart\"" AT(10, y, 10, 20) ">" SKIN("button") FOCUSABLE( \
        "true") "</SubControl><SubControl Class=\"Framework.Button\" Name=\"thumbEnd\"" AT(137, y, 10, 20) ">"   \
        SKIN("button") FOCUSABLE("true") "</SubControl>"

const char* const kWindowSkin =
    "<SubControl Class=\"Framework.Panel\" Name=\"main\">" SKIN("grey")
    "<SubControl Class=\"Framework.Slider\" Name=\"slider\"" AT(10, 10, 160, 20) ">" SKIN("dark") TRACK_ENDS(0)
    "</SubControl>"
    "<SubControl Class=\"Framework.Knob\" Name=\"knob\"" AT(200, 10, 40, 40) ">" SKIN("knob") "</SubControl>"
    "<SubControl Class=\"Framework.NumericUpDown\" Name=\"upDown\"" AT(10, 60, 120, 24) ">" SKIN("grey")
    "<SubControl Class=\"Framework.TextBox\" Name=\"textBox\"" AT(0, 0, 96, 24) ">" SKIN("label") FOCUSABLE("false")
    "</SubControl>" BTN("buttonUp", AT(100, 0, 20, 12)) BTN("buttonDown", AT(100, 12, 20, 12)) "</SubControl>"
    "<SubControl Class=\"Framework.ComboSlider\" Name=\"combo\"" AT(160, 60, 60, 24) ">" SKIN("label") FOCUSABLE("false")
    "<SubControl Class=\"Framework.ComboSlider.DropDownPanel\" Name=\"dropDownPanel\" YPositionAbs=\"24\""
    " XSizeToControl=\"Self\" XSizeAbs=\"160\" YSizeToControl=\"Self\" YSizeAbs=\"30\" IsVisible=\"False\""
    " ClipToParent=\"False\" Z_Order=\"999\">" SKIN("white") FOCUSABLE("true")
    "<SubControl Class=\"Framework.Slider\" Name=\"slider\"" AT(0, 0, 160, 30) ">" SKIN("white") FOCUSABLE("true")
    TRACK_ENDS(5) "</SubControl></SubControl></SubControl>"
    // A combo box near the bottom: its list opens above it.
    "<SubControl Class=\"Framework.ComboBox\" Name=\"comboBox\"" AT(10, 95, 100, 24) ">" SKIN("label")
    FOCUSABLE("false")
    "<SubControl Class=\"Framework.ListBox\" Name=\"listBox\"" AT(0, 24, 100, 60) " ClipToParent=\"False\""
    " Z_Order=\"999\">" SKIN("white") FOCUSABLE("false")
    "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""
    " YSizeToControl=\"Self\" YSizeAbs=\"20\">" SKIN("label") "</SubControl></SubControl></SubControl>"
    "</SubControl>";

using qlharness::RealWindow;

class WindowedValueControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = RealWindow::Unusable(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_EQ(LoadControlsSkin(app, kWindowSkin), S_OK) << U8(app.Factory()->GetParseErrorText());
        real = std::make_unique<RealWindow>(app, "value controls", 600, 80, 300, 130);
        ASSERT_TRUE(real->Error().empty()) << real->Error();
        root = app.Factory()->CreateControlByName(W("main"), real->Root());
        ASSERT_TRUE(root);
        real->Root()->SetRootControl(root);
        qlharness::PlaceWithRules(*root, 0, 0, 300, 130);
        slider = Get<QL::LSlider>("slider");
        knob = Get<QL::LKnob>("knob");
        upDown = Get<QL::LNumericUpDown>("upDown");
        combo = Get<QL::LComboSlider>("combo");
        ASSERT_TRUE(slider && knob && upDown && combo);
        ASSERT_EQ(upDown->SetValueRange(0, 10, QL::kMappingLinear), S_OK);
        upDown->SetValue(0.7);
        ASSERT_EQ(combo->SetValueRange(0, 100, QL::kMappingLinear), S_OK);
        combo->SetValue(0.25);
        ASSERT_TRUE(real->TakeFocus()) << "the window never got the focus";
    }

    void TearDown() override
    {
        slider = nullptr;
        knob = nullptr;
        upDown = nullptr;
        combo = nullptr;
        real = nullptr;
        root = nullptr;
    }

    template <class T>
    RCPtr<T> Get(const char* name) const
    {
        return RCPtr<T>(dynamic_cast<T*>(root->FindChild(W(name)).Get()));
    }
    bool ShowsSoon(int x, int y, uint32_t argb)
    {
        return real->PumpUntil([&] { return qlharness::HeadlessCanvas::Near(real->Shown(x, y), argb, 24); });
    }
    std::string ScreenPoint(int x, int y) { return real->ScreenPoint(x, y); }
    static int Shell(const std::string& command) { return RealWindow::Shell(command); }
    // Press at the first point, move to the second in two steps, release there.
    void DragOnScreen(int x0, int y0, int x1, int y1)
    {
        ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(x0, y0) + " mousedown 1"), 0);
        ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint((x0 + x1) / 2, (y0 + y1) / 2)), 0);
        ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(x1, y1) + " mouseup 1"), 0);
    }

    qlharness::TestApplication app;
    std::unique_ptr<RealWindow> real;
    RCPtr<QL::LControl> root;
    RCPtr<QL::LSlider> slider;
    RCPtr<QL::LKnob> knob;
    RCPtr<QL::LNumericUpDown> upDown;
    RCPtr<QL::LComboSlider> combo;
};

TEST_F(WindowedValueControlsTest, DragsAndClicksChangeTheValuesOnTheScreen)
{
    // The slider's thumb from x 20 dragged 40 pixels right: value 40 / 127.
    ASSERT_TRUE(ShowsSoon(25, 20, ButtonLookColor(0))) << std::hex << real->Shown(25, 20);
    DragOnScreen(25, 20, 65, 20);
    EXPECT_TRUE(real->PumpUntil([&] { return slider->GetValue() == 40.0 / 127; })) << slider->GetValue();
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(280, 125)), 0);  // away: the thumb's own look
    EXPECT_TRUE(ShowsSoon(65, 20, ButtonLookColor(0)));
    EXPECT_TRUE(ShowsSoon(25, 20, 0xFF202020u)) << "the track shows where the thumb was";

    // The knob dragged right past a third of its 128-pixel range. The press
    // gave it the focus: its half transparent focus picture stands in for
    // the frame, over the grey behind it.
    ASSERT_TRUE(ShowsSoon(220, 30, 0xFF00C000u));
    DragOnScreen(220, 30, 270, 30);
    EXPECT_TRUE(real->PumpUntil([&] { return knob->GetValue() > 0.33; })) << knob->GetValue();
    EXPECT_TRUE(knob->HasFocus());
    EXPECT_TRUE(ShowsSoon(220, 30, 0xFFC04040u)) << std::hex << real->Shown(220, 30);
    // With the focus in the up-down's field, its second frame shows.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(50, 72) + " click 1"), 0);
    EXPECT_TRUE(real->PumpUntil([&] { return !knob->HasFocus(); }));
    EXPECT_TRUE(ShowsSoon(220, 30, 0xFFFFFFFFu)) << std::hex << real->Shown(220, 30);

    // The up-down's upper arrow steps 7 to 8.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(120, 66) + " click 1"), 0);
    EXPECT_TRUE(real->PumpUntil([&] { return upDown->GetTextBox()->GetText() == W("8"); }))
        << U8(upDown->GetTextBox()->GetText());

    // The combo slider opens its panel below it, inside the window.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(190, 72) + " click 1"), 0);
    EXPECT_TRUE(real->PumpUntil([&] { return combo->IsDropDownOpen(); }));
    EXPECT_TRUE(ShowsSoon(145, 110, 0xFFFFFFFFu)) << "the panel, moved left to end at the window's edge";
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(280, 125)), 0);
    if (const char* shot = std::getenv("QL_CONTROLS_SCREENSHOT"))
        real->SaveXwd(std::string(shot) + ".values");
}

TEST_F(WindowedValueControlsTest, AComboBoxListOpensAboveAndAClickChoosesARow)
{
    const RCPtr<QL::LComboBox> comboBox = Get<QL::LComboBox>("comboBox");
    ASSERT_TRUE(comboBox && comboBox->GetListBox());
    for (const char* text : {"First", "Second", "Third"})
        comboBox->AddItem(W(text));
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(50, 105) + " click 1"), 0);
    ASSERT_TRUE(real->PumpUntil([&] { return comboBox->IsDropDownOpen(); }));
    // Below: 130 - 119 - 5 = 6; above: 90, enough for the three rows.
    EXPECT_EQ(comboBox->GetListBox()->GetRootOrigin().y, 35.0);
    EXPECT_EQ(comboBox->GetListBox()->GetRect().height, 60.0);
    // The rows (the combo box's own look) cover the up-down's arrows.
    const uint32_t rowLook = real->Shown(100, 110);
    EXPECT_TRUE(ShowsSoon(105, 66, rowLook)) << std::hex << real->Shown(105, 66) << " " << rowLook;
    if (const char* shot = std::getenv("QL_CONTROLS_SCREENSHOT"))
        real->SaveXwd(std::string(shot) + ".combo");
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(50, 65) + " click 1"), 0);
    EXPECT_TRUE(real->PumpUntil([&] { return !comboBox->IsDropDownOpen(); }));
    EXPECT_EQ(U8(comboBox->GetText()), "Second");
}

} // namespace
} // namespace controls_test
