// A list box and a checked list box in a real window on the X display
// (Xvfb in the test run), driven with xdotool through the window system, the
// operating-system window and the root window: a click selects a row and
// checks a box on the screen. With QL_SCREENSHOT_DIR set the window is saved
// there as "lists.ppm".
#include "ControlHarness.h"
#include "RealWindow.h"

#include <ql/CheckedListBox.h>
#include <ql/FrameworkApp.h>
#include <ql/ListBox.h>
#include <ql/OSWindow.h>
#include <ql/Renderer.h>

#include <platform/clock/Clock.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using QL::RCPtr;

constexpr uint32_t kRowColor = 0xFFFFFFFF, kHotColor = 0xFFD8E8FF, kSelectedColor = 0xFF2050C0,
                   kBoxColor = 0xFFC0C0C0, kCheckedColor = 0xFF108020;

std::string Hex(uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", argb);
    return text;
}

// A list 150 x 100 at (x, 10) with 20-pixel rows of `itemClass` holding `rowChildren`.
std::string ListControl(const char* listClass, const char* name, int x, const char* itemClass,
                        const std::string& rowChildren)
{
    return std::string("<SubControl Class=\"") + listClass + "\" Name=\"" + name + "\" XPositionAbs=\"" +
           std::to_string(x) +
           "\" YPositionAbs=\"10\" XSizeToControl=\"Self\" XSizeAbs=\"150\" YSizeToControl=\"Self\" YSizeAbs=\"100\">"
           "<Skin Name=\"frame\" LookList=\"frame\"/>"
           "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList>"
           "<SubControl Class=\"" + itemClass + "\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\" "
           "YSizeToControl=\"Self\" YSizeAbs=\"20\"><Skin Name=\"rows\" LookList=\"rows\"/>" + rowChildren +
           "</SubControl></SubControl>\n";
}

// Solid looks; "text" looks draw their label 4 pixels in, vertically centred.
std::string Skin()
{
    std::string colorizers, parts, looks;
    const auto solid = [&](const std::string& name, uint32_t argb, const std::string& textColor) {
        colorizers += "<Colorizer Name=\"" + name + "\" ColorType=\"SolidFill\" Color=\"" + Hex(argb) + "\"/>\n";
        parts += "<Part Name=\"" + name + "\" ColorizerName=\"" + name +
                 "\" Width=\"1\" Height=\"1\" ResizeType=\"Stretch\"/>\n";
        looks += "<Look Name=\"" + name + "\"><ClientPart Name=\"" + name +
                 "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/>";
        if (!textColor.empty())
            looks += "<TextProperties TextLeftRel=\"0\" TextLeftAbs=\"20\" TextRightRel=\"1\" TextRightAbs=\"-4\" "
                     "TextHAlign=\"0\" TextTopRel=\"0\" TextTopAbs=\"0\" TextBottomRel=\"1\" TextBottomAbs=\"0\" "
                     "TextVAlign=\"1\" TextForegroundPart=\"" + textColor + "\"/>";
        looks += "</Look>\n";
    };
    solid("ink", 0xFF000000, "");
    solid("paper", 0xFFFFFFFF, "");
    solid("window", 0xFF404850, "");
    solid("frame", 0xFF8090A0, "");
    solid("row", kRowColor, "ink");
    solid("hot", kHotColor, "ink");
    solid("selected", kSelectedColor, "paper");
    solid("box", kBoxColor, "");
    solid("checked", kCheckedColor, "");
    // Rows: 0-6 plain or hot, 7-13 selected (13 also blank).
    std::string rows = "<LookList Name=\"rows\" NumLooks=\"14\">";
    std::string boxes = "<LookList Name=\"boxes\" NumLooks=\"14\">";
    for (int i = 0; i < 14; ++i) {
        const char* row = i >= 7 ? "selected" : (i == 1 || i == 2 || i == 4 || i == 5) ? "hot" : "row";
        rows += "<Look Name=\"" + std::string(row) + "\" Index=\"" + std::to_string(i) + "\"/>";
        boxes += "<Look Name=\"" + std::string(i >= 7 ? "checked" : "box") + "\" Index=\"" + std::to_string(i) + "\"/>";
    }
    const std::string lists = rows + "</LookList>\n" + boxes + "</LookList>\n" +
                              "<LookList Name=\"window\" NumLooks=\"1\"><Look Name=\"window\" Index=\"0\"/></LookList>\n"
                              "<LookList Name=\"frame\" NumLooks=\"1\"><Look Name=\"frame\" Index=\"0\"/></LookList>\n";
    std::string controls = "<SubControl Class=\"Test.Probe\" Name=\"main\"><Skin Name=\"window\" LookList=\"window\"/>\n" +
                           ListControl("Framework.ListBox", "list", 10, "Framework.ListBoxItem", "") +
                           ListControl("Framework.CheckedListBox", "checked", 180, "Framework.CheckedListBoxItem",
                                       "<SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"4\" "
                                       "YPositionAbs=\"4\" XSizeToControl=\"Self\" XSizeAbs=\"12\" YSizeToControl=\"Self\" "
                                       "YSizeAbs=\"12\"><Skin Name=\"boxes\" LookList=\"boxes\"/><CreateParamList>"
                                       "<CreateParam ID=\"AUTO_VALUE_SET\">true</CreateParam></CreateParamList></SubControl>") +
                           "</SubControl>";
    return qlharness::SkinDocument("<Colorizers>\n" + colorizers + "</Colorizers>\n<Parts>\n" + parts + "</Parts>\n<Looks>\n" +
                                   looks + "</Looks>\n<LookLists>\n" + lists +
                                   "</LookLists>\n<Skins><Skin Name=\"Main\" FontName=\"DejaVu Sans\" FontSize=\"9\">\n" +
                                   controls + "\n</Skin></Skins>");
}

