// A control's right-click menu: defined in its string table, shown at the
// pointer by a right click through the window, chosen and dismissed.
#include "MenuTestSupport.h"

namespace menu_controls_test {
namespace {

using V = std::vector<std::string>;

// Fixture whose control "top" gets its context menu from its own string table before a test body
// runs, so a right click is enough to show it. Popup() searches the tree afresh by name, which
// lets a null result mean removed and not merely hidden.
class ContextMenuTest : public MenuTest
{
protected:
    void SetUp() override
    {
        Build("", {{"App|top",
                    {{"CONTEXT_MENU.00.NID_COPY", "Copy"},
                     {"CONTEXT_MENU.01.NID_PASTE", "Paste"},
                     {"GHK.1.NID_COPY", "Ctrl+C"}}}});
        std::vector<RCPtr<QL::LMenuDescriptor>> menus;
        // The descriptor arrives together with S_FALSE, so the code alone doesn't say that a menu
        // was found. The size check must come before menus[0] is read.
        ASSERT_EQ(top->GetContextMenuDescriptor(menus), S_FALSE);
        ASSERT_EQ(menus.size(), 1u);
        top->SetContextMenu(menus[0]);
    }
    RCPtr<QL::LPopupMenu> Popup() const { return Find<QL::LPopupMenu>("contextMenu"); }
};

TEST_F(ContextMenuTest, ARightClickOpensTheMenuAtThePointerAndEscapeDismissesIt)
{
    EXPECT_FALSE(Popup());
    // The last argument is the button, 4 for the right one; the left button is 1 in the presses of
    // the menu bar tests.
    input.Click(50, 40, 4);
    const RCPtr<QL::LPopupMenu> popup = Popup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsVisible(true));
    EXPECT_EQ(popup->GetRootOrigin().x, 50);
    EXPECT_EQ(popup->GetRootOrigin().y, 40);
    EXPECT_EQ(RowTexts(*popup), (V{"Copy", "Paste"}));
    EXPECT_EQ(top->asked, (V{"NID_PASTE", "NID_COPY"})) << "the clicked control answers for its menu";

    input.Key(kEscape);
    // Escape hides the pop-up at once, but it leaves the tree only in the next idle pass. The
    // local pointer keeps it alive to be asked in between.
    EXPECT_FALSE(popup->IsVisible(false));
    input.Idle(0);
    EXPECT_FALSE(Popup());
    EXPECT_TRUE(top->received.empty());
}

TEST_F(ContextMenuTest, AChosenItemSendsItsCommandToTheClickedControl)
{
    input.Click(50, 40, 4);
    const RCPtr<QL::LPopupMenu> popup = Popup();
    ASSERT_TRUE(popup);
    ClickAt(RowPoint(*popup, 1));
    EXPECT_EQ(top->received, V{"NID_PASTE"});
    input.Idle(0);
    EXPECT_FALSE(Popup());

    // A second right click opens a new menu.
    input.Click(60, 50, 4);
    ASSERT_TRUE(Popup());
    EXPECT_TRUE(Popup()->IsVisible(true));
}

TEST_F(ContextMenuTest, ACommandWithAWindowKeyShowsTheKeyAndIsPassedOnToTheWindow)
{
    RCPtr<CommandListener> heard = CommandListener::Create();
    // This listener sits at the window while top->received records at the control, so the two
    // together show both stops of one command.
    heard->Listen(RCPtr<QL::LNotificationDistributor>(window), {u"NID_COPY", u"NID_PASTE"});
    input.Click(50, 40, 4);
    const RCPtr<QL::LPopupMenu> popup = Popup();
    ASSERT_TRUE(popup);
    const V keys = KeyTexts(*popup);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FALSE(keys[0].empty()) << "the window's key for Copy";
    EXPECT_EQ(keys[1], "");

    ClickAt(RowPoint(*popup, 0));
    EXPECT_EQ(top->received, V{"NID_COPY"});
    // The command is posted to the window, so its queue has to be run before the listener can hear
    // it.
    window->ProcessNotifications(false);
    EXPECT_EQ(heard->Ids(), V{"NID_COPY"}) << "posted where the window's key would have sent it";

    // Without the menu the control no longer passes the command on.
    top->SetContextMenu(nullptr);
    QL::LControl::SendNotification(RCPtr<QL::LNotificationReceiver>(top), u"NID_COPY", nullptr);
    window->ProcessNotifications(false);
    // Still one entry: a command passed on after the menu was taken away would have made it two.
    EXPECT_EQ(heard->Ids(), V{"NID_COPY"});
}

TEST_F(ContextMenuTest, ARightClickWhileAMenuIsOpenReplacesIt)
{
    input.Click(50, 40, 4);
    const RCPtr<QL::LPopupMenu> first = Popup();
    ASSERT_TRUE(first);
    input.Click(200, 150, 4);
    const RCPtr<QL::LPopupMenu> second = Popup();
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(second->GetRootOrigin().x, 200);
    // Holding the first pop-up by pointer lets it be checked after the lookup by name already
    // gives the second.
    EXPECT_FALSE(first->IsVisible(false));
}

TEST_F(ContextMenuTest, WithoutAPopupInTheSkinOrWithoutAMenuNothingShows)
{
    EXPECT_EQ(top->ShowContextMenu(nullptr), E_INVALIDARG);
    // Takes away the menu that SetUp gave the control, so the right click below has nothing to
    // show.
    top->SetContextMenu(nullptr);
    input.Click(50, 40, 4);
    EXPECT_FALSE(Popup());
}

} // namespace
} // namespace menu_controls_test
