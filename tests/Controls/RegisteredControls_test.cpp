// Every control type the framework registers, created from a skin by its
// class name and painted by the root window: the table is walked, so a row
// added later is covered without touching this test.
#include "ControlsTestSupport.h"

#include <ql/FileDropper.h>
#include <ql/LevelMeter.h>
#include <ql/Panel.h>
#include <ql/Splitter.h>
#include <ql/StatusBar.h>
#include <ql/TabControl.h>

#include <functional>

#include <typeinfo>

namespace controls_test {
namespace {

// Each control is 36 pixels square, set 2 pixels into its 40 pixel cell, so neighbours never touch
// and a fill can be matched to one control by its rectangle.
constexpr int32_t kCell = 40;
constexpr int32_t kColumns = 10;

// Puts a window with a recording renderer in place of the inherited one, so that the tests can
// look through the list of drawing operations instead of pixels.
class RegisteredControlsTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        qlharness::ReleaseWindow(window);
        window = QL::LRootWindow::Create(renderer, &services);
    }

    // Initialised when the fixture is constructed, before SetUp runs and hands it to the new
    // window.
    RCPtr<qlharness::RecordingRenderer> renderer = qlharness::RecordingRenderer::Create();
};

TEST_F(RegisteredControlsTest, EveryRegisteredClassIsCreatedByItsNameAndPainted)
{
    const std::vector<QL::FrameworkControlType>& types = QL::FrameworkControlTypes();
    ASSERT_FALSE(types.empty());
    // One control of each class in a cell of its own, each with a look of
    // one colour filling it.
    std::string skin = "<SubControl Class=\"Test.Probe\" Name=\"top\"><Skin Name=\"dark\" LookList=\"dark\"/>";
    for (size_t i = 0; i < types.size(); ++i) {
        // Fills the grid row by row: index 23 goes to column 3 of row 2, at x 120 and y 80.
        const int32_t x = static_cast<int32_t>(i % kColumns) * kCell, y = static_cast<int32_t>(i / kColumns) * kCell;
        // The control is named after its index, not its class, so the second loop can find the
        // control belonging to each row of the table.
        skin += "<SubControl Class=\"" + U8(QL::WString(types[i].name)) + "\" Name=\"c" + std::to_string(i) +
                "\" XPositionAbs=\"" + std::to_string(x + 2) + "\" YPositionAbs=\"" + std::to_string(y + 2) +
                "\" XSizeToControl=\"Self\" XSizeAbs=\"36\" YSizeToControl=\"Self\" YSizeAbs=\"36\">"
                "<Skin Name=\"green\" LookList=\"green\"/></SubControl>";
    }
    skin += "</SubControl>";
    const int32_t width = kColumns * kCell;
    // Rounds the number of rows up: 23 types give (23 + 9) / 10 = 3 rows, 120 pixels high.
    const int32_t height = static_cast<int32_t>((types.size() + kColumns - 1) / kColumns) * kCell;
    Build(skin, {}, width, height);
    ASSERT_TRUE(top);

    QL::RectRegion all;
    all.AddRect(0, 0, width, height);
    // The window is painted directly here, so the test itself has to open and close the frame
    // around it.
    renderer->BeginFrame(width, height);
    window->Paint(all);
    renderer->EndFrame();

    for (size_t i = 0; i < types.size(); ++i) {
        const std::string name = U8(QL::WString(types[i].name));
        SCOPED_TRACE(name);
        const RCPtr<QL::LControl> control = top->FindChild(W(("c" + std::to_string(i)).c_str()));
        ASSERT_TRUE(control);
        EXPECT_TRUE(control->IsSkinned());
        // The class is the one the row's create function makes.
        RCPtr<QL::LControl> direct;
        // Makes a second control straight from the row's function, without a parent but with the
        // same descriptor, to compare with the one the skin produced.
        types[i].create(direct, nullptr, control->GetDescriptor());
        ASSERT_TRUE(direct);
        // On dereferenced pointers typeid gives the type of the actual object, so a base class
        // created in place of the right one is noticed.
        EXPECT_EQ(typeid(*control.Get()), typeid(*direct.Get()));
        direct->Detach();
        // Comes after the type check, so a class that starts hidden is still tested for its
        // creation and only excused from painting.
        if (!control->IsVisible(true))
            continue;  // a class that stays hidden until it is used (a tool tip)
        const QL::PointD at = control->GetRootOrigin();
        bool painted = false;
        // An operation counts only if it is a fill in the look's green, alpha ignored, covering
        // exactly the control's 36 by 36 square at its place in the window.
        for (const qlharness::DrawOp& op : renderer->GetOps())
            painted = painted || (op.kind == qlharness::DrawOp::FillRect && (op.argb & 0xFFFFFFu) == 0x00C000u &&
                                  op.rect.x == at.x && op.rect.y == at.y && op.rect.width == 36 &&
                                  op.rect.height == 36);
        EXPECT_TRUE(painted) << "its look fills its place";
    }
}

TEST_F(RegisteredControlsTest, TheFurtherRowsNameTheirClassesWithTheirLines)
{
    struct Case
    {
        const char* name;
        int32_t line;
        std::function<bool(QL::LControl*)> isClass;
    };
    // The drop-down panel is compared with typeid, so it must be an LPanel itself and no class
    // derived from it. The dynamic_cast rows accept derived classes as well.
    const Case cases[] = {
        {"Framework.ComboSlider.DropDownPanel", 112,
         [](QL::LControl* c) { return typeid(*c) == typeid(QL::LPanel); }},
        {"Framework.TabControl", 115, [](QL::LControl* c) { return dynamic_cast<QL::LTabControl*>(c) != nullptr; }},
        {"Framework.FileDropper", 125, [](QL::LControl* c) { return dynamic_cast<QL::LFileDropper*>(c) != nullptr; }},
        {"Framework.StatusBar", 126, [](QL::LControl* c) { return dynamic_cast<QL::LStatusBar*>(c) != nullptr; }},
        {"Framework.SplitterH", 127,
         [](QL::LControl* c) { return dynamic_cast<QL::LSplitterH*>(c) != nullptr; }},
        {"Framework.SplitterV", 128,
         [](QL::LControl* c) { return dynamic_cast<QL::LSplitterV*>(c) != nullptr; }},
        {"Framework.LevelMeter", 129, [](QL::LControl* c) { return dynamic_cast<QL::LLevelMeter*>(c) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays null when no row has the name, which the assertion after the loop reports. It
        // points into the table, so the table has to outlive the loop.
        const QL::FrameworkControlType* row = nullptr;
        for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
            if (U8(QL::WString(type.name)) == c.name)
                row = &type;
        ASSERT_TRUE(row);
        // Compared exactly, so a change to a row's line number has to be repeated in the cases
        // above.
        EXPECT_EQ(row->line, c.line);
        const QL::ConstRCPtr<QL::LControlDescriptor> descriptor(
            new QL::LControlDescriptor(W(c.name), W("made"), nullptr));
        RCPtr<QL::LControl> made;
        // Created without a parent and from a bare descriptor: the row's function has to manage
        // without a skin or a window.
        row->create(made, nullptr, descriptor);
        ASSERT_TRUE(made);
        EXPECT_TRUE(c.isClass(made.Get()));
        made->Detach();
    }
}

} // namespace
} // namespace controls_test
