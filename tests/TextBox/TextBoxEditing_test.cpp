// The text box's editing model through the root window's key routing: caret
// moves, Shift selections, word moves, deletions, typing over a selection,
// characters beyond the basic plane, filters and validation.
#include "TextBoxTestSupport.h"

#include <ql/KeyCode.h>
#include <ql/NotificationIds.h>

namespace textbox_test {
namespace {

using QL::KeyCode;
constexpr uint32_t kCtrl = KeyCode::kCtrl, kShift = KeyCode::kShift;
constexpr uint32_t kBack = 0x08, kEnter = 0x0D, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kRight = 0x27, kDel = 0x2E;

struct Step
{
    uint32_t key;        // virtual key, or 0 for typed characters
    uint32_t modifiers;  // or the characters' count of `typed`
    // Null by default, so a key step can be written as just {key, modifiers}.
    const char16_t* typed = nullptr;
};

struct EditCase
{
    const char* name;
    const char16_t* text;
    int32_t caret;  // put there with Home and Right presses
    std::vector<Step> steps;
    const char16_t* expectedText;
    // Counted in UTF-16 units, not characters: behind the emoji in "a\U0001F600b" the caret is at
    // 3.
    int32_t caretAfter;
    // Without a selection both start and length are expected to be 0, wherever the caret is; the
    // start does not follow the caret.
    int32_t selectionStart;
    int32_t selectionLength;
};

// Joins the text box fixture with the table row, so each row runs as a test of its own with a new
// fixture.
class EditingTable : public TextBoxTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(EditingTable, KeysGiveTheTextCaretAndSelection)
{
    const EditCase& c = GetParam();
    const RCPtr<QL::LTextBox> box = FocusedBox(U8(QL::WString(c.text)).c_str());
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->HasFocus());
    Press(kHome);
    // Presses Right until the caret arrives. The text length bounds the presses, so a caret that
    // refuses to move ends the loop instead of hanging it. In the emoji text position 3 takes two
    // presses, 0 to 1 to 3.
    for (int32_t i = 0; i < box->GetText().GetLength() && box->GetCaret() < c.caret; ++i)
        Press(kRight);
    // A start position inside a surrogate pair cannot be reached by key presses, so a row that
    // asks for one stops here.
    ASSERT_EQ(box->GetCaret(), c.caret);
    for (const Step& s : c.steps) {
        if (s.key == 0)
            Type(s.typed);
        else
            Press(s.key, s.modifiers);
    }
    EXPECT_EQ(U8(box->GetText()), U8(QL::WString(c.expectedText))) << c.name;
    EXPECT_EQ(box->GetCaret(), c.caretAfter) << c.name;
    EXPECT_EQ(box->GetSelectionStart(), c.selectionStart) << c.name;
    EXPECT_EQ(box->GetSelectionLength(), c.selectionLength) << c.name;
}

const char16_t kEmoji[] = u"a\U0001F600b";  // a, one character in two units, b

// The caret is the moving end of a selection and the other end stays fixed. From 1, three
// Shift+Rights select 1 to 4, and a Shift+Left brings the caret back to 3, leaving start 1 and
// length 2. From 4, two Shift+Lefts move the start instead: caret 2, start 2, length 2. A plain
// Left drops the selection and steps one from the caret, 3 to 2, rather than jumping to the start
// of the selection. Word moves land on the beginning of a word, so in "ab  cd" they stop at 4 and
// 0, never among the spaces.
INSTANTIATE_TEST_SUITE_P(
    TextBox, EditingTable,
    ::testing::Values(
        EditCase{"left and right", u"abcd", 2, {{kLeft, 0}, {kLeft, 0}, {kLeft, 0}, {kRight, 0}}, u"abcd", 1, 0, 0},
        EditCase{"right stops at the end", u"ab", 2, {{kRight, 0}}, u"ab", 2, 0, 0},
        EditCase{"shift+right three times", u"abcdef", 1,
                 {{kRight, kShift}, {kRight, kShift}, {kRight, kShift}}, u"abcdef", 4, 1, 3},
        EditCase{"then shift+left shrinks at the end", u"abcdef", 1,
                 {{kRight, kShift}, {kRight, kShift}, {kRight, kShift}, {kLeft, kShift}}, u"abcdef", 3, 1, 2},
        EditCase{"shift+left grows at the start", u"abcdef", 4, {{kLeft, kShift}, {kLeft, kShift}}, u"abcdef", 2, 2, 2},
        EditCase{"left collapses a selection", u"abcdef", 1, {{kRight, kShift}, {kRight, kShift}, {kLeft, 0}},
                 u"abcdef", 2, 0, 0},
        EditCase{"ctrl+right from 0", u"ab  cd", 0, {{kRight, kCtrl}}, u"ab  cd", 4, 0, 0},
        EditCase{"ctrl+left from 6", u"ab  cd", 6, {{kLeft, kCtrl}}, u"ab  cd", 4, 0, 0},
        EditCase{"ctrl+left over spaces", u"ab  cd", 4, {{kLeft, kCtrl}}, u"ab  cd", 0, 0, 0},
        EditCase{"ctrl+shift+right selects a word", u"ab cd ef", 0, {{kRight, kCtrl | kShift}}, u"ab cd ef", 3, 0, 3},
        EditCase{"home and end", u"abc", 1, {{kEnd, 0}}, u"abc", 3, 0, 0},
        EditCase{"shift+home", u"abcd", 3, {{kHome, kShift}}, u"abcd", 0, 0, 3},
        EditCase{"shift+end", u"abcd", 1, {{kEnd, kShift}}, u"abcd", 4, 1, 3},
        EditCase{"backspace", u"abcd", 2, {{kBack, 0}}, u"acd", 1, 0, 0},
        EditCase{"backspace at 0", u"abcd", 0, {{kBack, 0}}, u"abcd", 0, 0, 0},
        EditCase{"shift+delete is backspace", u"abcd", 2, {{kDel, kShift}}, u"acd", 1, 0, 0},
        EditCase{"delete", u"abcd", 2, {{kDel, 0}}, u"abd", 2, 0, 0},
        EditCase{"delete at the end", u"abcd", 4, {{kDel, 0}}, u"abcd", 4, 0, 0},
        EditCase{"ctrl+delete to the end", u"abcd", 1, {{kDel, kCtrl}}, u"a", 1, 0, 0},
        EditCase{"delete removes the selection", u"abcdef", 1, {{kRight, kShift}, {kRight, kShift}, {kDel, 0}},
                 u"adef", 1, 0, 0},
        EditCase{"backspace removes the selection", u"abcdef", 4, {{kLeft, kShift}, {kBack, 0}}, u"abcef", 3, 0, 0},
        EditCase{"typing over the first of two letters", u"ab", 0, {{kRight, kShift}, {0, 1, u"x"}}, u"xb", 1, 0, 0},
        EditCase{"typing in the middle", u"ad", 1, {{0, 2, u"bc"}}, u"abcd", 3, 0, 0},
        EditCase{"any unicode character", u"", 0, {{0, 3, u"é€ж"}}, u"é€ж", 3, 0, 0},
        EditCase{"a character in two units", u"ab", 1, {{0, 2, u"\U0001F600"}}, kEmoji, 3, 0, 0},
        EditCase{"backspace takes both units", kEmoji, 3, {{kBack, 0}}, u"ab", 1, 0, 0},
        EditCase{"the caret steps over both units", kEmoji, 0, {{kRight, 0}, {kRight, 0}}, kEmoji, 3, 0, 0},
        EditCase{"tab and control characters are not typed", u"ab", 1, {{0, 3, u"\t\x08\x03"}}, u"ab", 1, 0, 0}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
        std::string name;
        // GoogleTest allows only letters, digits and underscores in these names and wants them
        // unique, so "shift+end" becomes shift_end. Two rows that differ only in punctuation would
        // collide. The cast is needed because isalnum is undefined for negative char values.
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(TextBoxTest, KeysItTakesAndKeysItPassesOn)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("ab");
    ASSERT_TRUE(box);
    struct
    {
        // The virtual key sits in the upper 16 bits, with the key-down flag and the modifiers
        // or'ed in. A key without the flag is a release, and a code with nothing in the upper
        // half, like u'z', is a typed character.
        uint32_t code;
        bool consumed;
    } cases[] = {
        {(0x26u << 16) | KeyCode::kKeyDown, false},            // Up
        {(0x28u << 16) | KeyCode::kKeyDown | kShift, false},   // Shift+Down
        {(0x41u << 16) | KeyCode::kKeyDown, true},             // A: its character follows
        {(0x41u << 16) | KeyCode::kKeyDown | kCtrl, false},    // Ctrl+A
        {(0x41u << 16) | KeyCode::kKeyDown | KeyCode::kAlt, false},
        {(0x20u << 16) | KeyCode::kKeyDown, true},             // Space
        {(0x70u << 16) | KeyCode::kKeyDown, false},            // F1
        {(0x70u << 16), true},                                 // a release
        {u'\t', false},
        {u'z', true},
    };
    // S_OK means that the box has consumed the key; any other answer leaves it to others.
    for (const auto& c : cases)
        EXPECT_EQ(box->PreProcessKey(QL::LKeyParam::Create(c.code, 0, 0, 1)) == S_OK, c.consumed) << std::hex << c.code;
}

TEST_F(TextBoxTest, FilterAllowsOrRefusesItsCharacters)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("");
    ASSERT_TRUE(box);
    // With true the listed characters are the only ones accepted, so "1a2" leaves "12".
    box->SetFilter(W("0123456789"), true);
    Type(u"1a2");
    EXPECT_EQ(U8(box->GetText()), "12");
    // With false the same list is refused, so of "3b4" only the 'b' gets in. The digits already in
    // the box stay: a new filter is not applied to existing text.
    box->SetFilter(W("0123456789"), false);
    Type(u"3b4");
    EXPECT_EQ(U8(box->GetText()), "12b");
    // A refused letter is still the text box's: nothing else hears it.
    EXPECT_EQ(box->PreProcessKey(QL::LKeyParam::Create(u'5', 0, 0, 1)), S_OK);
}

TEST_F(TextBoxTest, ValidatingListenerCorrectsTheTextWithoutMovingTheCaret)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("abcd");
    ASSERT_TRUE(box);
    // Takes the caret off the end, to 3, so that a caret reset to either end by the replaced text
    // would show.
    Press(kLeft);
    const RCPtr<qlharness::NotificationRecorder> heard = qlharness::NotificationRecorder::Create();
    heard->Listen(box, {QL::NID_TEXTBOX_VALIDATED, QL::NID_TEXTBOX_TEXT_CHANGE});
    // The listener answers through the notification's data: InitialText is the text under
    // validation, and what it writes to Text replaces it. ASSERT_NE leaves only the lambda when it
    // fails, not the test.
    const RCPtr<Listener> upper = Listener::Create([](const RCPtr<QL::LNotification>& n) {
        auto* params = dynamic_cast<QL::LTextValidationParams*>(n->GetData().Get());
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(U8(params->InitialText), "abcd");
        params->Text = W("ABCD");
    });
    upper->RegisterForNotification(box, QL::NID_TEXTBOX_VALIDATING);
    Press(kEnter);
    EXPECT_EQ(U8(box->GetText()), "ABCD");
    EXPECT_EQ(box->GetCaret(), 3);
    // The order counts: the corrected text is announced first, then the finished validation.
    EXPECT_EQ(heard->Ids(), (std::vector<std::string>{"NID_TEXTBOX_TEXT_CHANGE", "NID_TEXTBOX_VALIDATED"}));
    upper->UnregisterFromAllDistributors();
    heard->UnregisterFromAllDistributors();
}

