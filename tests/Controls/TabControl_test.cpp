// The tab control through the window: clicks on tab buttons switch pages
// and tell the listeners which page shows, the first tab in tab order is
// selected at start, pages beyond the tabs and tabs beyond the pages are
// left alone, a skin change selects the same tab again, and holders that
// are missing or hold no button leave the control without tabs.
#include "ControlsTestSupport.h"
#include "PlacedControls.h"

#include <ql/NotificationIds.h>
#include <ql/TabControl.h>

namespace controls_test {
namespace {

// Builds five small tab controls from one skin and checks which pages each leaves visible after
// clicks, direct selection calls and a reapplied skin. A tab control takes its tabs from the
// children of buttonHolder and its pages from those of pageHolder, pairing them by position among
// their siblings. Selecting a tab shows its page, hides the other paired pages and sends a
// notification carrying the page, which PageRecorder turns into a list of names. The tests read
// that list together with the visible children of the page holder. The extra argument of BUTTON
// adds attributes, such as a tab stop.
#define BUTTON(name, x, extra)                                                                             \
    "<SubControl Class=\"Framework.Button\" Name=\"" name "\" XPositionAbs=\"" x "\" XSizeToControl=\"Self\" " \
    "XSizeAbs=\"60\" YSizeToControl=\"Self\" YSizeAbs=\"30\" " extra "><Skin Name=\"button\" LookList=\"button\"/></SubControl>"
// The pages share one rectangle, so they would cover each other if more than one were visible.
#define PAGE(name) PLACED("Framework.Panel", name, "blue", "0", "0", "300", "170")
#define HOLDERS_OPEN PLACED_OPEN("Framework.Panel", "buttonHolder", "dark", "0", "0", "300", "30")
// Starts by closing the button holder, so it has to follow HOLDERS_OPEN and its buttons. A tab
// control without pages must close that holder itself, as noPages does.
#define PAGES_OPEN "</SubControl>" PLACED_OPEN("Framework.Panel", "pageHolder", "grey", "0", "30", "300", "170")

// Each control varies one thing: tabs has a page too many, ordered reverses the tab order against
// insertion, short has more tabs than pages, noPages lacks the page holder, and labelFirst puts a
// label before its button. Button names are not reused between controls, because ClickTab finds a
// button by its bare name.
const char* const kTabs = "<SubControl Class=\"Test.Probe\" Name=\"top\"><Skin Name=\"grey\" LookList=\"grey\"/>"
    PLACED_OPEN("Framework.TabControl", "tabs", "grey", "10", "10", "300", "200")
      HOLDERS_OPEN BUTTON("one", "0", "") BUTTON("two", "70", "") BUTTON("three", "140", "")
      PAGES_OPEN PAGE("p0") PAGE("p1") PAGE("p2") PAGE("extra") "</SubControl>"
    "</SubControl>"
    PLACED_OPEN("Framework.TabControl", "ordered", "grey", "320", "10", "300", "200")
      HOLDERS_OPEN BUTTON("a", "0", "TabStop=\"2\"") BUTTON("b", "70", "TabStop=\"1\"")
      PAGES_OPEN PAGE("q0") PAGE("q1") "</SubControl>"
    "</SubControl>"
    PLACED_OPEN("Framework.TabControl", "short", "grey", "10", "220", "300", "200")
      HOLDERS_OPEN BUTTON("x", "0", "") BUTTON("y", "70", "") BUTTON("z", "140", "")
      PAGES_OPEN PAGE("r0") "</SubControl>"
    "</SubControl>"
    PLACED_OPEN("Framework.TabControl", "noPages", "grey", "320", "220", "300", "200")
      HOLDERS_OPEN BUTTON("m", "0", "") "</SubControl>"
    "</SubControl>"
    PLACED_OPEN("Framework.TabControl", "labelFirst", "grey", "10", "430", "300", "200")
      HOLDERS_OPEN PLACED("Framework.Label", "caption", "label", "0", "0", "60", "30") BUTTON("n", "70", "")
      PAGES_OPEN PAGE("s0") PAGE("s1") "</SubControl>"
    "</SubControl>"
    "</SubControl>";

// Hears "NID_TAB_SELECTED" and keeps the name of each page it was given
// ("-" for none).
class PageRecorder : public QL::LNotificationClient
{
public:
    std::vector<std::string> pages;
    void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>& n) override
    {
        // The cast gives null when the notification carries no page, which is recorded as "-", so
        // a selection without a page still leaves an entry.
        const auto* page = dynamic_cast<const QL::LControl*>(n->GetData().Get());
        pages.push_back(page ? U8(page->GetName()) : "-");
    }
};

class TabControlTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        // The size has to take in the lowest and rightmost controls, which end at 630 and 620;
        // clicks on their tabs would otherwise fall outside the window.
        Build(kTabs, {}, 640, 640);
        tabs = Find<QL::LTabControl>("tabs");
        ASSERT_TRUE(tabs);
        // Registered after Build, so the selection made at start is not in the list and a test
        // sees only what it caused itself.
        recorder->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(tabs), QL::NID_TAB_SELECTED);
    }
    void TearDown() override { recorder->UnregisterFromAllDistributors(); }

    // The names of the visible children of a tab control's page holder.
    std::vector<std::string> Shown(const char* control) const
    {
        std::vector<std::string> names;
        // The holder is used without a null check, so this works only for controls whose skin has
        // a pageHolder, not for noPages.
        const RCPtr<QL::LControl> holder = Find<QL::LTabControl>(control)->GetPageHolder();
        for (uint32_t i = 0; i < holder->GetChildren().GetCount(); ++i)
            if (holder->GetChildren().GetAt(i, 0)->IsVisible(false))
                names.push_back(U8(holder->GetChildren().GetAt(i, 0)->GetName()));
        return names;
    }
    void ClickTab(const char* name)
    {
        const QL::PointD o = Find(name)->GetRootOrigin();
        // Aims at the middle of a 60 by 30 button. For "two", whose origin is 10 + 70, 10, the
        // click lands at 110, 25.
        input.Click(static_cast<int32_t>(o.x) + 30, static_cast<int32_t>(o.y) + 15);
    }
    using Names = std::vector<std::string>;

    RCPtr<QL::LTabControl> tabs;
    RCPtr<PageRecorder> recorder{new PageRecorder};
};

