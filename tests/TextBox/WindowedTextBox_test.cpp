// A text box in a real window on the X display: text typed with xdotool
// arrives through the window system's text input, is selected with the
// keyboard, copied through the edit request and read back by another
// program (xclip) from the X CLIPBOARD selection; and the other way round,
// text that xclip owns is pasted in, with ill-formed UTF-8 made safe. A
// double click from the window system selects the word under the pointer.
#include "ClipboardOwner.h"
#include "RealWindow.h"
#include "TextBoxTestSupport.h"

#include <ql/Notification.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace textbox_test {
namespace {

int Shell(const std::string& command)
{
    return qlharness::RealWindow::Shell(command);
}

const char* const kOneBox = R"(<SubControl Class="Test.Probe" Name="main"><Skin Name="grey" LookList="grey"/>
  <SubControl Class="Framework.TextBox" Name="box"><Skin Name="textBox" LookList="textBox"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList></SubControl>
</SubControl>)";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class WindowedTextBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = qlharness::RealWindow::Unusable(); !why.empty())
            GTEST_SKIP() << why;
        if (Shell("command -v xclip >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xclip is not installed";
        qlharness::RegisterFrameworkControls(*app.Factory());
        ASSERT_EQ(qlharness::LoadFixture(app, TextSkin(kOneBox)), S_OK) << U8(app.Factory()->GetParseErrorText());
        // A place of its own on the display, away from the other window tests.
        real = std::make_unique<qlharness::RealWindow>(app, "text box", 640, 700, 260, 60);
        ASSERT_TRUE(real->Error().empty()) << real->Error();
        top = app.Factory()->CreateControlByName(W("main"), real->Root());
        ASSERT_TRUE(top);
        qlharness::PlaceWithRules(*top, 0, 0, 260, 60);
        box = RCPtr<QL::LTextBox>(dynamic_cast<QL::LTextBox*>(top->FindChild(W("box")).Get()));
        ASSERT_TRUE(box);
        qlharness::PlaceWithRules(*box, 10, 15, 240, 24);
        // The application's clipboard over the real desktop's, taking the
        // edit requests as it does at start-up.
        ASSERT_TRUE(real->Application().GetClipboard());
        ASSERT_EQ(real->Application().GetClipboard()->Initialize(), S_OK);
        real->Root()->SetRootControl(top);
        ASSERT_TRUE(real->TakeFocus()) << "the window never got the focus";
        // From elsewhere: a synchronous move to where the pointer already
        // is (the previous test left it there) waits long for a motion.
        ASSERT_EQ(Shell("xdotool mousemove 0 0 mousemove --sync " + ScreenPoint(200, 27) + " click 1"), 0);
        ASSERT_TRUE(PumpUntil([&] { return box->HasFocus(); }));
    }

    void TearDown() override
    {
        box = nullptr;
        if (top)
            top->Detach();
        top = nullptr;
        real.reset();
    }

    bool PumpUntil(const std::function<bool()>& done) { return real->PumpUntil(done); }
    uint32_t Shown(int x, int y) { return real->Shown(x, y); }
    std::string ScreenPoint(int x, int y) { return real->ScreenPoint(x, y); }

    void Request(const char16_t* id)
    {
        QL::LNotificationCenterManager::GetApplicationCenter()->PostNotification(QL::LNotification::Create(id));
        real->Application().ProcessIdle(true);
    }

    // What another program pastes: xclip runs beside the message loop,
    // which answers its request for the selection.
    std::string PastedByXclip()
    {
        const std::string path = ::testing::TempDir() + "xclip-out.txt";
        std::remove(path.c_str());
        Shell("(timeout 5 xclip -o -selection clipboard > " + path + ".part 2>/dev/null; mv " + path + ".part " + path +
              ") >/dev/null 2>&1 &");
        PumpUntil([&] { return std::ifstream(path).good(); });
        return ReadFile(path);
    }

    qlharness::TestApplication app;
    std::unique_ptr<qlharness::RealWindow> real;
    RCPtr<QL::LControl> top;
    RCPtr<QL::LTextBox> box;
};

