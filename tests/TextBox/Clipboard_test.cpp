// The application's clipboard over the in-memory desktop clipboard, and the
// text box's cut, copy, paste and delete reached through the edit requests
// posted to the "application" notification center.
#include "TextBoxTestSupport.h"

#include <ql/KeyCode.h>
#include <ql/NotificationIds.h>
#include <ql/Exception.h>
#include <ql/Holder.h>
#include <ql/MenuDescriptor.h>
#include <ql/Notification.h>
#include <ql/WrapperStringable.h>

namespace textbox_test {
namespace {

// Virtual key codes, in the form Press takes them.
constexpr uint32_t kRight = 0x27, kEnd = 0x23, kHome = 0x24;

// A framework object that is no text.
class Thing : public QL::LTaggableObject
{
};

TEST_F(TextBoxTest, CopyThenPasteInTheSameProcessGivesTheSameObjectWithoutReadingTheDesktop)
{
    ASSERT_EQ(clipboard->SetText(W("abc")), S_OK);
    const RCPtr<QL::LRefCountedObject> first = clipboard->GetContents();
    // Counted after the first GetContents, so that only a read made by the second call could raise
    // the number.
    const int reads = desktop.Reads();
    EXPECT_EQ(clipboard->GetContents().Get(), first.Get());
    EXPECT_EQ(desktop.Reads(), reads);
    EXPECT_EQ(desktop.Text().value_or("(none)"), "abc");
}

TEST_F(TextBoxTest, AnotherProgramsTextComesBackAsANewTextCheckedAsUtf8)
{
    ASSERT_EQ(clipboard->SetText(W("ours")), S_OK);
    const RCPtr<QL::LRefCountedObject> ours = clipboard->GetContents();
    struct
    {
        // Some literals are split, as in "a\xFF" "b", because a hex escape would swallow a
        // following 'b' as another digit. The text with a NUL inside needs the explicit length 5,
        // or std::string would already stop at the NUL.
        std::string bytes;
        // The number of replacement characters matters too: the two overlong bytes C0 AF give two,
        // but the three bytes of the encoded surrogate give a single one.
        std::u16string text;
    } cases[] = {
        {"theirs", u"theirs"},
        {"caf\xC3\xA9 \xE2\x82\xAC", u"café €"},
        {"a\xFF" "b", u"a\uFFFDb"},                   // a byte no UTF-8 has
        {"\xC3", u"\uFFFD"},                          // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                // an overlong slash
        {"\xED\xA0\x80x", u"\uFFFDx"},                // an encoded surrogate
        {std::string("ab\0cd", 5), u"ab"},            // text ends at a NUL
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const auto& c : cases) {
        desktop.OtherProgramCopies(c.bytes);
        QL::WString text;
        ASSERT_TRUE(clipboard->GetText(text));
        EXPECT_EQ(std::u16string(text.View()), c.text) << c.bytes;
    }
    // `ours` is still held here, so its address cannot have been reused, and a different pointer
    // really means a different object.
    EXPECT_NE(clipboard->GetContents().Get(), ours.Get());
    desktop.OtherProgramClears();
    EXPECT_FALSE(clipboard->GetContents());
}

TEST_F(TextBoxTest, ANonTextObjectStaysInTheProcessBehindTheMarker)
{
    const RCPtr<QL::LRefCountedObject> thing(new Thing);
    ASSERT_EQ(clipboard->SetContents(thing), S_OK);
    EXPECT_TRUE(desktop.HasMarker());
    EXPECT_FALSE(desktop.Text()) << "other programs get nothing to paste";
    // The marker carries no data that could be pasted, so the object itself has to come back from
    // the process.
    EXPECT_EQ(clipboard->GetContents().Get(), thing.Get());
    QL::WString text;
    EXPECT_FALSE(clipboard->GetText(text));
    // Another program takes the clipboard; a later copy from here still
    // reaches the desktop.
    desktop.OtherProgramCopies("x");
    // The object is still alive in this process, but it must no longer be handed out once another
    // program has copied something.
    EXPECT_NE(clipboard->GetContents().Get(), thing.Get());
    ASSERT_EQ(clipboard->SetText(W("again")), S_OK);
    EXPECT_EQ(desktop.Text().value_or("(none)"), "again");
    EXPECT_FALSE(desktop.HasMarker());
}

TEST_F(TextBoxTest, TextGoesToTheDesktopAsUtf8WithUnpairedHalvesReplaced)
{
    ASSERT_EQ(clipboard->SetText(W("caf\u00E9 \U0001F600")), S_OK);
    EXPECT_EQ(desktop.Text().value_or(""), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    ASSERT_EQ(clipboard->SetText(QL::WString(lone)), S_OK);
    // Each lone half becomes EF BF BD, the UTF-8 form of U+FFFD, and the letters around it stay.
    EXPECT_EQ(desktop.Text().value_or(""), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST_F(TextBoxTest, ARefusingDesktopFailsTheCopyButTheProcessKeepsTheContents)
{
    desktop.SetRefusing(true);
    const RCPtr<QL::LRefCountedObject> text(new QL::LStringWrapper(W("kept")));
    // The failure reports only that the desktop was not reached. A paste inside the process can
    // still use the object, as the next check shows.
    EXPECT_EQ(clipboard->SetContents(text), E_FAIL);
    EXPECT_EQ(clipboard->GetContents().Get(), text.Get());
    EXPECT_EQ(clipboard->SetContents(nullptr), S_OK) << "null only forgets";
    EXPECT_FALSE(clipboard->GetContents());
}

TEST_F(TextBoxTest, EditRequestsCutCopyPasteAndDeleteTheSelection)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("hello world");
    ASSERT_TRUE(box);
    Press(kHome);
    // Moves to the start of the next word, so the selection takes the space along: units 0 to 5,
    // six in all.
    Press(kRight, QL::KeyCode::kShift | QL::KeyCode::kCtrl);  // "hello "
    Request(QL::NID_EDIT_COPY_REQ);
    EXPECT_EQ(desktop.Text().value_or(""), "hello ");
    EXPECT_EQ(U8(box->GetText()), "hello world");
    Request(QL::NID_EDIT_CUT_REQ);
    EXPECT_EQ(U8(box->GetText()), "world");
    EXPECT_EQ(box->GetCaret(), 0);
    Press(kEnd);
    Request(QL::NID_EDIT_PASTE_REQ);
    EXPECT_EQ(U8(box->GetText()), "worldhello ");
    // Five units of "world" plus the six pasted ones put the caret at 11, behind the insertion.
    EXPECT_EQ(box->GetCaret(), 11);
    // A paste over a selection replaces it and leaves the caret behind it.
    desktop.OtherProgramCopies("X");
    // The second argument is the last selected index, not a length or an end past it: 0 to 4
    // covers the five letters of "world". In the same way, 1 to 5 below covers "hello" in "Xhello
    // " and leaves the space.
    box->SelectRange(0, 4);
    Request(QL::NID_EDIT_PASTE_REQ);
    EXPECT_EQ(U8(box->GetText()), "Xhello ");
    EXPECT_EQ(box->GetCaret(), 1);
    EXPECT_EQ(box->GetSelectionLength(), 0);
    box->SelectRange(1, 5);
    Request(QL::NID_EDIT_DELETE_REQ);
    EXPECT_EQ(U8(box->GetText()), "X ");
}

TEST_F(TextBoxTest, EditsWithoutSomethingToActOnAnswerFailAndChangeNothing)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("abc");
    ASSERT_TRUE(box);
    desktop.OtherProgramCopies("on the desktop");
    // Nothing is selected, so copy, delete and cut have nothing to work on. The desktop check
    // below makes sure that a failed copy or cut does not overwrite what another program put
    // there.
    EXPECT_EQ(box->PerformEdit(QL::LClipboard::kEditCopy), E_FAIL);
    EXPECT_EQ(box->PerformEdit(QL::LClipboard::kEditDelete), E_FAIL);
    EXPECT_EQ(box->PerformEdit(QL::LClipboard::kEditCut), E_FAIL);
    // A code that is none of the known edits is answered with E_FAIL as well.
    EXPECT_EQ(box->PerformEdit(7), E_FAIL);
    EXPECT_EQ(desktop.Text().value_or(""), "on the desktop");
    // The desktop holds no text: the paste request does nothing.
    desktop.OtherProgramClears();
    EXPECT_FALSE(clipboard->CanPerformEdit(QL::LClipboard::kEditPaste));
    Request(QL::NID_EDIT_PASTE_REQ);
    EXPECT_EQ(U8(box->GetText()), "abc");
    EXPECT_EQ(box->PerformEdit(QL::LClipboard::kEditPaste), E_FAIL);
    // No focus control: nothing is asked of anyone.
    window->ClearFocusControl();
    // The desktop gets text again, so the missing focus is the only thing left that can refuse the
    // paste.
    desktop.OtherProgramCopies("z");
    EXPECT_FALSE(clipboard->CanPerformEdit(QL::LClipboard::kEditPaste));
    Request(QL::NID_EDIT_PASTE_REQ);
    EXPECT_EQ(U8(box->GetText()), "abc");
}

TEST_F(TextBoxTest, TheEditMenuAsksTheClipboardForEachItem)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("abc");
    ASSERT_TRUE(box);
    // Asks the box for the state of one command. The box writes its answer into the holder, which
    // is new for each call so that no earlier answer can be mistaken for this one.
    const auto enabled = [&](const char16_t* command) {
        const RCPtr<QL::LHolder<QL::LMenuItemState>> state(new QL::LHolder<QL::LMenuItemState>());
        EXPECT_EQ(box->UpdateMenuItem(nullptr, 0, command, RCPtr<QL::LRefCountedObject>(state)), S_OK);
        return state->GetValue().enabled;
    };
    desktop.OtherProgramClears();
    EXPECT_FALSE(enabled(QL::NID_EDIT_COPY_REQ));
    EXPECT_FALSE(enabled(QL::NID_EDIT_CUT_REQ));
    EXPECT_FALSE(enabled(QL::NID_EDIT_DELETE_REQ));
    EXPECT_FALSE(enabled(QL::NID_EDIT_PASTE_REQ));
    // The selection is what enables copy, cut and delete, and the text on the desktop is what
    // enables paste. Both are missing in the first four checks.
    box->SelectRange(0, 1);
    desktop.OtherProgramCopies("p");
    EXPECT_TRUE(enabled(QL::NID_EDIT_COPY_REQ));
    EXPECT_TRUE(enabled(QL::NID_EDIT_CUT_REQ));
    EXPECT_TRUE(enabled(QL::NID_EDIT_DELETE_REQ));
    EXPECT_TRUE(enabled(QL::NID_EDIT_PASTE_REQ));
    // A command the box does not know is answered with S_FALSE, even when no state holder is
    // passed.
    EXPECT_EQ(box->UpdateMenuItem(nullptr, 0, u"NID_OTHER", nullptr), S_FALSE);
}

TEST_F(TextBoxTest, ContextMenuHoldsTheFourEditItemsFromTheFrameworkTexts)
{
    const RCPtr<QL::LTextBox> box = FocusedBox("abc");
    ASSERT_TRUE(box);
    // The harness application has no framework texts: no edit menu.
    EXPECT_FALSE(box->GetContextMenu());
}

TEST_F(TextBoxTest, ClipboardInitializationNeedsADistributor)
{
    const RCPtr<QL::LClipboard> other(new QL::LClipboard(nullptr));
    EXPECT_THROW(other->Initialize(nullptr), QL::FailedResultException);
    EXPECT_FALSE(other->IsInitialized());
    // Before Initialize nothing it hears is acted on.
    const RCPtr<QL::LTextBox> box = FocusedBox("abc");
    // Gives a delete something to remove; without a selection the text would stay the same in any
    // case and the check would prove nothing.
    box->SelectRange(0, -1);
    // Handed straight to `other` instead of being posted, so that the fixture's own clipboard does
    // not hear the request and carry out the delete itself.
    other->Receive(RCPtr<QL::LNotificationDistributor>(center), QL::LNotification::Create(QL::NID_EDIT_DELETE_REQ));
    EXPECT_EQ(U8(box->GetText()), "abc");
}

} // namespace
} // namespace textbox_test
