/*
 * Builds the skin, controls and input that the text box tests run on. TextSkin adds generated
 * looks to the controls' skin, BuildText loads the result and makes "top" the window's root, and
 * FocusedBox goes on to place, fill and click a box. One of these builds has to come before keys
 * are sent. For the fixture's lifetime its own clipboard replaces the application's, and the
 * destructor puts the previous one back.
 */
#include "TextBoxTestSupport.h"

#include <ql/FrameworkApp.h>
#include <ql/KeyCode.h>
#include <ql/Notification.h>
#include <ql/NotificationCenterManager.h>
#include <ql/ToolTip.h>

#include <cstdio>

namespace textbox_test {

namespace {

std::string Hex(uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", argb);
    return text;
}

// Inserts the text before the first occurrence of the marker.
void InsertBefore(std::string& document, const std::string& marker, const std::string& text)
{
    // A marker that is not in the document leaves it unchanged, without an error.
    const size_t at = document.find(marker);
    if (at != std::string::npos)
        document.insert(at, text);
}

} // namespace

const char* const kTwoBoxes = R"(<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.TextBox" Name="box"><Skin Name="textBox" LookList="textBox"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList></SubControl>
  <SubControl Class="Framework.TextBox" Name="other"><Skin Name="textBox" LookList="textBox"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList></SubControl>
</SubControl>)";

std::string TextSkin(const std::string& controls)
{
    std::string colorizers, parts, looks;
    std::string textList = "<LookList Name=\"textBox\" NumLooks=\"12\">";
    std::string comboList = "<LookList Name=\"combo\" NumLooks=\"14\">";
    // One set of 14 looks serves both lists. The text box list counts 12 but has no entry for 5, 7
    // and 8, so nine are filled and the later indexes keep their places.
    for (int i = 0; i < 14; ++i) {
        const std::string name = "t" + std::to_string(i);
        // Colorizer, part and look of one index are linked by a shared name; index 1 is "t1" with
        // the colour 0xFF2C4448.
        colorizers += "<Colorizer Name=\"" + name + "\" ColorType=\"SolidFill\" Color=\"" + Hex(TextLookColor(i)) + "\"/>\n";
        parts += "<Part Name=\"" + name + "\" ColorizerName=\"" + name +
                 "\" Width=\"1\" Height=\"1\" ResizeType=\"Stretch\"/>\n";
        // Text 2 pixels in from the left, white (black on the light looks).
        looks += "<Look Name=\"" + name + "\"><ClientPart Name=\"" + name +
                 "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/>"
                 "<TextProperties TextLeftRel=\"0\" TextLeftAbs=\"2\" TextRightRel=\"1\" TextRightAbs=\"-2\" "
                 "TextHAlign=\"0\" TextTopRel=\"0\" TextTopAbs=\"2\" TextBottomRel=\"1\" TextBottomAbs=\"0\" "
                 "TextVAlign=\"0\" TextForegroundPart=\"" + std::string(i == 9 ? "grey" : "white") + "\"/></Look>\n";
        if (i < 12 && i != 5 && i != 7 && i != 8)
            textList += "<Look Name=\"" + name + "\" Index=\"" + std::to_string(i) + "\"/>";
        comboList += "<Look Name=\"" + name + "\" Index=\"" + std::to_string(i) + "\"/>";
    }
    std::string document = controls_test::ControlsSkin(controls);
    InsertBefore(document, "</Colorizers>", colorizers);
    InsertBefore(document, "</Parts>", parts);
    InsertBefore(document, "</Looks>", looks);
    InsertBefore(document, "</LookLists>", textList + "</LookList>\n" + comboList + "</LookList>\n");
    return document;
}

TextBoxTest::TextBoxTest()
{
    center = QL::LNotificationCenterManager::GetApplicationCenter();
    clipboard = RCPtr<QL::LClipboard>(new QL::LClipboard([this] { return window; }));
    previousClipboard = QL::LClipboard::SetApplicationClipboard(clipboard);
    EXPECT_EQ(clipboard->Initialize(), S_OK);
}

TextBoxTest::~TextBoxTest()
{
    // Taken off its distributors first, the clipboard hears no edit request once the fixture,
    // which its callback reads, is gone.
    clipboard->UnregisterFromAllDistributors();
    QL::LClipboard::SetApplicationClipboard(previousClipboard);
}

RCPtr<QL::LControl> TextBoxTest::BuildText(const std::string& controls, const qlharness::StringTables& tables)
{
    QL::LToolTip::ResetLastHideTime();
    qlharness::RegisterFrameworkControls(*app.Factory());
    const QLRESULT loaded = qlharness::LoadFixture(app, TextSkin(controls), tables);
    EXPECT_EQ(loaded, S_OK) << U8(app.Factory()->GetParseErrorText());
    top = app.Factory()->CreateControlByName(W("top"), window);
    EXPECT_TRUE(top);
    // EXPECT_TRUE does not end the function, so a failed creation returns null here and must not
    // reach the window.
    if (!top)
        return top;
    window->SetRootControl(top);
    qlharness::PlaceWithRules(*top, 0, 0, 400, 300);
    return top;
}

RCPtr<QL::LTextBox> TextBoxTest::FocusedBox(const std::string& text)
{
    BuildText(R"(<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.TextBox" Name="box"><Skin Name="textBox" LookList="textBox"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList>
  </SubControl>
</SubControl>)");
    const RCPtr<QL::LTextBox> box = Find<QL::LTextBox>("box");
    EXPECT_TRUE(box);
    if (!box)
        return box;
    qlharness::PlaceWithRules(*box, 10, 10, 200, 20);
    box->SetText(W(text.c_str()));
    // The text is set before this click, so that the caret lands behind it. That holds up to 32
    // characters, which end at 12 + 32 * 6 = 204; a longer text would get the caret before its
    // end.
    input.Click(205, 20);
    return box;
}

void TextBoxTest::Press(uint32_t virtualKey, uint32_t modifiers)
{
    // The key code sits above the low 16 bits, so 0x25 becomes 0x250000; the release is the same
    // value without kKeyDown.
    input.Key((virtualKey << 16) | QL::KeyCode::kKeyDown | modifiers);
    input.Key(virtualKey << 16 | modifiers);
}

void TextBoxTest::Type(const std::u16string& characters)
{
    // Characters go in the low 16 bits with no release, and a surrogate pair is sent as two
    // inputs.
    for (char16_t c : characters)
        input.Key(c);
}

void TextBoxTest::Request(const char16_t* id)
{
    center->PostNotification(QL::LNotification::Create(id));
    // Posting just queues the request; it is delivered here, before the caller checks the result.
    center->ProcessNotifications(true);
}

} // namespace textbox_test