TEST_F(TextBoxTest, RefusedTextKeepsTheFocusAndEnter)
{
    BuildText(kTwoBoxes);
    const RCPtr<QL::LTextBox> box = Find<QL::LTextBox>("box");
    ASSERT_TRUE(box);
    // The clicks below depend on these places: (100, 20) falls into "box" and (30, 60) into
    // "other".
    qlharness::PlaceWithRules(*box, 10, 10, 200, 20);
    qlharness::PlaceWithRules(*Find("other"), 10, 50, 50, 20);
    // Numeric validation: the digits filter keeps letters out of typing,
    // but a paste is not filtered, and "nan" and "inf" read as numbers to
    // the C library.
    box->SetFilter(W("0123456789.-"), true);
    const RCPtr<Listener> numeric = Listener::Create([](const RCPtr<QL::LNotification>& n) {
        auto* params = dynamic_cast<QL::LTextValidationParams*>(n->GetData().Get());
        double value = 0;
        // ReadFiniteNumber decides alone; the value it reads is not needed here.
        params->Valid = QL::LTextValidationParams::ReadFiniteNumber(params->Text, value) ? 1 : 0;
        // A text refused is not applied, whatever the listener wrote into it.
        if (!params->Valid)
            params->Text = W("0");
    });
    numeric->RegisterForNotification(box, QL::NID_TEXTBOX_VALIDATING);
    const RCPtr<qlharness::NotificationRecorder> heard = qlharness::NotificationRecorder::Create();
    heard->Listen(box, {QL::NID_TEXTBOX_VALIDATED});
    input.Click(100, 20);
    for (const char* pasted : {"nan", "inf", "-INF", "1e999", "4x"}) {
        SCOPED_TRACE(pasted);
        // Empties the box first, so that each paste stands alone and the text can be compared with
        // exactly what was pasted.
        box->SetText(W(""));
        desktop.OtherProgramCopies(pasted);
        Request(QL::NID_EDIT_PASTE_REQ);
        // Shows that the paste got past the digits filter; otherwise the validation below would be
        // tried on some other text.
        ASSERT_EQ(U8(box->GetText()), pasted);
        EXPECT_EQ(box->PreProcessKey(QL::LKeyParam::Create((kEnter << 16) | KeyCode::kKeyDown, 0, 0, 1)), S_OK)
            << "Enter is consumed";
        // Clicking the other control would normally take the focus away, which is the second way,
        // after Enter, to set off the validation.
        input.Click(30, 60);
        EXPECT_TRUE(box->HasFocus()) << "the focus stays";
        EXPECT_EQ(U8(box->GetText()), pasted) << "and the text as it was";
    }
    // None of the refused texts may be reported as validated, neither through Enter nor through
    // the click.
    EXPECT_TRUE(heard->Ids().empty());
    // A text that passes lets the same click move the focus, and the validation is reported
    // exactly once.
    box->SetText(W("4.5"));
    input.Click(30, 60);
    EXPECT_FALSE(box->HasFocus());
    EXPECT_EQ(heard->Ids(), (std::vector<std::string>{"NID_TEXTBOX_VALIDATED"}));
    numeric->UnregisterFromAllDistributors();
    heard->UnregisterFromAllDistributors();
}

