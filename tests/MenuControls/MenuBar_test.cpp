// The menu bar: titles and menus from the bar's string table, the hidden
// bar of the updaters' skins, titles that drop their menus and switch as
// the pointer moves, item states forwarded to the control set as updater,
// and a choice that reaches the window's handlers once.
#include "MenuTestSupport.h"

#include <ql/DistributingReceiver.h>
#include <ql/FrameworkApp.h>
#include <ql/RootWindow.h>

#include <map>

namespace menu_controls_test {
namespace {

using V = std::vector<std::string>;

// Key under which these tests file the bar's labels and menus. Its last part is the name by which
// they then look up the bar, so the two must stay the same.
constexpr char kBarTable[] = "Test.Answering|mainMenu";

// Fixture for the bar tests. The bar is built by BuildBar and not in SetUp, so a test can add
// markup or choose the width. Tests that call Build with a table of their own leave bar, file and
// edit null and must look up their controls themselves.
class MenuBarTest : public MenuTest
{
protected:
    // A shown bar with File (Open, a separator, Check, Gone) and Edit (Cut).
    void BuildBar(const std::string& extra = "", double width = 400)
    {
        // MENU_LABEL.nn names title nn, and CONTEXT_MENUn.nn.command defines a row of title n's
        // menu. The tests address File's rows by index: 0 is Open, 1 the separator, 2 Check and 3
        // Gone. Adding a row in the middle would shift those numbers throughout the tests below.
        Build(MainMenuElement() + extra,
              {{kBarTable,
                {{"MENU_LABEL.00", "File"},
                 {"MENU_LABEL.01", "Edit"},
                 {"CONTEXT_MENU0.00.NID_OPEN", "Open"},
                 {"CONTEXT_MENU0.01.-", "-"},
                 {"CONTEXT_MENU0.02.NID_CHECK", "Check"},
                 {"CONTEXT_MENU0.03.NID_GONE", "Gone"},
                 {"CONTEXT_MENU1.00.NID_CUT", "Cut"}}},
               {"App|top", {{"GHK.1.NID_OPEN", "CTRL+VKEY_O"}}}},
              width);
        bar = Find<QL::LMainMenu>("mainMenu");
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->GetMenuCount(), 2);
        file = bar->GetMenuAt(0);
        edit = bar->GetMenuAt(1);
        // NID_GONE is not listened for, so an empty commands->heard says nothing about that row.
        commands->Listen(RCPtr<QL::LNotificationDistributor>(window), {u"NID_OPEN", u"NID_CHECK", u"NID_CUT"});
    }
    RCPtr<QL::LPopupMenu> Popup(const RCPtr<QL::LComboMenu>& title) const { return title->GetPopupMenu(); }
    // Asks both the title and its pop-up, because the title's own flag could be set while nothing
    // shows. The pop-up is looked at only once the title says it is dropped.
    bool Open(const RCPtr<QL::LComboMenu>& title) const { return title->IsDropDownOpen() && Popup(title)->IsVisible(true); }