TEST_F(TabControlTest, StartsOnTheFirstTabWithItsPageOnly)
{
    EXPECT_EQ(U8(tabs->GetSelectedTabName()), "one");
    EXPECT_EQ(tabs->GetSelectedIndex(), 0);
    EXPECT_EQ(tabs->GetTabCount(), 3);
    EXPECT_EQ(Shown("tabs"), (Names{"p0", "extra"})) << "the page without a tab is not the tab control's";
}

TEST_F(TabControlTest, ClickingATabShowsItsPageAndTellsWhichAgainOnASecondClick)
{
    ClickTab("two");
    EXPECT_EQ(Shown("tabs"), (Names{"p1", "extra"}));
    EXPECT_EQ(U8(tabs->GetSelectedTabName()), "two");
    EXPECT_EQ(U8(tabs->GetSelectedPage()->GetName()), "p1");
    // Selecting the tab that is already selected changes no page but notifies again, hence p1
    // twice in the list below.
    ClickTab("two");
    EXPECT_EQ(Shown("tabs"), (Names{"p1", "extra"}));
    ClickTab("three");
    EXPECT_EQ(Shown("tabs"), (Names{"p2", "extra"}));
    EXPECT_EQ(recorder->pages, (Names{"p1", "p1", "p2"}));
}

TEST_F(TabControlTest, LookupsByNameAndIndex)
{
    EXPECT_EQ(tabs->FindTab(W("three")), 2);
    // Page names are not tab names, so a page's own name finds nothing.
    EXPECT_EQ(tabs->FindTab(W("p0")), -1);
    EXPECT_EQ(U8(tabs->GetPage(W("two"))->GetName()), "p1");
    EXPECT_FALSE(tabs->GetPage(W("four")));
    EXPECT_EQ(U8(tabs->GetPage(2)->GetName()), "p2");
    EXPECT_FALSE(tabs->GetPage(3)) << "the fourth page has no tab";
    EXPECT_FALSE(tabs->GetPage(-1));
    EXPECT_EQ(U8(tabs->GetTabButton(W("three"))->GetName()), "three");
    EXPECT_EQ(U8(tabs->GetTabButton(1)->GetName()), "two");
    EXPECT_FALSE(tabs->GetTabButton(3));
    EXPECT_FALSE(tabs->GetTabButton(-1));
}

TEST_F(TabControlTest, ANameNoTabHasHidesEveryPageAndSaysSo)
{
    // An unknown name is accepted and clears the selection, unlike an index out of range, which
    // SelectTabAt refuses further down without touching the selection.
    EXPECT_EQ(tabs->SelectTab(W("four")), S_OK);
    EXPECT_EQ(Shown("tabs"), (Names{"extra"}));
    EXPECT_EQ(tabs->GetSelectedIndex(), -1);
    EXPECT_FALSE(tabs->GetSelectedPage());
    EXPECT_EQ(recorder->pages, (Names{"-"}));
    EXPECT_EQ(tabs->SelectTabAt(1), S_OK);
    EXPECT_EQ(Shown("tabs"), (Names{"p1", "extra"}));
    EXPECT_EQ(tabs->SelectTabAt(3), E_FAIL);
    EXPECT_EQ(tabs->SelectTabAt(-1), E_FAIL);
    EXPECT_EQ(U8(tabs->GetSelectedTabName()), "two") << "a refused index changes nothing";
}

