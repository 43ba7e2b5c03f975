// The text box's pointer selection, caret blinking on the fake clock, its
// looks for each state, the hint and its scroll offset, through the root
// window's routing.
#include "TextBoxTestSupport.h"

#include <ql/KeyCode.h>
#include <ql/NotificationIds.h>

namespace textbox_test {
namespace {

constexpr int32_t kY = 20;  // the middle of a box at y = 10, 20 high

// Character i starts at x = 12 + 6i, so character 2 covers 24 to 29. A click at 26 gives caret 2,
// but 27, its exact middle, already gives 3. Past the end the caret stops at the text's length, 6;
// left of the text it is 0.
TEST_F(TextBoxTest, PressPutsTheCaretAtTheNearerEdgeOfTheCharacter)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("abcdef");
    ASSERT_TRUE(box);
    struct
    {
        int32_t x;
        int32_t caret;
    } cases[] = {{CharX(0), 0}, {CharX(2) + 2, 2}, {CharX(2) + 3, 3}, {CharX(5) + 5, 6}, {CharX(6) + 40, 6},
                 {11, 0}};
    for (const auto& c : cases) {
        input.Click(c.x, kY);
        EXPECT_EQ(box->GetCaret(), c.caret) << c.x;
        EXPECT_EQ(box->GetSelectionLength(), 0);
    }
}

TEST_F(TextBoxTest, DragAndShiftPressSelect)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("abcdef");
    ASSERT_TRUE(box);
    input.Drag({{CharX(1), kY}, {CharX(2), kY}, {CharX(4), kY}}, 20);
    EXPECT_EQ(box->GetSelectionStart(), 1);
    EXPECT_EQ(box->GetSelectionLength(), 3);
    EXPECT_EQ(box->GetCaret(), 4);
    // Dragged back past the anchor, the selection turns round it.
    input.Drag({{CharX(4), kY}, {CharX(3), kY}, {CharX(1), kY}}, 20);
    // The start is the lower end whichever way the drag went: anchored at 4 and ended at 1, start
    // and length are as before, and the caret alone tells the direction.
    EXPECT_EQ(box->GetSelectionStart(), 1);
    EXPECT_EQ(box->GetSelectionLength(), 3);
    EXPECT_EQ(box->GetCaret(), 1);
    input.Click(CharX(2), kY);
    // With Shift held, the press keeps the anchor the click left at 2 and moves the caret to 5,
    // hence start 2 and length 3.
    input.Press(1, CharX(5), kY, QL::MOUSEMOD_SHIFT);
    input.Release(1, CharX(5), kY, QL::MOUSEMOD_SHIFT);
    EXPECT_EQ(box->GetSelectionStart(), 2);
    EXPECT_EQ(box->GetSelectionLength(), 3);
}

TEST_F(TextBoxTest, DoubleClickSelectsTheWordWithoutItsTrailingSpace)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("ab cd ");
    ASSERT_TRUE(box);
    // This x is the boundary between "c" (index 3) and "d" (index 4). The word ends at 5, where
    // the caret goes, and the blank at index 5 stays unselected.
    input.Click(CharX(4), kY);
    input.DoublePress(1, CharX(4), kY);
    input.Release(1, CharX(4), kY);
    EXPECT_EQ(U8(box->GetSelectedText()), "cd");
    EXPECT_EQ(box->GetSelectionStart(), 3);
    EXPECT_EQ(box->GetCaret(), 5);
}