    RCPtr<QL::LMainMenu> bar;
    RCPtr<QL::LComboMenu> file, edit;
    RCPtr<CommandListener> commands = CommandListener::Create();
};

TEST(MenuControlTypes, EachMenuClassNameIsRegisteredWithItsLine)
{
    const std::map<std::string, int32_t> expected = {{"Framework.PopupMenu", 121},
                                                     {"Framework.MenuItem", 122},
                                                     {"Framework.ComboMenu", 123},
                                                     {"Framework.MainMenu", 124}};
    // Only the expected names are gathered, so further types can be registered without touching
    // this test. A missing name leaves the map short and a changed line alters a value; either
    // fails the comparison. Were a name registered twice, the later line would win.
    std::map<std::string, int32_t> found;
    for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
        if (expected.count(U8(QL::WString(type.name))))
            found[U8(QL::WString(type.name))] = type.line;
    EXPECT_EQ(found, expected);
}

TEST_F(MenuBarTest, EachMenuClassNameCreatesItsClass)
{
    Build(R"(<SubControl Class="Framework.MainMenu" Name="m"/><SubControl Class="Framework.ComboMenu" Name="c"/>
             <SubControl Class="Framework.MenuItem" Name="i"/>)" + PopupElement("p"));
    EXPECT_TRUE(Find<QL::LMainMenu>("m"));
    EXPECT_TRUE(Find<QL::LComboMenu>("c"));
    EXPECT_TRUE(Find<QL::LMenuListBoxItem>("i"));
    EXPECT_TRUE(Find<QL::LPopupMenu>("p"));
}

TEST_F(MenuBarTest, TheUpdatersHiddenBarBuildsItsFileMenuAtStartUp)
{
    // The bar is hidden from the start, so what is checked before SetVisible shows that the menus
    // are built without the bar ever having been displayed.
    Build(MainMenuElement(R"(IsVisible="False")", true),
          {{kBarTable, {{"MENU_LABEL.00", "File"}, {"CONTEXT_MENU0.00.NID_MENU_FILE_ITEM_1", "Select Firmware File"}}}});
    const RCPtr<QL::LMainMenu> mainMenu = Find<QL::LMainMenu>("mainMenu");
    ASSERT_TRUE(mainMenu);
    EXPECT_TRUE(mainMenu->HasTemplate());
    EXPECT_FALSE(mainMenu->FindChild(W("templateMenu"))) << "the template is taken out of the tree";
    ASSERT_EQ(mainMenu->GetMenuCount(), 1);
    const RCPtr<QL::LComboMenu> title = mainMenu->GetMenuAt(0);
    EXPECT_EQ(U8(title->GetName()), "File");
    EXPECT_EQ(U8(title->GetText()), "File");
    const RCPtr<QL::LPopupMenu> popup = title->GetPopupMenu();
    ASSERT_TRUE(popup && popup->GetMenu());
    EXPECT_EQ(RowTexts(*popup), V{"Select Firmware File"});
    EXPECT_EQ(U8(popup->GetMenu()->GetItem(0)->mCommand), "NID_MENU_FILE_ITEM_1");
    EXPECT_GE(popup->GetItemControlCount(), 1u);
    EXPECT_TRUE(popup->FindChild(W("vBar")) && popup->FindChild(W("hBar")) && popup->FindChild(W("corner")));
    EXPECT_FALSE(popup->GetAutoClose());
    EXPECT_FALSE(popup->IsVisible(false));
    EXPECT_FALSE(mainMenu->IsVisible(true));
    // The owner is not the window itself but a receiver that passes commands on to it. The window
    // is cast to its distributor base so that both sides of the comparison below have the same
    // type.
    const auto* owner = dynamic_cast<const QL::LDistributingReceiver*>(popup->GetOwner().Get());
    ASSERT_TRUE(owner) << "the menus' commands go to the window";
    EXPECT_EQ(owner->GetTarget().Get(), static_cast<QL::LNotificationDistributor*>(window.Get()));
    // Repeated idle passes would show a title being added a second time after start-up.
    for (int i = 0; i < 5; ++i)
        input.Idle(40);
    EXPECT_EQ(mainMenu->GetMenuCount(), 1);

    // Shown later, it works: the title drops the menu.
    mainMenu->SetVisible(true);
    ClickAt(Centre(*title));
    EXPECT_TRUE(popup->IsVisible(true));
    RCPtr<CommandListener> heard = CommandListener::Create();
    heard->Listen(RCPtr<QL::LNotificationDistributor>(window), {u"NID_MENU_FILE_ITEM_1"});
    ClickAt(RowPoint(*popup, 0));
    EXPECT_EQ(heard->Ids(), V{"NID_MENU_FILE_ITEM_1"});
}

// One string table and the titles it should give, left to right; an empty list means that no title
// is added. The name becomes the suffix of the generated test's name, so it must be unique and
// made of letters and digits.
struct TitleCase
{
    const char* name;
    std::map<std::string, std::string> entries;
    V titles;
};

class MenuBarTitles : public MenuTest, public ::testing::WithParamInterface<TitleCase>
{
};

TEST_P(MenuBarTitles, AreAddedOnlyWhenEveryLabelHasItsMenu)
{
    Build(MainMenuElement(), {{kBarTable, GetParam().entries}});
    const RCPtr<QL::LMainMenu> mainMenu = Find<QL::LMainMenu>("mainMenu");
    ASSERT_TRUE(mainMenu);
    // Collecting the texts first lets a single comparison cover the number, the order and the
    // wording of the titles.
    V titles;
    for (int32_t n = 0; n < mainMenu->GetMenuCount(); ++n)
        titles.push_back(U8(mainMenu->GetMenuAt(n)->GetText()));
    EXPECT_EQ(titles, GetParam().titles);
}

// The label list is as long as its highest accepted position plus one, and it must match the
// number of menus. Position 255 makes 256 labels against one menu, so even File is not added.
// Positions -1, 256 and 2000000000 are dropped before the count, which leaves one label for one
// menu.
INSTANTIATE_TEST_SUITE_P(
    Tables, MenuBarTitles,
    ::testing::Values(
        TitleCase{"TwoLabelsTwoMenus",
                  {{"MENU_LABEL.00", "File"}, {"MENU_LABEL.01", "Edit"}, {"CONTEXT_MENU0.00.NID_A", "A"},
                   {"CONTEXT_MENU1.00.NID_B", "B"}},
                  {"File", "Edit"}},
        // Labels 00 and 02 make a list of three against two menus.
        TitleCase{"AGapInTheLabels",
                  {{"MENU_LABEL.00", "File"}, {"MENU_LABEL.02", "View"}, {"CONTEXT_MENU0.00.NID_A", "A"},
                   {"CONTEXT_MENU1.00.NID_B", "B"}},
                  {}},
        TitleCase{"LabelsWithoutMenus", {{"MENU_LABEL.00", "File"}}, {}},
        TitleCase{"NegativeAndHugePositionsAreIgnored",
                  {{"MENU_LABEL.-1", "Before"}, {"MENU_LABEL.2000000000", "Far"}, {"MENU_LABEL.00", "File"},
                   {"CONTEXT_MENU0.00.NID_A", "A"}},
                  {"File"}},
        // Positions run to 255: 256 is ignored, 255 counts (and leaves the
        // labels without menus).
        TitleCase{"Position256IsIgnored",
                  {{"MENU_LABEL.256", "Far"}, {"MENU_LABEL.00", "File"}, {"CONTEXT_MENU0.00.NID_A", "A"}},
                  {"File"}},
        TitleCase{"Position255Counts",
                  {{"MENU_LABEL.255", "Last"}, {"MENU_LABEL.00", "File"}, {"CONTEXT_MENU0.00.NID_A", "A"}},
                  {}}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST_F(MenuBarTest, AWindowWhoseMenusSendToItIsFreedWithItsTree)
{
    Build(MainMenuElement() + R"(<SubControl Class="Test.Probe" Name="probe"/>)",
          {{kBarTable, {{"MENU_LABEL.00", "File"}, {"CONTEXT_MENU0.00.NID_A", "A"}}}});
    // The tree made by Build already holds a probe, so the second tree is measured against this
    // count and not against zero.
    const int32_t before = qlharness::ProbeControl::LiveCount();
    {
        // Declared before the window that uses it, so it is destroyed after that window.
        qlharness::FakeWindowServices services2;
        RCPtr<QL::LRootWindow> second = QL::LRootWindow::Create(&services2);
        RCPtr<QL::LControl> tree = app.Factory()->CreateControlByName(W("top"), second);
        ASSERT_TRUE(tree);
        second->SetRootControl(tree);
        const RCPtr<QL::LMainMenu> mainMenu(dynamic_cast<QL::LMainMenu*>(tree->FindChild(W("mainMenu")).Get()));
        ASSERT_TRUE(mainMenu && mainMenu->GetMenuCount() == 1);
        // The window holds the tree, and the menus in the tree lead back to the window. If both
        // directions were counted references, neither would ever be freed and the probe count
        // would stay one too high.
        ASSERT_TRUE(mainMenu->GetMenuAt(0)->GetPopupMenu()->GetOwner()) << "the window is the menus' owner";
        EXPECT_EQ(qlharness::ProbeControl::LiveCount(), before + 1);
        // mainMenu still holds the bar at this point, so the count is read only after the block
        // has ended and that last reference is gone.
        tree = nullptr;
        second = nullptr;
    }
    EXPECT_EQ(qlharness::ProbeControl::LiveCount(), before) << "the window and its tree were freed";
}

TEST_F(MenuBarTest, GroupsOpeningEachOtherBuildAFiniteMenu)
{
    // A trailing dot makes a row the opener of a group, whose rows are keyed by the group's name.
    // Here Outer opens A, Inner in A opens B, and Back in B would open A again. Followed without a
    // check, that ring would never end.
    Build(MainMenuElement(), {{kBarTable,
                               {{"MENU_LABEL.00", "File"},
                                {"CONTEXT_MENU0.00.A.", "Outer"},
                                {"CONTEXT_MENU0.A.00.B.", "Inner"},
                                {"CONTEXT_MENU0.B.00.A.", "Back"}}}});
    const RCPtr<QL::LMainMenu> mainMenu = Find<QL::LMainMenu>("mainMenu");
    ASSERT_TRUE(mainMenu);
    ASSERT_EQ(mainMenu->GetMenuCount(), 1);
    const RCPtr<QL::LMenuDescriptor> menu = mainMenu->GetMenuAt(0)->GetMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->GetItemCount(), 1u);
    const RCPtr<QL::LMenuItemDescriptor> outer = menu->GetItem(0);
    ASSERT_EQ(outer->GetItemCount(), 1u);
    EXPECT_EQ(U8(outer->GetItem(0)->mLabel), "Inner");
    EXPECT_EQ(outer->GetItem(0)->GetItemCount(), 0u) << "the opener back into A is dropped";
}

TEST_F(MenuBarTest, APressOpensTheMenuAfterAskingForItemStatesAndAClickSendsOneCommand)
{
    BuildBar();
    // Set after the menus were built, yet it still takes effect, since the states are asked for
    // when a menu opens.
    bar->SetMenuItemUpdater(top->GetMenuItemUpdater());
    // Plays the application's part: Check is reported as checked and Gone as disabled, while Open
    // keeps the state it came with. S_OK marks the question as handled.
    top->answer = [](const std::string& command, int32_t, QL::LMenuItemState& state) {
        if (command == "NID_CHECK")
            state.checked = true;
        if (command == "NID_GONE")
            state.enabled = false;
        return S_OK;
    };
    ClickAt(Centre(*file));
    ASSERT_TRUE(Open(file));
    EXPECT_FALSE(Open(edit));
    // The looks of a title used throughout these tests are 0 at rest, 1 under the pointer, 2 with
    // its menu open and 3 disabled.
    EXPECT_EQ(file->GetActiveLookIndex(), 2);
    EXPECT_EQ(top->asked, (V{"NID_GONE", "NID_CHECK", "NID_OPEN"})) << "plain items, last first";
    const RCPtr<QL::LPopupMenu> popup = Popup(file);
    EXPECT_TRUE(popup->IsItemChecked(2));
    EXPECT_FALSE(popup->GetItemControl(3)->IsEnabled(false));
    // The check mark is tested twice, in the pop-up's record above and here in the look of the
    // row's check box, because the one could change without the other.
    EXPECT_EQ(popup->GetCheckedItemControl(2)->GetCheckBox()->GetActiveLookIndex(), 7);
    // The window's keys, bound after the menu was set, show once it opens.
    EXPECT_EQ(KeyTexts(*popup), (V{"Ctrl+O", "", "", ""}));

    ClickAt(RowPoint(*popup, 0));
    ASSERT_EQ(commands->Ids(), V{"NID_OPEN"});
    // The index is that of the chosen row, so Open, the first row, reports 0.
    EXPECT_EQ(commands->heard[0].index, 0);
    EXPECT_TRUE(commands->heard[0].hasMenu);
    EXPECT_FALSE(Open(file));
    EXPECT_EQ(file->GetActiveLookIndex(), 0);
    input.Idle(40);
    EXPECT_EQ(commands->Ids(), V{"NID_OPEN"}) << "nothing more arrives later";
    EXPECT_TRUE(file->FindChild(W("popupMenu"))) << "a bar's pop-up stays, hidden";
}

TEST_F(MenuBarTest, APressOnATitleADragAndAReleaseOnAnItemChooseIt)
{
    BuildBar();
    const QL::PointL from = Centre(*file);
    // A press with no release: the menu has to open on the press alone, or there would be nothing
    // to drag into.
    input.Press(1, from.x, from.y);
    ASSERT_TRUE(Open(file));
    // The row's position can be taken only now that the press has opened the menu.
    const QL::PointL check = RowPoint(*Popup(file), 2);
    input.Move(from.x, from.y + 15);
    input.Move(check.x, check.y);
    EXPECT_EQ(Popup(file)->GetCaretIndex(), 2) << "the row under the dragging pointer is current";
    input.Release(1, check.x, check.y);
    EXPECT_EQ(commands->Ids(), V{"NID_CHECK"});
    EXPECT_FALSE(Open(file));
}

TEST_F(MenuBarTest, ADragFromOneTitleAcrossTheBarChoosesFromTheOther)
{
    BuildBar();
    const QL::PointL from = Centre(*file);
    const QL::PointL over = Centre(*edit);
    input.Press(1, from.x, from.y);
    input.Move(from.x + 20, from.y);
    // Reaching Edit with the button still down moves the open menu there. The position of Cut is
    // therefore worked out only after this step.
    input.Move(over.x, over.y);
    EXPECT_TRUE(Open(edit));
    EXPECT_FALSE(Open(file));
    const QL::PointL cut = RowPoint(*Popup(edit), 0);
    input.Move(cut.x, cut.y);
    input.Release(1, cut.x, cut.y);
    EXPECT_EQ(commands->Ids(), V{"NID_CUT"});
}

// A File menu whose second row opens a submenu: Open, More (Beta, Delta).
class SubmenuBarTest : public MenuBarTest
{
protected:
    void SetUp() override
    {
        // More, row 1, ends in a dot and opens the group MORE, in which Beta is row 0 and Delta
        // row 1. There is just one title, so edit stays null in these tests.
        Build(MainMenuElement(), {{kBarTable,
                                   {{"MENU_LABEL.00", "File"},
                                    {"CONTEXT_MENU0.00.NID_OPEN", "Open"},
                                    {"CONTEXT_MENU0.01.MORE.", "More"},
                                    {"CONTEXT_MENU0.MORE.00.NID_BETA", "Beta"},
                                    {"CONTEXT_MENU0.MORE.01.NID_DELTA", "Delta"}}}});
        bar = Find<QL::LMainMenu>("mainMenu");
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->GetMenuCount(), 1);
        file = bar->GetMenuAt(0);
        commands->Listen(RCPtr<QL::LNotificationDistributor>(window), {u"NID_OPEN", u"NID_BETA", u"NID_DELTA"});
    }
};

TEST_F(SubmenuBarTest, AChoiceInASubmenuClosesTheTitlesMenu)
{
    // Both roads choose Beta and must end alike except for the title's look: the click takes the
    // pointer off the title, while the keys leave it there. They run one after the other on the
    // same bar, so anything the first leaves behind would upset the second.
    const struct
    {
        const char* road;
        bool byKeys;
        int32_t look;  // the title's look afterwards: 1 with the pointer still on it
    } roads[] = {{"the pointer rests on the opener, a click on the item", false, 0},
                 {"Down, Down, Right, Return", true, 1}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ClickAt(Centre(*file));
        ASSERT_TRUE(Open(file));
        const RCPtr<QL::LPopupMenu> popup = Popup(file);
        if (road.byKeys) {
            // The first Down makes Open current and the second More; Right then opens the submenu
            // of the current row, and Return takes its first row, Beta.
            input.Key(kDown);
            input.Key(kDown);
            input.Key(kRight);
        } else {
            MoveTo(RowPoint(*popup, 1));
            // A submenu opens only after the pointer has rested on its opener, so time has to pass
            // before it is looked for.
            input.Idle(300);
        }
        ASSERT_TRUE(popup->GetSubmenu() && popup->GetSubmenu()->IsVisible(true));
        if (road.byKeys)
            input.Key(kReturn);
        else
            ClickAt(RowPoint(*popup->GetSubmenu(), 0));
        EXPECT_EQ(commands->Ids(), V{"NID_BETA"});
        EXPECT_FALSE(Open(file));
        EXPECT_FALSE(popup->GetSubmenu());
        EXPECT_EQ(file->GetActiveLookIndex(), road.look);
        // The pop-up lets go of its submenu at once, but the control is looked for in the tree
        // only after this idle pass, which also gives a second command the chance to arrive.
        input.Idle(40);
        EXPECT_EQ(commands->Ids(), V{"NID_BETA"}) << "the command arrives once";
        EXPECT_FALSE(popup->FindChild(W("submenu"))) << "the closed submenu is removed";
        // Readies the next road: an old command left in the list would make two, and the pointer
        // must not start on the title or the menu.
        commands->heard.clear();
        MoveTo({300, 250});
    }
}

TEST_F(SubmenuBarTest, APressOnATitleDraggedThroughASubmenuAndReleasedElsewhereClosesTheMenu)
{
    const QL::PointL from = Centre(*file);
    input.Press(1, from.x, from.y);
    ASSERT_TRUE(Open(file));
    const RCPtr<QL::LPopupMenu> popup = Popup(file);
    const QL::PointL more = RowPoint(*popup, 1);
    input.Move(more.x, more.y);
    input.Idle(300);
    ASSERT_TRUE(popup->GetSubmenu() && popup->GetSubmenu()->IsVisible(true));
    const QL::PointL beta = RowPoint(*popup->GetSubmenu(), 0);
    input.Move(beta.x, beta.y);
    ASSERT_EQ(popup->GetSubmenu()->GetCaretIndex(), 0) << "the submenu follows the drag";
    // Beta was current a moment ago. Leaving the menu before the release has to cancel that, or
    // the release would send NID_BETA.
    input.Move(300, 250);
    input.Release(1, 300, 250);
    EXPECT_FALSE(Open(file));
    EXPECT_EQ(file->GetActiveLookIndex(), 0);
    EXPECT_TRUE(commands->heard.empty());
}

TEST_F(MenuBarTest, APressOnATitleDraggedOffAndReleasedElsewhereClosesTheMenu)
{
    BuildBar();
    const QL::PointL from = Centre(*file);
    // The second path makes Check current before leaving, so it also shows that a row once passed
    // over is not chosen by a release elsewhere.
    const struct
    {
        const char* path;
        bool throughTheMenu;
    } paths[] = {{"straight off the bar", false}, {"down the menu and off it", true}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.path);
        input.Press(1, from.x, from.y);
        ASSERT_TRUE(Open(file));
        if (path.throughTheMenu) {
            const QL::PointL check = RowPoint(*Popup(file), 2);
            input.Move(check.x, check.y);
            ASSERT_EQ(Popup(file)->GetCaretIndex(), 2);
        }
        input.Move(300, 250);
        input.Release(1, 300, 250);
        EXPECT_FALSE(Open(file));
        EXPECT_EQ(file->GetActiveLookIndex(), 0);
        EXPECT_TRUE(commands->heard.empty());
        // And a click on the title opens it again.
        ClickAt(from);
        EXPECT_TRUE(Open(file));
        // Closes the menu again, because the next path begins with a press that is expected to
        // open it.
        ClickAt(from);
        ASSERT_FALSE(Open(file));
    }
}

