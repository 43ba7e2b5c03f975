/*
 * Builds the skin document that the control tests load and puts its control "top" into the test
 * window. ControlsSkin gathers colorizers, parts, looks and look lists in separate strings, joins
 * them in that order and sets the caller's controls into the skin "Main". LoadControlsSkin
 * registers the control types before it loads this text, and ControlsTest::Build calls it, then
 * creates "top", makes it the window's root control and places it. A test has to call Build before
 * it uses top or Find, and the fixture's destructor detaches whatever top is left.
 */
#include "ControlsTestSupport.h"

#include <ql/ToolTip.h>

#include <cstdio>
#include <utility>

namespace controls_test {

namespace {

// Writes all eight digits, so a colour with a low alpha keeps its leading zeros. The text takes 10
// characters and its terminator, which fits the 16 of the buffer.
std::string Hex(uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", argb);
    return text;
}

// A solid colorizer, a part and a look of one colour, under `name`.
void AddSolid(std::string& colorizers, std::string& parts, std::string& looks, const std::string& name, uint32_t argb)
{
    colorizers += "<Colorizer Name=\"" + name + "\" ColorType=\"SolidFill\" Color=\"" + Hex(argb) + "\"/>\n";
    // One pixel is enough for a single colour, because the part is stretched to the size of the
    // control that shows it.
    parts += "<Part Name=\"" + name + "\" ColorizerName=\"" + name + "\" Width=\"1\" Height=\"1\" ResizeType=\"Stretch\"/>\n";
    looks += "<Look Name=\"" + name + "\"><ClientPart Name=\"" + name +
             "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/></Look>\n";
}

} // namespace

std::string ControlsSkin(const std::string& controls)
{
    std::string colorizers, parts, looks, lists;
    std::string buttonList = "<LookList Name=\"button\" NumLooks=\"14\">";
    // The count has to agree with NumLooks above and with the 14 entries of ButtonLookColor, which
    // returns 0 for an index past them. Look "b3" has index 3 in the list, so a test can compare a
    // shown pixel with ButtonLookColor(3).
    for (int i = 0; i < 14; ++i) {
        const std::string name = "b" + std::to_string(i);
        AddSolid(colorizers, parts, looks, name, ButtonLookColor(i));
        buttonList += "<Look Name=\"" + name + "\" Index=\"" + std::to_string(i) + "\"/>";
    }
    lists += buttonList + "</LookList>\n";
    const struct
    {
        const char* name;
        uint32_t argb;
    } solids[] = {{"grey", 0xFF808080u}, {"dark", 0xFF202020u}, {"green", 0xFF00C000u},
                  {"white", 0xFFFFFFFFu}, {"black", 0xFF000000u}, {"blue", 0xFF0000FFu}};
    for (const auto& s : solids) {
        // The same name serves the colorizer, the part, the look and the list of one look, so a
        // test control writes just "grey" as its look list.
        AddSolid(colorizers, parts, looks, s.name, s.argb);
        lists += std::string("<LookList Name=\"") + s.name + "\" NumLooks=\"1\"><Look Name=\"" + s.name +
                 "\" Index=\"0\"/></LookList>\n";
    }
    // Two looks of the scroll channel: normal and paged.
    lists += "<LookList Name=\"channel\" NumLooks=\"2\"><Look Name=\"dark\" Index=\"0\"/>"
             "<Look Name=\"blue\" Index=\"1\"/></LookList>\n";
    // Knob film strips: "knob" has four frames, a gap, a focus look and a
    // disabled look; "frames64" and "frames50" only frames. The knob shows
    // the focus and disabled looks' pictures, so their parts are pictures: a
    // gradient from one colour to the same is baked into a bitmap of it.
    for (const auto& [name, argb] : {std::pair{"knobFocus", kKnobFocusColor}, std::pair{"knobDisabled", kKnobDisabledColor}}) {
        colorizers += std::string("<Colorizer Name=\"") + name + "\" ColorType=\"LinearGradient\" Color=\"" + Hex(argb) +
                      "\" GradientEndColor=\"" + Hex(argb) +
                      "\" GradientStartX=\"0\" GradientStartY=\"0\" GradientEndX=\"1\" GradientEndY=\"1\"/>\n";
        parts += std::string("<Part Name=\"") + name + "\" ColorizerName=\"" + name +
                 "\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\"/>\n";
        looks += std::string("<Look Name=\"") + name + "\"><ClientPart Name=\"" + name +
                 "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/></Look>\n";
    }
    // The list has room for 7 looks but leaves index 4 out. That gap separates the four frames at
    // 0 to 3 from the focus look at 5 and the disabled look at 6; were it filled, the frames could
    // not be told from the looks after them.
    lists += "<LookList Name=\"knob\" NumLooks=\"7\"><Look Name=\"green\" Index=\"0\"/><Look Name=\"white\" Index=\"1\"/>"
             "<Look Name=\"black\" Index=\"2\"/><Look Name=\"blue\" Index=\"3\"/><Look Name=\"knobFocus\" Index=\"5\"/>"
             "<Look Name=\"knobDisabled\" Index=\"6\"/></LookList>\n";
    // These lists are filled to the last index, without a gap, so they have no focus or disabled
    // look. Their lengths give the knob tests two different default drag ranges.
    for (const int frames : {64, 50}) {
        lists += "<LookList Name=\"frames" + std::to_string(frames) + "\" NumLooks=\"" + std::to_string(frames) + "\">";
        for (int i = 0; i < frames; ++i)
            lists += "<Look Name=\"grey\" Index=\"" + std::to_string(i) + "\"/>";
        lists += "</LookList>\n";
    }
    // Text: white on black, a box 2 pixels in from each side.
    looks += R"(<Look Name="label"><ClientPart Name="black" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
  <TextProperties TextLeftRel="0" TextLeftAbs="2" TextRightRel="1" TextRightAbs="-2" TextHAlign="0"
                  TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0"
                  TextForegroundPart="white"/></Look>
)";
    lists += "<LookList Name=\"label\" NumLooks=\"1\"><Look Name=\"label\" Index=\"0\"/></LookList>\n";
    // The sections are in order of use: parts name colorizers, looks name parts, look lists name
    // looks, and the skin's controls name look lists. The tool tip is added after the caller's
    // controls as a control of its own beside "top".
    return qlharness::SkinDocument("<Colorizers>\n" + colorizers + "</Colorizers>\n<Parts>\n" + parts +
                                   "</Parts>\n<Looks>\n" + looks + "</Looks>\n<LookLists>\n" + lists +
                                   "</LookLists>\n<Skins><Skin Name=\"Main\">\n" + controls +
                                   R"(
<SubControl Class="Framework.ToolTip" Name="toolTip" XSizeToControl="Self" XSizeAbs="60" YSizeToControl="Self" YSizeAbs="22"/>
</Skin></Skins>)");
}