// The whole text has to be a number, unlike QL::StrToDouble, which takes the leading part: "4,5"
// is refused here and not read as 4. Plain spaces around the number are accepted, a no-break space
// is not. A value too large for a double, like "1e999", is refused rather than turned into
// infinity, and hexadecimal is read, so "0x10" gives 16.
TEST(TextValidation, ReadsOnlyFiniteNumbers)
{
    struct
    {
        const char16_t* text;
        bool number;
        double value;
    } cases[] = {{u"4.5", true, 4.5},     {u" -12 ", true, -12}, {u"1e3", true, 1000}, {u"nan", false, 0},
                 {u"NaN", false, 0},      {u"inf", false, 0},    {u"-infinity", false, 0},
                 {u"1e999", false, 0},    {u"", false, 0},       {u"4,5", false, 0},   {u"4\u00A0", false, 0},
                 {u"0x10", true, 16}};
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a call that reports success without storing a
        // number is caught.
        double value = -1;
        EXPECT_EQ(QL::LTextValidationParams::ReadFiniteNumber(QL::WString(c.text), value), c.number) << U8(QL::WString(c.text));
        // For a refused text only the answer is checked; what is left in `value` is not part of
        // the contract tested here.
        if (c.number) {
            EXPECT_EQ(value, c.value) << U8(QL::WString(c.text));
        }
    }
}

} // namespace
} // namespace textbox_test