TEST_F(MenuBarTest, AClickOutsideTheOpenMenuClosesIt)
{
    // The window's background (here a control that takes no focus) and the
    // bar's empty end keep the focus where it is.
    BuildBar(R"(<CreateParamList><CreateParam ID="NOT_FOCUSABLE">true</CreateParam></CreateParamList>)");
    // The first spot lies on the background below the bar, the second on the bar itself to the
    // right of its titles. Neither takes the focus, so the menu can't depend on losing the focus
    // to be closed.
    const QL::PointL spots[] = {{300, 250}, {300, 10}};
    for (const QL::PointL& spot : spots) {
        // Packs the spot into one number for the failure message: 300, 250 reads as 300250 and
        // 300, 10 as 300010.
        SCOPED_TRACE(spot.x * 1000 + spot.y);
        ClickAt(Centre(*file));
        ASSERT_TRUE(Open(file));
        ClickAt(spot);
        EXPECT_FALSE(Open(file));
        EXPECT_EQ(file->GetActiveLookIndex(), 0);
        // A click inside the menu, on its separator, leaves it open.
        ClickAt(Centre(*file));
        ASSERT_TRUE(Open(file));
        ClickAt(RowPoint(*Popup(file), 1));
        EXPECT_TRUE(Open(file));
        // The separator left the menu open, so it is closed by its title before the next spot is
        // tried.
        ClickAt(Centre(*file));
        ASSERT_FALSE(Open(file));
    }
    EXPECT_TRUE(commands->heard.empty());
}