TEST_F(TextBoxTest, DoubleOrCtrlClickSelectsTheWordUnderThePointer)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("ab cd ef");
    ASSERT_TRUE(box);
    const int32_t half = kGlyph / 2;
    // The word goes by the character under the pointer, not by the nearer caret edge. At CharX(2)
    // + 4 = 28 the nearer edge is 3, the start of "cd", yet the pointer is still on the blank, so
    // "ab" is taken.
    struct
    {
        int32_t x;
        const char* word;
        int32_t start;
    } cases[] = {
        {CharX(3), "cd", 3},            // the left half of a word's first letter
        {CharX(3) + half - 1, "cd", 3},
        {CharX(3) + half, "cd", 3},
        {CharX(4) + half, "cd", 3},     // the right half of its last letter
        {CharX(0), "ab", 0},
        {CharX(1) + half + 1, "ab", 0},
        {CharX(2), "ab", 0},            // on a blank: the word before it
        {CharX(2) + half + 1, "ab", 0},
        {CharX(6), "ef", 6},
        {CharX(8) + 30, "ef", 6},       // past the end: the last word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x - CharX(0));
        input.Click(c.x, kY);
        input.DoublePress(1, c.x, kY);
        input.Release(1, c.x, kY);
        EXPECT_EQ(U8(box->GetSelectedText()), c.word);
        EXPECT_EQ(box->GetSelectionStart(), c.start);
        // This click drops the double click's selection, so that the Ctrl press can't pass on what
        // was left from it.
        input.Click(CharX(8), kY);
        input.Press(1, c.x, kY, QL::MOUSEMOD_CTRL);
        input.Release(1, c.x, kY, QL::MOUSEMOD_CTRL);
        EXPECT_EQ(U8(box->GetSelectedText()), c.word) << "ctrl";
    }
}

TEST_F(TextBoxTest, CaretBlinksHalfASecondShownAndThreeTenthsHidden)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("ab");
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->HasFocus());
    EXPECT_TRUE(box->IsCaretShown());
    // The steps add up, with changes at 500, 800, 1300 and 1600 ms, so one cycle lasts 800 ms.
    // Stepping to 499 and then by 1 pins the first change to the millisecond.
    const struct
    {
        uint32_t advance;
        bool shown;
    } steps[] = {{499, true}, {1, false}, {299, false}, {1, true}, {499, true}, {1, false}, {300, true}};
    for (const auto& s : steps) {
        input.Idle(s.advance);
        EXPECT_EQ(box->IsCaretShown(), s.shown) << s.advance;
    }
    // A caret move shows it again for a whole half second.
    input.Idle(500);
    ASSERT_FALSE(box->IsCaretShown());
    Press(0x25);
    EXPECT_TRUE(box->IsCaretShown());
    // The hidden part had 300 ms left when the key came; a cycle that simply ran on would change
    // state within these 499 ms, a restarted one doesn't.
    input.Idle(499);
    EXPECT_TRUE(box->IsCaretShown());
    // Without the focus it stops, and gives its idle request back.
    window->ClearFocusControl();
    box->KillFocus();
    EXPECT_FALSE(box->IsCaretShown());
    EXPECT_EQ(box->GetIdleRequestCount(), 0);
    input.Idle(1000);
    EXPECT_FALSE(box->IsCaretShown());
}

TEST_F(TextBoxTest, CaretRectangleStartsOnePixelLeftOfTheCharacter)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("abc");
    ASSERT_TRUE(box);
    Press(0x24);
    Press(0x27);
    const QL::RectF caret = box->GetCaretRect();
    // In the box's own coordinates this is 2 + 6 - 1 = 7: the keys above leave the caret before
    // character 1, and its line sits one column to the left.
    EXPECT_EQ(caret.x, kTextLeft + kGlyph - 1.0f);
    EXPECT_EQ(caret.width, 1.0f);
    EXPECT_EQ(caret.height, static_cast<float>(qlharness::FixedMetrics::LineHeight(10.0f)));
}

// The weight of each look the text box uses, as "index:weight" for those above 0.
std::string Weights(const QL::LTextBox& box)
{
    // Indexes alone go into the string, in rising order: looks 4 and 11 give "4 11" whatever their
    // weights above 0, and no look in use gives an empty string.
    std::string out;
    for (uint32_t i = 0; i < box.GetLookCount(); ++i)
        if (box.GetLookWeight(i) > 0)
            out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}