QLRESULT LoadControlsSkin(qlharness::TestApplication& app, const std::string& controls,
                          const qlharness::StringTables& tables)
{
    qlharness::RegisterFrameworkControls(*app.Factory());
    return qlharness::LoadFixture(app, ControlsSkin(controls), tables);
}

ControlsTest::~ControlsTest()
{
    // This body runs before the members and the base fixture are destroyed, so the control leaves
    // its window while the window still exists. top is null when Build failed or when a test has
    // already let go of it.
    if (top)
        top->Detach();
    top = nullptr;
}

RCPtr<QL::LControl> ControlsTest::Build(const std::string& controls, const qlharness::StringTables& tables, double w,
                                        double h)
{
    // The call is made on the class and not on an object: the time is shared by all tool tips and
    // would otherwise carry over from an earlier test in the same process.
    QL::LToolTip::ResetLastHideTime();
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one. A load that fails is reported with the parser's text, and the code goes on to
    // the null check below.
    EXPECT_EQ(LoadControlsSkin(app, controls, tables), S_OK) << U8(app.Factory()->GetParseErrorText());
    top = app.Factory()->CreateControlByName(W("top"), window);
    EXPECT_TRUE(top);
    if (!top)
        return top;
    // The control becomes the window's root before it is placed, so its layout already runs inside
    // the window.
    window->SetRootControl(top);
    qlharness::PlaceWithRules(*top, 0, 0, w, h);
    return top;
}

} // namespace controls_test