TEST_F(MenuBarTest, WithoutAnUpdaterItemsKeepTheirDefinedState)
{
    BuildBar();
    ClickAt(Centre(*file));
    ASSERT_TRUE(Open(file));
    EXPECT_TRUE(top->asked.empty());
    // Gone is the row that the updater disables in the test above; with nobody to ask, it stays
    // enabled as its table entry defines it.
    EXPECT_TRUE(Popup(file)->GetItemControl(3)->IsEnabled(false));
}

TEST_F(MenuBarTest, MovingOntoAnotherTitleMovesTheOpenMenu)
{
    BuildBar();
    ClickAt(Centre(*file));
    ASSERT_TRUE(Open(file));
    // No button is down here, unlike in the drag tests: an open menu follows the pointer from
    // title to title by itself.
    MoveTo(Centre(*edit));
    EXPECT_FALSE(Open(file));
    EXPECT_TRUE(Open(edit));
    EXPECT_EQ(edit->GetActiveLookIndex(), 2);
    EXPECT_EQ(file->GetActiveLookIndex(), 0);
    // Going back shows that the switch works in both directions and that File was left in a state
    // from which it can open again.
    MoveTo(Centre(*file));
    EXPECT_TRUE(Open(file));
    EXPECT_FALSE(Open(edit));
}