TEST_F(TabControlTest, TheStartTabIsTheFirstInTabOrderWhileIndexesFollowInsertion)
{
    const RCPtr<QL::LTabControl> ordered = Find<QL::LTabControl>("ordered");
    // The tab stops put b (1) before a (2), so b is selected at start. Its page is still q1, since
    // b is the second button inserted and pages pair by insertion.
    EXPECT_EQ(U8(ordered->GetSelectedTabName()), "b");
    EXPECT_EQ(Shown("ordered"), (Names{"q1"}));
    EXPECT_EQ(U8(ordered->GetTabButton(0)->GetName()), "a");
    // SelectTabAt counts in tab order, where 1 is a, while GetTabButton above counts by insertion,
    // where 0 is a. The same number can therefore mean different tabs in the two calls.
    EXPECT_EQ(ordered->SelectTabAt(1), S_OK);
    EXPECT_EQ(U8(ordered->GetSelectedTabName()), "a") << "the second in tab order";
}

TEST_F(TabControlTest, TabsBeyondThePagesHaveNoPageAndReachNoFurther)
{
    const RCPtr<QL::LTabControl> tabsShort = Find<QL::LTabControl>("short");
    // The fixture's recorder listens to tabs only, so this control needs one of its own.
    RCPtr<PageRecorder> heard{new PageRecorder};
    heard->RegisterForNotification(RCPtr<QL::LNotificationDistributor>(tabsShort), QL::NID_TAB_SELECTED);
    EXPECT_EQ(Shown("short"), (Names{"r0"}));
    // The second tab has no partner among the pages: the selection goes through, hides r0 and
    // notifies with no page.
    ClickTab("y");
    EXPECT_EQ(Shown("short"), (Names{})) << "r0 hidden, and no page for y";
    EXPECT_FALSE(tabsShort->GetPage(1));
    EXPECT_FALSE(tabsShort->GetPage(W("z")));
    EXPECT_FALSE(tabsShort->GetSelectedPage());
    ClickTab("x");
    EXPECT_EQ(Shown("short"), (Names{"r0"}));
    EXPECT_EQ(heard->pages, (Names{"-", "r0"}));
    heard->UnregisterFromAllDistributors();
}

TEST_F(TabControlTest, ASkinChangeSelectsTheSameTabAgain)
{
    ClickTab("three");
    // Visibility is upset by hand, hiding the selected page and showing another, so that the check
    // below passes only if reapplying the skin really selects again.
    tabs->GetPage(2)->SetVisible(false);
    tabs->GetPage(0)->SetVisible(true);
    // Forgets the click's p2. The single p2 expected afterwards then comes from the reapplied
    // skin, and shows that the first tab was not selected on the way.
    recorder->pages.clear();
    EXPECT_EQ(tabs->ApplyDescriptor(tabs->GetDescriptor()), S_OK);
    EXPECT_EQ(U8(tabs->GetSelectedTabName()), "three");
    EXPECT_EQ(Shown("tabs"), (Names{"p2", "extra"}));
    EXPECT_EQ(recorder->pages, (Names{"p2"}));
}

TEST_F(TabControlTest, WithoutPagesOrWithAFirstTabThatIsNoButtonThereAreNoTabClicks)
{
    const RCPtr<QL::LTabControl> noPages = Find<QL::LTabControl>("noPages");
    // The tab exists but the page holder does not, so even selection by name is refused.
    EXPECT_EQ(noPages->SelectTab(W("m")), E_FAIL);
    EXPECT_EQ(U8(noPages->GetSelectedTabName()), "");
    ClickTab("m");
    EXPECT_EQ(U8(noPages->GetSelectedTabName()), "") << "set-up failed: clicks are not heard";
    EXPECT_FALSE(noPages->GetPage(0));

    const RCPtr<QL::LTabControl> labelFirst = Find<QL::LTabControl>("labelFirst");
    EXPECT_EQ(U8(labelFirst->GetSelectedTabName()), "");
    // The label in first place stopped the set-up, so the button behind it is not listened to and
    // clicking it selects nothing.
    ClickTab("n");
    EXPECT_EQ(U8(labelFirst->GetSelectedTabName()), "");
    EXPECT_EQ(labelFirst->SelectTab(W("n")), S_OK) << "both holders are there";
    // The label still counts as a position: caption pairs with s0, so n, the second child, gets
    // s1.
    EXPECT_EQ(Shown("labelFirst"), (Names{"s1"}));
}

} // namespace
} // namespace controls_test
