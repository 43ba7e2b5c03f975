// A menu bar in a real window on the X display (Xvfb in the test run): a
// click synthesised with xdotool drops the File menu down through the
// window system, the operating-system window and the root window, the
// screen shows it, and a click on an item sends its command once.
//
// With QL_SCREENSHOT_DIR set, the window with the open menu is saved there
// as "menu.xwd".
#include "MenuTestSupport.h"

#include "RealWindow.h"

#include <ql/RootWindow.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace menu_controls_test {
namespace {

using V = std::vector<std::string>;

// Stands apart from MenuTest because it needs an operating-system window in place of the headless
// one. Clicks go out through the display and come back as events, so each effect is awaited by
// pumping instead of being checked at once.
class MenuWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip ends SetUp and keeps the test body from running, but TearDown still runs, with
        // `top`, `bar` and `real` all null.
        if (const std::string why = qlharness::RealWindow::Unusable(); !why.empty())
            GTEST_SKIP() << why;
        qlharness::RegisterFrameworkControls(*app.Factory());
        app.Factory()->RegisterControlCreateFunction(QL::WString(AnsweringControl::kClassName),
                                                     &QL::CreateControlOfType<AnsweringControl>);
        const std::string skin = MenuSkin(R"(<SubControl Class="Test.Answering" Name="top"><Skin Name="top" LookList="top"/>
)" + MainMenuElement() + "\n</SubControl>");
        // The digit after CONTEXT_MENU ties the items to the title with the same number: 0 is File
        // with four rows, 1 is Edit with one. The GHK entry is what gives Save a key text.
        ASSERT_EQ(qlharness::LoadFixture(app, skin,
                                         {{"Test.Answering|mainMenu",
                                           {{"MENU_LABEL.00", "File"},
                                            {"MENU_LABEL.01", "Edit"},
                                            {"CONTEXT_MENU0.00.NID_OPEN", "Open"},
                                            {"CONTEXT_MENU0.01.NID_SAVE", "Save"},
                                            {"CONTEXT_MENU0.02.-", "-"},
                                            {"CONTEXT_MENU0.03.NID_CHECK", "Checked"},
                                            {"CONTEXT_MENU1.00.NID_CUT", "Cut"}}},
                                          {"App|top", {{"GHK.1.NID_SAVE", "CTRL+VKEY_S"}}}}),
                  S_OK);
        // A place of its own on the display, away from the other window tests.
        real = std::make_unique<qlharness::RealWindow>(app, "menu bar", 440, 320, 260, 160);
        // The window reports trouble through Error(), so this has to pass before Root() is used.
        ASSERT_TRUE(real->Error().empty()) << real->Error();
        const RCPtr<QL::LRootWindow> root = real->Root();
        top = RCPtr<AnsweringControl>(
            dynamic_cast<AnsweringControl*>(app.Factory()->CreateControlByName(QL::WString(u"top"), root).Get()));
        ASSERT_TRUE(top);
        root->SetRootControl(RCPtr<QL::LControl>(top));
        // The same 260 by 160 as the window, so `top` covers it and its colour can be read
        // wherever no menu lies.
        qlharness::PlaceWithRules(*top, 0, 0, 260, 160);
        bar = RCPtr<QL::LMainMenu>(dynamic_cast<QL::LMainMenu*>(top->FindChild(QL::WString(u"mainMenu")).Get()));
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->GetMenuCount(), 2);
        // Routes the bar's item-state questions to `top`, whose answer below marks only NID_CHECK
        // as checked.
        bar->SetMenuItemUpdater(top->GetMenuItemUpdater());
        top->answer = [](const std::string& command, int32_t, QL::LMenuItemState& state) {
            state.checked = command == "NID_CHECK";
            return S_OK;
        };
        commands->Listen(RCPtr<QL::LNotificationDistributor>(root), {u"NID_OPEN", u"NID_SAVE", u"NID_CUT"});
        // Comes last, once everything is in place. Menus close when they lose the focus, so the
        // window has to own it before the first click.
        ASSERT_TRUE(real->TakeFocus()) << "the window never got the focus";
    }

    // References to controls go first and the window after them, so no control is left attached to
    // a destroyed root.
    void TearDown() override
    {
        bar = nullptr;
        if (top)
            top->Detach();
        top = nullptr;
        real.reset();
    }

    // Gives up after a while and returns false, so the result tells whether `done` came true.
    bool PumpUntil(const std::function<bool()>& done) { return real->PumpUntil(done); }
    uint32_t Shown(const QL::PointL& p) { return real->Shown(p.x, p.y); }
    bool ShowsSoon(const QL::PointL& p, uint32_t argb)
    {
        // Pixels read from the screen carry no alpha, so 0xFF405060 is compared as 0x405060.
        return PumpUntil([&] { return Shown(p) == (argb & 0xFFFFFF); });
    }
    // True means only that xdotool ran without error; the event may still be on its way, and
    // callers have to pump for its effect. --sync holds the click back until the pointer has
    // moved. Buttons use X numbering, with 3 for the right one.
    bool ClickOnScreen(const QL::PointL& p, int button = 1)
    {
        return qlharness::RealWindow::Shell("xdotool mousemove --sync " + real->ScreenPoint(p.x, p.y) + " click " +
                                            std::to_string(button)) == 0;
    }

    // Declared first and so destroyed last, after the window and controls that depend on it.
    qlharness::TestApplication app;
    std::unique_ptr<qlharness::RealWindow> real;
    RCPtr<AnsweringControl> top;
    RCPtr<QL::LMainMenu> bar;
    RCPtr<CommandListener> commands = CommandListener::Create();
};