TEST_F(MenuBarTest, MovingOverTitlesWithNoMenuOpenOpensNothing)
{
    BuildBar();
    MoveTo(Centre(*file));
    // With no menu open the pointer merely lights a title, look 1, and does not drop its menu.
    EXPECT_EQ(file->GetActiveLookIndex(), 1);
    MoveTo(Centre(*edit));
    EXPECT_FALSE(Open(file));
    EXPECT_FALSE(Open(edit));
    EXPECT_EQ(edit->GetActiveLookIndex(), 1);
}

TEST_F(MenuBarTest, AClickOnTheOpenTitleClosesItAndTheNextOpensIt)
{
    BuildBar();
    ClickAt(Centre(*file));
    ASSERT_TRUE(Open(file));
    // This press falls outside the pop-up and on the title at once. Were it handled as both, the
    // menu would be closed and straight away opened again.
    ClickAt(Centre(*file));
    EXPECT_FALSE(Open(file));
    EXPECT_EQ(file->GetActiveLookIndex(), 1) << "closed, under the pointer";
    ClickAt(Centre(*file));
    EXPECT_TRUE(Open(file));
}

TEST_F(MenuBarTest, AChoiceWithTheKeysLeavesTheTitleUnderThePointerLit)
{
    BuildBar();
    ClickAt(Centre(*file));
    ASSERT_TRUE(Open(file));
    // The menu opens with no row current, so the first Down lands on row 0 and not on row 1.
    input.Key(kDown);
    EXPECT_EQ(Popup(file)->GetCaretIndex(), 0);
    input.Key(kReturn);
    EXPECT_EQ(commands->Ids(), V{"NID_OPEN"});
    EXPECT_FALSE(Open(file));
    // The pointer never left the title, so it returns to look 1; after a choice by a click on a
    // row it is 0.
    EXPECT_EQ(file->GetActiveLookIndex(), 1);
}