class WindowedListTest : public qlharness::RealWindowTest
{
protected:
    void SetUp() override
    {
        OpenWindow("lists", 640, 520, 340, 120);
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
            app.Factory()->RegisterControlCreateFunction(QL::WString(type.name), type.create);
        ASSERT_EQ(qlharness::LoadFixture(app, Skin()), S_OK) << qltest::U8(app.Factory()->GetParseErrorText());
        const RCPtr<QL::LControl> top = app.Factory()->CreateControlByName(QL::WString(u"main"), window->GetRootWindow());
        ASSERT_TRUE(top);
        qlharness::PlaceWithRules(*top, 0, 0, 340, 120);
        list = RCPtr<QL::LListBox>(dynamic_cast<QL::LListBox*>(top->FindChild(QL::WString(u"list")).Get()));
        checked = RCPtr<QL::LCheckedListBox>(dynamic_cast<QL::LCheckedListBox*>(top->FindChild(QL::WString(u"checked")).Get()));
        ASSERT_TRUE(list && checked);
        for (const char16_t* text : {u"Select Firmware File", u"Update", u"Options", u"About", u"Exit"}) {
            list->InsertItem(list->GetItemCount(), QL::LListBox::CreateTextData(QL::WString(text)));
            checked->InsertItem(checked->GetItemCount(), QL::LListBox::CreateTextData(QL::WString(text)));
        }
        checked->SetItemChecked(0, true);
        ShowTree(top);
    }

    void TearDown() override
    {
        list = nullptr;
        checked = nullptr;
        RealWindowTest::TearDown();
    }

    void SaveScreenshot()
    {
        const char* folder = std::getenv("QL_SCREENSHOT_DIR");
        const qltest::XwdImage image = qlharness::CaptureClient(*window);
        if (folder == nullptr || image.width == 0)
            return;
        FILE* file = std::fopen((std::string(folder) + "/lists.ppm").c_str(), "wb");
        if (file == nullptr)
            return;
        std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
        for (uint32_t rgb : image.rgb) {
            const unsigned char px[3] = {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                                         static_cast<unsigned char>(rgb)};
            std::fwrite(px, 1, 3, file);
        }
        std::fclose(file);
    }

    RCPtr<QL::LListBox> list;
    RCPtr<QL::LCheckedListBox> checked;
};

TEST_F(WindowedListTest, AClickSelectsARowAndChecksABoxOnTheScreen)
{
    // Rows 20 pixels high from the lists' tops at y = 10.
    ASSERT_TRUE(ShowsSoon(120, 45, kRowColor)) << std::hex << Shown(120, 45);
    EXPECT_EQ(Shown(190, 20), kCheckedColor & 0xFFFFFF) << "item 0 starts checked";
    EXPECT_EQ(Shown(190, 40), kBoxColor & 0xFFFFFF);

    // A click on the list's second row selects it.
    ASSERT_EQ(qlharness::Shell("xdotool mousemove --sync " + ScreenPoint(120, 40) + " click 1"), 0);
    EXPECT_TRUE(ShowsSoon(120, 45, kSelectedColor)) << std::hex << Shown(120, 45);
    EXPECT_TRUE(PumpUntil([&] { return list->IsItemSelected(1); }));

    // A click on the checked list's third box checks its item and selects it.
    ASSERT_EQ(qlharness::Shell("xdotool mousemove --sync " + ScreenPoint(190, 60) + " click 1"), 0);
    EXPECT_TRUE(ShowsSoon(190, 60, kCheckedColor)) << std::hex << Shown(190, 60);
    EXPECT_TRUE(checked->IsItemChecked(2));
    EXPECT_TRUE(ShowsSoon(300, 65, kSelectedColor)) << std::hex << Shown(300, 65);

    ASSERT_EQ(qlharness::Shell("xdotool mousemove --sync " + ScreenPoint(330, 115)), 0);
    PumpUntil([] { return false; });
    SaveScreenshot();
}

} // namespace