TEST_F(TextBoxTest, LooksFollowFocusHoverSelectionAndEnabling)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("abcdef");
    ASSERT_TRUE(box);
    // The click that focused the box left the pointer on it at (205, 20), so it has to move off
    // before the unhovered look 3 can be seen.
    input.Move(300, 200);
    EXPECT_EQ(Weights(*box), "3");
    input.Move(100, kY);
    EXPECT_EQ(Weights(*box), "4");
    box->SelectRange(1, 2);
    EXPECT_EQ(Weights(*box), "4 11");
    // The selection look draws only over the selected characters.
    const QL::RectRegion& region = box->GetLook(11)->GetDrawingRegion();
    // Characters 1 and 2 start at x = 2 + 6 = 8 and end before 2 + 18 = 20, so column 8 is inside
    // the region and columns 7 and 20 are outside.
    EXPECT_TRUE(region.IntersectsRect(kTextLeft + kGlyph, 5, kTextLeft + kGlyph + 1, 6));
    EXPECT_FALSE(region.IntersectsRect(kTextLeft + kGlyph - 1, 5, kTextLeft + kGlyph, 6));
    EXPECT_FALSE(region.IntersectsRect(kTextLeft + 3 * kGlyph, 5, kTextLeft + 3 * kGlyph + 1, 6));
    input.Move(300, 200);
    EXPECT_EQ(Weights(*box), "3 10");
    box->SetEnabled(false);
    EXPECT_EQ(Weights(*box), "6");
}

TEST_F(TextBoxTest, HintShowsOnlyWhileEmptyAndUnfocused)
{
    BuildText(kTwoBoxes,
              {{"Test.Probe|box", {{"LABEL", "Search"}}}});
    const RCPtr<QL::LTextBox> box = Find<QL::LTextBox>("box");
    ASSERT_TRUE(box);
    qlharness::PlaceWithRules(*box, 10, 10, 200, 20);
    qlharness::PlaceWithRules(*Find("other"), 10, 50, 200, 20);
    EXPECT_EQ(U8(box->GetHintText()), "Search");
    EXPECT_EQ(U8(box->GetText()), "") << "the label is the hint, not the text";
    EXPECT_EQ(Weights(*box), "2 9");
    EXPECT_EQ(U8(box->GetLook(9)->GetText()), "Search");
    input.Click(100, kY);
    // The focus alone takes the hint look 9 away, although the text is still empty.
    EXPECT_EQ(Weights(*box), "4");
    Type(u"x");
    input.Click(100, 60);
    EXPECT_EQ(Weights(*box), "0");
    box->SetText(W(""));
    EXPECT_EQ(Weights(*box), "2 9");
}

TEST_F(TextBoxTest, NeverScrollsItsTextByItselfAndLosingTheFocusPutsTheOffsetBack)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("");
    ASSERT_TRUE(box);
    // These 59 characters of 6 pixels need 354, far more than the box's 200.
    Type(u"a rather long text that runs past the right edge of the box");
    EXPECT_EQ(box->GetScrollOffset().x, 0.0);
    Press(0x23);
    EXPECT_EQ(box->GetScrollOffset().x, 0.0);
    box->SetScrollOffset(QL::PointD{30, 0});
    const double scrolled = box->GetScrollOffset().x;
    window->ClearFocusControl();
    box->KillFocus();
    EXPECT_EQ(box->GetScrollOffset().x, 0.0) << "it was " << scrolled;
}

TEST_F(TextBoxTest, TextChangesAreAnnouncedOnceAndClearTheSelection)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("abc");
    ASSERT_TRUE(box);
    const RCPtr<qlharness::NotificationRecorder> heard = qlharness::NotificationRecorder::Create();
    heard->Listen(box, {QL::NID_TEXTBOX_TEXT_CHANGE});
    box->SelectRange(0, -1);
    // An equal text returns S_FALSE, keeps the selection and announces nothing, so the single id
    // checked below belongs to "xyz".
    EXPECT_EQ(box->SetText(W("abc"), false), S_FALSE);
    EXPECT_EQ(box->GetSelectionLength(), 3) << "an equal text changes nothing";
    EXPECT_EQ(box->SetText(W("xyz"), false), S_OK);
    EXPECT_EQ(box->GetSelectionLength(), 0);
    EXPECT_EQ(heard->Ids(), (std::vector<std::string>{"NID_TEXTBOX_TEXT_CHANGE"}));
    // With three characters the caret positions run from 0 to 3; 4 and -1 are refused rather than
    // clamped.
    EXPECT_EQ(box->MoveCaret(4, false), E_INVALIDARG);
    EXPECT_EQ(box->MoveCaret(-1, false), E_INVALIDARG);
    heard->UnregisterFromAllDistributors();
}

} // namespace
} // namespace textbox_test