TEST_F(MenuBarTest, EscapeLeavesABarsMenuOpenAndADisabledTitleShowsLookThree)
{
    BuildBar();
    ClickAt(Centre(*file));
    ASSERT_TRUE(Open(file));
    input.Key(kEscape);
    // A context menu is dismissed by the same key, so the two kinds of pop-up must not be given
    // one common rule for Escape.
    EXPECT_TRUE(Open(file)) << "only the title closes its menu";
    edit->SetEnabled(false);
    EXPECT_EQ(edit->GetActiveLookIndex(), 3);
}

TEST_F(MenuBarTest, AMenuNearTheRightEdgeIsMovedLeftIntoTheWindow)
{
    Build(MainMenuElement(),
          {{kBarTable,
            {{"MENU_LABEL.00", "A"}, {"MENU_LABEL.01", "B"}, {"MENU_LABEL.02", "C"}, {"CONTEXT_MENU0.00.NID_A", "a"},
             {"CONTEXT_MENU1.00.NID_B", "b"}, {"CONTEXT_MENU2.00.NID_C", "a rather long item"}}}},
          200, 200);
    const RCPtr<QL::LMainMenu> mainMenu = Find<QL::LMainMenu>("mainMenu");
    ASSERT_EQ(mainMenu->GetMenuCount(), 3);
    const RCPtr<QL::LComboMenu> last = mainMenu->GetMenuAt(2);
    // The last title starts at 120 in a window 200 wide, which leaves 80 for its menu. A wider one
    // has to start further left, at 200 less its own width.
    EXPECT_EQ(last->GetRootOrigin().x, 120);
    ClickAt(Centre(*last));
    ASSERT_TRUE(Open(last));
    const RCPtr<QL::LPopupMenu> popup = Popup(last);
    EXPECT_EQ(popup->GetRootOrigin().x + popup->GetRect().width, 200) << "its right edge meets the window's";
    const RCPtr<QL::LComboMenu> first = mainMenu->GetMenuAt(0);
    ClickAt(Centre(*first));
    // The first title's menu fits where it is, so it is not moved.
    EXPECT_EQ(Popup(first)->GetRootOrigin().x, 0);
}