// A German keyboard for the test's length: xdotool types "ü" and "ß" with
// their own keys, as a user would (characters missing from the layout it
// types by remapping a key for an instant, which the window may read too late).
class GermanKeyboard
{
public:
    GermanKeyboard()
    {
        // The layout to put back afterwards (letters only: it goes into a command).
        if (FILE* query = popen("setxkbmap -query 2>/dev/null", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, query) != nullptr)
                if (std::sscanf(line, "layout: %63[a-z,]", m_previous) == 1)
                    break;
            pclose(query);
        }
        m_on = m_previous[0] != 0 && Shell("setxkbmap de >/dev/null 2>&1") == 0;
    }
    ~GermanKeyboard()
    {
        if (m_on)
            Shell(std::string("setxkbmap ") + m_previous + " >/dev/null 2>&1");
    }
    bool IsOn() const { return m_on; }

private:
    char m_previous[64] = {};
    bool m_on = false;
};

TEST_F(WindowedTextBoxTest, TypedTextIsCopiedToTheXClipboardAndReadByAnotherProgram)
{
    std::string typed;
    {
        const GermanKeyboard keyboard;
        typed = keyboard.IsOn() ? "Grüße 42" : "Grosse 42";
        ASSERT_EQ(Shell("xdotool type --delay 20 '" + typed + "'"), 0);
        ASSERT_TRUE(PumpUntil([&] { return box->GetText() == W(typed.c_str()); })) << U8(box->GetText());
    }

    // Home, then Shift+End over the whole text, shown in the selection look.
    // Shift goes down and up in the same burst as End: it counts all the same.
    ASSERT_EQ(Shell("xdotool key Home"), 0);
    ASSERT_TRUE(PumpUntil([&] { return box->GetCaret() == 0; }));
    ASSERT_EQ(Shell("xdotool key shift+End"), 0);
    ASSERT_TRUE(PumpUntil([&] { return box->GetSelectionLength() == box->GetText().GetLength(); }))
        << box->GetCaret() << " " << box->GetSelectionStart() << " " << box->GetSelectionLength();
    const uint32_t selection = TextLookColor(QL::LTextBox::kLookSelectionHot) & 0xFFFFFF;
    const uint32_t selectionCold = TextLookColor(QL::LTextBox::kLookSelection) & 0xFFFFFF;
    EXPECT_TRUE(PumpUntil([&] {
        const uint32_t shown = Shown(14, 18);
        return shown == selection || shown == selectionCold;
    })) << std::hex << Shown(14, 18);
    real->SaveScreenshot("textbox-selection");

    Request(QL::NID_EDIT_COPY_REQ);
    EXPECT_EQ(PastedByXclip(), typed);
}

// A double click that the window system reports, on the left edge of a
// word's first letter, selects that word: the press before it left the caret
// in front of the letter, and the word before it must not be taken.
TEST_F(WindowedTextBoxTest, ADoubleClickOnAWordsFirstLetterSelectsThatWord)
{
    box->SetText(W("ab cd ef"));
    const QL::RectF c = box->GetCharacterRect(3);
    const int32_t y = 12;
    ASSERT_EQ(3, box->CharacterFromPoint(QL::PointD{c.x + 1.0, double(y)})) << "the point lies on \"c\"";
    const int32_t x = 10 + static_cast<int32_t>(c.x) + 1;
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(x, 15 + y) + " click --repeat 2 --delay 60 1"), 0);
    EXPECT_TRUE(PumpUntil([&] { return box->GetSelectedText() == W("cd"); })) << U8(box->GetSelectedText());
    EXPECT_EQ(box->GetSelectionStart(), 3);
    real->SaveScreenshot("text-box-double-click");
}

TEST_F(WindowedTextBoxTest, TextAnotherProgramOwnsIsPastedCheckedAsUtf8)
{
    ASSERT_NE(0u, qltest::XclipCopies("Zürich \xE2\x82\xAC")) << "xclip never took the clipboard";
    Request(QL::NID_EDIT_PASTE_REQ);
    EXPECT_TRUE(PumpUntil([&] { return box->GetText() == W("Zürich €"); })) << U8(box->GetText());

    // Bytes that are no UTF-8 arrive as replacement characters.
    box->SetText(W(""));
    ASSERT_NE(0u, qltest::XclipCopies("a\xFF" "b", "-target UTF8_STRING")) << "xclip never took the clipboard";
    Request(QL::NID_EDIT_PASTE_REQ);
    EXPECT_TRUE(PumpUntil([&] { return box->GetText() == W("a\uFFFDb"); })) << U8(box->GetText());
    // Taking the clipboard back lets the xclip left serving it end.
    EXPECT_EQ(real->Application().GetClipboard()->SetText(W("done")), S_OK);
}

} // namespace
} // namespace textbox_test