TEST_F(MenuWindowTest, AClickDropsTheMenuDownAndAClickOnAnItemChoosesIt)
{
    const RCPtr<QL::LComboMenu> file = bar->GetMenuAt(0);
    const QL::PointL title = Centre(*file);
    // A title is 60 wide, so 25 left of its centre is 5 pixels inside its left edge.
    const QL::PointL titleEdge{title.x - 25, title.y};
    ASSERT_TRUE(ShowsSoon(titleEdge, kTitleColor)) << std::hex << Shown(titleEdge);
    // Waiting for both colours proves the window is painted, so later changes at these points come
    // from the menu.
    ASSERT_TRUE(ShowsSoon({200, 120}, kTopColor));

    ASSERT_TRUE(ClickOnScreen(title));
    const RCPtr<QL::LPopupMenu> popup = file->GetPopupMenu();
    ASSERT_TRUE(PumpUntil([&] { return popup->IsVisible(true); })) << "the click reached the title";
    const QL::PointL save = RowPoint(*popup, 1);
    // 30 + 40 puts this 70 pixels into the row. The same point is read again after closing, when
    // `top` must show through.
    const QL::PointL saveRow{save.x + 40, save.y};
    // The open title, and the menu's rows below it, on the screen.
    EXPECT_TRUE(ShowsSoon(titleEdge, kOpenTitleColor)) << std::hex << Shown(titleEdge);
    EXPECT_TRUE(ShowsSoon(saveRow, kRowColor)) << std::hex << Shown(saveRow);
    EXPECT_EQ(KeyTexts(*popup)[0], "");
    EXPECT_FALSE(KeyTexts(*popup)[1].empty()) << "the window's key for Save";
    if (const char* folder = std::getenv("QL_SCREENSHOT_DIR"))
        real->SaveXwd(std::string(folder) + "/menu.xwd");
    // Opening the menu alone must not send a command.
    EXPECT_TRUE(commands->heard.empty());

    ASSERT_TRUE(ClickOnScreen(save));
    ASSERT_TRUE(PumpUntil([&] { return !commands->heard.empty(); })) << "the item was never chosen";
    EXPECT_EQ(commands->Ids(), V{"NID_SAVE"});
    EXPECT_EQ(commands->heard[0].index, 1);
    EXPECT_TRUE(ShowsSoon(saveRow, kTopColor)) << "the menu is gone from the screen";
    EXPECT_FALSE(popup->IsVisible(false));
    // The condition never holds, so this pumps for the full waiting time and gives a second
    // command the chance to turn up.
    PumpUntil([] { return false; });
    EXPECT_EQ(commands->Ids(), V{"NID_SAVE"}) << "one click, one command";
}

// A right click opens the window's context menu; a click on the window's
// background, which leaves the focus with the menu, closes it.
TEST_F(MenuWindowTest, AClickOnTheBackgroundClosesAContextMenu)
{
    top->SetContextMenu(QL::LMenuDescriptor::BuildFromEntries(
        {{QL::WString(u"00.NID_OPEN"), QL::WString(u"Open")}, {QL::WString(u"01.NID_CUT"), QL::WString(u"Cut")}}));
    // Clear of the menu opened at (40, 60), whose two rows span y 60 to 100 and whose width is
    // about 100.
    const QL::PointL background{200, 120};
    ASSERT_TRUE(ShowsSoon(background, kTopColor));
    // Looked up afresh on each call, because the menu is a child of `top` only from its showing
    // until its removal.
    const auto menu = [&] {
        return RCPtr<QL::LPopupMenu>(dynamic_cast<QL::LPopupMenu*>(top->FindChild(QL::WString(u"contextMenu")).Get()));
    };

    ASSERT_TRUE(ClickOnScreen({40, 60}, 3));
    ASSERT_TRUE(PumpUntil([&] { return menu() && menu()->IsVisible(true); })) << "the right click opened no menu";
    // This reference keeps the menu alive after `top` drops it, so its visibility can still be
    // asked below.
    const RCPtr<QL::LPopupMenu> popup = menu();
    const QL::PointL row = RowPoint(*popup, 1);
    EXPECT_TRUE(ShowsSoon({row.x + 40, row.y}, kRowColor)) << std::hex << Shown({row.x + 40, row.y});
    real->SaveScreenshot("context-menu");

    ASSERT_TRUE(ClickOnScreen(background));
    EXPECT_TRUE(PumpUntil([&] { return !menu(); })) << "the menu is still there";
    EXPECT_FALSE(popup->IsVisible(false));
    EXPECT_TRUE(ShowsSoon({row.x + 40, row.y}, kTopColor)) << "the menu is gone from the screen";
    EXPECT_TRUE(top->received.empty()) << "nothing was chosen";
}

} // namespace
} // namespace menu_controls_test