TEST_F(MenuBarTest, AMenuWiderThanTheWindowStartsAtItsLeftEdge)
{
    Build(MainMenuElement(),
          {{kBarTable, {{"MENU_LABEL.00", "A"}, {"CONTEXT_MENU0.00.NID_A", "a rather long item"}}}}, 90, 200);
    const RCPtr<QL::LMainMenu> mainMenu = Find<QL::LMainMenu>("mainMenu");
    ASSERT_EQ(mainMenu->GetMenuCount(), 1);
    const RCPtr<QL::LComboMenu> title = mainMenu->GetMenuAt(0);
    ClickAt(Centre(*title));
    ASSERT_TRUE(Open(title));
    // Makes sure the case is the intended one. Lining up the right edges would put a menu of, say,
    // 100 at -10 in this window of 90, so the left edge has to win.
    ASSERT_GT(Popup(title)->GetRect().width, 90);
    EXPECT_EQ(Popup(title)->GetRootOrigin().x, 0);
}

TEST_F(MenuBarTest, AChoiceGivesTheFocusBackToTheControlThatHadIt)
{
    // The added field is allowed to take the focus, which gives the bar something to remember and
    // hand back.
    BuildBar(R"(<SubControl Class="Test.Answering" Name="field" XPositionAbs="20" YPositionAbs="200" XSizeToControl="Self"
        XSizeAbs="80" YSizeToControl="Self" YSizeAbs="20"><Skin Name="top" LookList="top"/>
        <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList></SubControl>)");
    const RCPtr<QL::LControl> field = Find("field");
    ASSERT_TRUE(field);
    ClickAt(Centre(*field));
    ASSERT_TRUE(field->HasFocus());
    ClickAt(Centre(*file));
    ASSERT_TRUE(Open(file));
    EXPECT_FALSE(field->HasFocus());
    // Opening the menu takes the focus away from the field, and the bar keeps the field for as
    // long as the menu is open.
    EXPECT_EQ(bar->GetSavedFocus().Get(), field.Get());
    ClickAt(RowPoint(*Popup(file), 0));
    EXPECT_EQ(commands->Ids(), V{"NID_OPEN"});
    EXPECT_TRUE(field->HasFocus());
}

TEST_F(MenuBarTest, ItemStateQuestionsAreForwardedAndTheBarsOwnUpdaterIsRefused)
{
    BuildBar();
    const RCPtr<QL::LMenuDescriptor> menu = file->GetMenu();
    // Puts the question to the bar directly, without opening a menu, and returns its answer:
    // S_FALSE for not handled, S_OK once an updater has dealt with it. A new state is made per
    // call, so one answer can't colour the next.
    const auto ask = [&] {
        const QL::ConstRCPtr<QL::LHolder<QL::LMenuItemState>> state = QL::LHolder<QL::LMenuItemState>::Create();
        return bar->UpdateMenuItem(RCPtr<QL::LRefCountedObject>(menu), 0, u"NID_OPEN",
                                   RCPtr<QL::LRefCountedObject>(const_cast<QL::LHolder<QL::LMenuItemState>*>(state.Get())));
    };
    EXPECT_EQ(ask(), S_FALSE) << "no updater: not handled";
    EXPECT_FALSE(bar->SetMenuItemUpdater(bar->GetMenuItemUpdater())) << "its own updater would ask itself for ever";
    // The setter also returns false when it accepts a new updater, as further down, so the refusal
    // shows only in nothing having been stored.
    EXPECT_FALSE(bar->GetStoredMenuItemUpdater());
    EXPECT_EQ(ask(), S_FALSE);
    top->answer = [](const std::string&, int32_t, QL::LMenuItemState&) { return S_OK; };
    EXPECT_FALSE(bar->SetMenuItemUpdater(top->GetMenuItemUpdater()));
    // True here means that the updater was already the stored one.
    EXPECT_TRUE(bar->SetMenuItemUpdater(top->GetMenuItemUpdater())) << "the same one again";
    EXPECT_EQ(ask(), S_OK);
    // A single entry, although the same updater was set twice: it is not asked twice.
    EXPECT_EQ(top->asked, V{"NID_OPEN"});
}

TEST_F(MenuBarTest, InsertingAtTheFrontMovesTheTitlesRight)
{
    BuildBar();
    const RCPtr<QL::LMenuDescriptor> menu = QL::LMenuDescriptor::Create();
    menu->InsertItem(0, W("New"), W("NID_NEW"), true, false);
    ASSERT_EQ(bar->InsertMenu(0, W("Start"), W("Start"), menu), S_OK);
    ASSERT_EQ(bar->GetMenuCount(), 3);
    V names, labels, firstItems;
    // Name, text and menu are gathered separately, because a title could move while its menu
    // stayed behind at the old position.
    for (int32_t n = 0; n < 3; ++n) {
        const RCPtr<QL::LComboMenu> title = bar->GetMenuAt(n);
        names.push_back(U8(title->GetName()));
        labels.push_back(U8(title->GetText()));
        firstItems.push_back(U8(title->GetMenu()->GetItem(0)->mLabel));
    }
    EXPECT_EQ(names, (V{"Start", "File", "Edit"}));
    EXPECT_EQ(labels, (V{"Start", "File", "Edit"}));
    EXPECT_EQ(firstItems, (V{"New", "Open", "Cut"}));
    EXPECT_EQ(bar->FindMenu(W("Edit")), 2);
    // Position 5 lies beyond the end of a bar with three titles and is refused, not brought back
    // to the last place.
    EXPECT_EQ(bar->InsertMenu(5, W("Far"), W("Far"), menu), E_INVALIDARG);
    EXPECT_EQ(bar->AddMenu(W("File")), E_INVALIDARG) << "the name is taken";
    EXPECT_LT(bar->InsertMenuBefore(W(""), W("Edit"), W("Again"), menu), 0) << "a failed add stops the insert";
    // The three refused calls must leave no half-made title behind.
    EXPECT_EQ(bar->GetMenuCount(), 3);
}

} // namespace
} // namespace menu_controls_test
