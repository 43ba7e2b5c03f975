// The pop-up menu shown at the pointer: submenus after the pointer rests
// more than 250 ms, keys, activation by click and Return, item states asked
// just before showing, key texts, and the faults a menu must survive.
#include "MenuTestSupport.h"

#include <ql/RootWindow.h>

namespace menu_controls_test {
namespace {

using V = std::vector<std::string>;

// Runs on the headless window with a simulated pointer and clock, so pauses are exact to the
// millisecond. Tests call Show once, then drive `input` and read the menu, while `top` collects
// questions and commands.
class PopupMenuTest : public MenuTest
{
protected:
    // Alpha, More (Beta, Delta), a separator, Gamma, Off.
    static RCPtr<QL::LMenuDescriptor> Sample()
    {
        // The number in a key is the row within its level, and "MORE." makes row 1 an opener for
        // the entries that start with "MORE.". Text after the bar in "Alpha|the first" is not part
        // of the row's text.
        return QL::LMenuDescriptor::BuildFromEntries({{W("00.NID_A"), W("Alpha|the first")},
                                                      {W("01.MORE."), W("More")},
                                                      {W("02.-"), W("-")},
                                                      {W("03.NID_C"), W("Gamma")},
                                                      {W("04.NID_OFF"), W("Off")},
                                                      {W("MORE.00.NID_B"), W("Beta")},
                                                      {W("MORE.01.NID_D"), W("Delta")}});
    }
    // Shows the menu at (x, y) as the top control's context menu.
    RCPtr<QL::LPopupMenu> Show(const RCPtr<QL::LMenuDescriptor>& menu, int32_t x = 20, int32_t y = 30,
                               const qlharness::StringTables& tables = {}, const std::string& controls = "")
    {
        // Show builds everything anew, so a test that needs a second showing calls ShowContextMenu
        // on `top` instead.
        Build(controls, tables);
        // Set before the menu is shown, since the states are asked for during the showing. Only
        // NID_OFF is changed, which makes row 4 the disabled one.
        top->answer = [](const std::string& command, int32_t, QL::LMenuItemState& state) {
            if (command == "NID_OFF")
                state.enabled = false;
            return S_OK;
        };
        // The menu opens where the pointer is, so the pointer has to move first.
        MoveTo({x, y});
        // A non-fatal check, because fatal ones cannot be used in a function that returns a value.
        // After a failure Popup() may return null.
        EXPECT_EQ(top->ShowContextMenu(RCPtr<QL::LRefCountedObject>(menu)), S_OK);
        return Popup();
    }
    // Null before a showing and again once a closed menu has been removed at idle.
    RCPtr<QL::LPopupMenu> Popup() const { return Find<QL::LPopupMenu>("contextMenu"); }
    bool SubmenuOpen(const QL::LPopupMenu& popup) const
    {
        return popup.GetSubmenu() && popup.GetSubmenu()->IsVisible(true);
    }
};

TEST_F(PopupMenuTest, ShowsTheMenuAtThePointerWithItsRowsAndAsksForStates)
{
    const RCPtr<QL::LPopupMenu> popup = Show(Sample(), 20, 30);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsVisible(true));
    EXPECT_TRUE(popup->HasFocus());
    EXPECT_EQ(popup->GetRootOrigin().x, 20);
    EXPECT_EQ(popup->GetRootOrigin().y, 30);
    EXPECT_EQ(RowTexts(*popup), (V{"Alpha", "More", "", "Gamma", "Off"}));
    // The rows are walked from the bottom up. The opener and the separator are passed over, and
    // Beta and Delta do not appear because their submenu is not open yet.
    EXPECT_EQ(top->asked, (V{"NID_OFF", "NID_C", "NID_A"})) << "plain items only, last first";
    EXPECT_FALSE(popup->IsItemSelectable(2)) << "a separator";
    EXPECT_FALSE(popup->IsItemSelectable(4)) << "disabled by the owner";
    EXPECT_TRUE(popup->GetItemControl(2)->GetBlank());
    EXPECT_TRUE(popup->GetItemAlternate(1)) << "the opener shows the submenu arrow";
    // Five rows of 20 pixels.
    EXPECT_EQ(popup->GetRect().height, 100);
}

TEST_F(PopupMenuTest, AMenuThatWouldLeaveTheWindowIsMovedInside)
{
    const RCPtr<QL::LPopupMenu> popup = Show(Sample(), 390, 290);
    ASSERT_TRUE(popup);
    // Five rows opened at y 290 would end at 390, so the menu has to start at 200 instead. The
    // same rule holds across, against the width of 400.
    EXPECT_EQ(popup->GetRootOrigin().x + popup->GetRect().width, 400);
    EXPECT_EQ(popup->GetRootOrigin().y + popup->GetRect().height, 300);
}

TEST_F(PopupMenuTest, ASubmenuOpensOnlyAfterThePointerRestsMoreThan250Ms)
{
    const RCPtr<QL::LPopupMenu> popup = Show(Sample());
    ASSERT_TRUE(popup);
    // Moving onto the opener puts the caret there and starts the pause.
    MoveTo(RowPoint(*popup, 1));
    EXPECT_EQ(popup->GetCaretIndex(), 1);
    EXPECT_TRUE(popup->IsHoverPending());
    input.Idle(250);
    EXPECT_FALSE(popup->GetSubmenu()) << "250 ms is not more than 250 ms";
    // One more millisecond makes 251, the first value that counts as more than 250.
    input.Idle(1);
    ASSERT_TRUE(SubmenuOpen(*popup));
    const RCPtr<QL::LPopupMenu> submenu = popup->GetSubmenu();
    EXPECT_EQ(RowTexts(*submenu), (V{"Beta", "Delta"}));
    EXPECT_EQ(submenu->GetRootOrigin().x, popup->GetRootOrigin().x + popup->GetRect().width)
        << "beside the opener's row";
    // RowPoint gives the middle of a row, so half a row less is its top edge: with the menu at y
    // 30, 60 - 10 = 50.
    EXPECT_EQ(submenu->GetRootOrigin().y, RowPoint(*popup, 1).y - kRowHeight / 2);

    // Resting on a plain row closes it again, after the same pause.
    MoveTo(RowPoint(*popup, 0));
    input.Idle(250);
    EXPECT_TRUE(SubmenuOpen(*popup));
    input.Idle(1);
    // Closing has two stages: the menu lets go of its submenu at once, but the control stays a
    // child until the next idle, hence the Idle(0) before the last check.
    EXPECT_FALSE(popup->GetSubmenu());
    input.Idle(0);
    EXPECT_FALSE(popup->FindChild(W("submenu"))) << "removed at the next idle";
}

TEST_F(PopupMenuTest, LeavingTheOpenerBeforeThePauseOpensNothing)
{
    const RCPtr<QL::LPopupMenu> popup = Show(Sample());
    MoveTo(RowPoint(*popup, 1));
    // 200 ms on the opener and 100 ms on Alpha add up to 300, enough to open the submenu if the
    // move did not start the pause again. The last 300 ms let the pause on Alpha run out.
    input.Idle(200);
    MoveTo(RowPoint(*popup, 0));
    input.Idle(100);
    input.Idle(300);
    EXPECT_FALSE(popup->GetSubmenu());
    EXPECT_FALSE(popup->IsHoverPending());
    EXPECT_EQ(popup->GetIdleRequestCount(), 0) << "no idle request left open";
}

TEST_F(PopupMenuTest, ASubmenuWithoutRoomOnTheRightOpensToTheLeft)
{
    // Opened at x 330, a menu about 100 wide is first pushed left until it touches the right edge
    // at 400. No room is left beside it, so the submenu's right edge meets the menu's left.
    const RCPtr<QL::LPopupMenu> popup = Show(Sample(), 330, 30);
    ASSERT_TRUE(popup);
    MoveTo(RowPoint(*popup, 1));
    input.Idle(300);
    ASSERT_TRUE(SubmenuOpen(*popup));
    const RCPtr<QL::LPopupMenu> submenu = popup->GetSubmenu();
    EXPECT_EQ(submenu->GetRootOrigin().x + submenu->GetRect().width, popup->GetRootOrigin().x);
}

TEST_F(PopupMenuTest, ASubmenuNearTheWindowsBottomIsMovedUpIntoIt)
{
    // Two rows whose bottom meets the window's; the last opens four rows,
    // which would leave the window by 60 pixels beside it.
    const RCPtr<QL::LPopupMenu> popup = Show(QL::LMenuDescriptor::BuildFromEntries(
                                                 {{W("00.NID_A"), W("Alpha")},
                                                  {W("01.MORE."), W("More")},
                                                  {W("MORE.00.NID_B"), W("Beta")},
                                                  {W("MORE.01.NID_C"), W("Gamma")},
                                                  {W("MORE.02.NID_D"), W("Delta")},
                                                  {W("MORE.03.NID_E"), W("Epsilon")}}),
                                             20, 290);
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->GetRootOrigin().y + popup->GetRect().height, 300);
    // The menu spans y 260 to 300, so its opener starts at 280. Four rows from there would end at
    // 360; moved up, the submenu covers 220 to 300.
    MoveTo(RowPoint(*popup, 1));
    input.Idle(300);
    ASSERT_TRUE(SubmenuOpen(*popup));
    const RCPtr<QL::LPopupMenu> submenu = popup->GetSubmenu();
    ASSERT_EQ(submenu->GetRect().height, 4 * kRowHeight);
    EXPECT_EQ(submenu->GetRootOrigin().y + submenu->GetRect().height, 300) << "its bottom meets the window's";
}

TEST_F(PopupMenuTest, KeysMoveOverSelectableRowsAndOpenAndCloseSubmenus)
{
    const RCPtr<QL::LPopupMenu> popup = Show(Sample(), 20, 30);
    // Takes the pointer off the menu, so that only the keys place the caret.
    MoveTo({300, 250});
    input.Key(kDown);
    EXPECT_EQ(popup->GetCaretIndex(), 0);
    input.Key(kDown);
    EXPECT_EQ(popup->GetCaretIndex(), 1);
    // Longer than the hover pause, yet nothing opens: the pause belongs to the pointer and not to
    // the caret.
    input.Idle(300);
    EXPECT_FALSE(popup->GetSubmenu()) << "rows reached with the keys open nothing by themselves";
    input.Key(kDown);
    EXPECT_EQ(popup->GetCaretIndex(), 3) << "the separator is skipped";
    input.Key(kDown);
    EXPECT_EQ(popup->GetCaretIndex(), 3) << "the disabled row is skipped";
    input.Key(kUp);
    EXPECT_EQ(popup->GetCaretIndex(), 1);

    // Right opens the submenu without a pause, puts its caret on the first row and gives it the
    // focus. Left undoes just that level and hands the focus back.
    input.Key(kRight);
    ASSERT_TRUE(SubmenuOpen(*popup));
    const RCPtr<QL::LPopupMenu> submenu = popup->GetSubmenu();
    EXPECT_EQ(submenu->GetCaretIndex(), 0);
    EXPECT_TRUE(submenu->HasFocus());
    input.Key(kDown);
    EXPECT_EQ(submenu->GetCaretIndex(), 1);
    input.Key(kLeft);
    EXPECT_FALSE(popup->GetSubmenu());
    EXPECT_TRUE(popup->IsVisible(true));
    EXPECT_TRUE(popup->HasFocus());

    input.Key(kReturn);
    ASSERT_TRUE(SubmenuOpen(*popup)) << "Return on an opener opens its submenu";
    EXPECT_TRUE(popup->IsVisible(true)) << "and the menu stays open";
    // The submenu opens with its caret on Beta, so one Down reaches Delta. Return there sends the
    // command and closes both levels.
    input.Key(kDown);
    input.Key(kReturn);
    EXPECT_EQ(top->received, V{"NID_D"});
    EXPECT_FALSE(popup->IsVisible(false));
    input.Idle(0);
    EXPECT_FALSE(Popup()) << "a closed context menu is removed";
}

TEST_F(PopupMenuTest, AClickOnARowSendsItsCommandOnceAndClosesTheMenu)
{
    const RCPtr<QL::LPopupMenu> popup = Show(Sample());
    RCPtr<CommandListener> activated = CommandListener::Create();
    // Two paths are watched: the menu itself announces the activation to its listeners, while the
    // command is handed directly to `top`.
    activated->Listen(RCPtr<QL::LNotificationDistributor>(popup), {u"NID_ITEM_ACTIVATED"});
    ClickAt(RowPoint(*popup, 3));
    EXPECT_EQ(top->received, V{"NID_C"});
    EXPECT_FALSE(activated->heard.empty());
    EXPECT_FALSE(popup->IsVisible(false));
    // Gives deferred work time to run. A second send would show up in `received`, and the closed
    // menu is removed here.
    input.Idle(40);
    EXPECT_EQ(top->received, V{"NID_C"});
    EXPECT_FALSE(Popup());
}

TEST_F(PopupMenuTest, AClickOnAnOpenerOpensItsSubmenuAndTheMenuStays)
{
    const RCPtr<QL::LPopupMenu> popup = Show(Sample());
    // A click opens the submenu at once, without the hover pause.
    ClickAt(RowPoint(*popup, 1));
    ASSERT_TRUE(SubmenuOpen(*popup));
    EXPECT_TRUE(popup->IsVisible(true));
    EXPECT_TRUE(top->received.empty());
    // A row chosen in the submenu reports to the same owner as the first level does.
    ClickAt(RowPoint(*popup->GetSubmenu(), 0));
    EXPECT_EQ(top->received, V{"NID_B"});
}

TEST_F(PopupMenuTest, DisabledRowsAndSeparatorsSendNothing)
{
    const RCPtr<QL::LPopupMenu> popup = Show(Sample());
    // Neither row can be selected, so a click there is swallowed and the menu stays open, unlike a
    // click outside it.
    ClickAt(RowPoint(*popup, 4));
    ClickAt(RowPoint(*popup, 2));
    EXPECT_TRUE(top->received.empty());
    EXPECT_TRUE(popup->IsVisible(true));
}

TEST_F(PopupMenuTest, AnItemWithoutCommandSendsNothing)
{
    // An opener whose group accepted no entry: a plain item with no command.
    const RCPtr<QL::LPopupMenu> popup =
        Show(QL::LMenuDescriptor::BuildFromEntries({{W("00.EMPTY."), W("Nothing")}, {W("EMPTY.05.NID_X"), W("x")}}));
    ASSERT_EQ(RowTexts(*popup), V{"Nothing"});
    RCPtr<CommandListener> activated = CommandListener::Create();
    activated->Listen(RCPtr<QL::LNotificationDistributor>(popup), {u"NID_ITEM_ACTIVATED"});
    ClickAt(RowPoint(*popup, 0));
    // `top` would record a null notification as "(null)", so an empty list also shows that none
    // was handed over.
    EXPECT_TRUE(top->received.empty());
    EXPECT_FALSE(activated->heard.empty()) << "the row was chosen";
    EXPECT_FALSE(popup->IsVisible(false));
}

TEST_F(PopupMenuTest, AHandlerThatFreesTheMenuDuringTheClickDoesNotBreakIt)
{
    const RCPtr<QL::LPopupMenu> shown = Show(Sample());
    ASSERT_TRUE(shown);
    // The point and the raw pointer are taken now, because the test gives up its own reference
    // before it clicks.
    const QL::PointL at = RowPoint(*shown, 0);
    QL::LPopupMenu* raw = shown.Get();
    // Runs in the middle of the click, while the menu is still delivering its command. It removes
    // the menu from its parent and the root from the window, so the menu must not count on either
    // afterwards.
    top->onReceive = [this, raw](const std::string&) {
        raw->Detach();
        window->SetRootControl(nullptr);
    };
    // Only the click itself still holds the menu.
    const_cast<RCPtr<QL::LPopupMenu>&>(shown) = nullptr;
    ClickAt(at);
    // `top` can still be read because the fixture holds its own reference, even though the window
    // has let it go.
    EXPECT_EQ(top->received, V{"NID_A"});
    // Runs whatever the click left for idle time, now that the menu and the root are gone.
    input.Idle(40);
}

TEST_F(PopupMenuTest, EscapeAndAClickElsewhereCloseAContextMenu)
{
    // The extra field may take the focus. It covers x 250 to 350 and y 230 to 270, so the later
    // click at (300, 250) lands on it.
    RCPtr<QL::LPopupMenu> popup = Show(Sample(), 20, 30, {}, R"(<SubControl Class="Test.Answering" Name="field"
        XPositionAbs="250" YPositionAbs="230" XSizeToControl="Self" XSizeAbs="100" YSizeToControl="Self" YSizeAbs="40">
        <Skin Name="top" LookList="top"/><CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam>
        </CreateParamList></SubControl>)");
    input.Key(kEscape);
    EXPECT_FALSE(popup->IsVisible(false));
    // Escape hides the menu and marks it as closing; the removal waits for the next idle.
    EXPECT_TRUE(popup->IsClosing());
    input.Idle(0);
    EXPECT_FALSE(Popup());

    MoveTo({20, 30});
    ASSERT_EQ(top->ShowContextMenu(RCPtr<QL::LRefCountedObject>(Sample())), S_OK);
    popup = Popup();
    ASSERT_TRUE(popup && popup->IsVisible(true));
    ClickAt({300, 250});
    EXPECT_FALSE(popup->IsVisible(false)) << "losing the focus closes it";
    input.Idle(0);
    EXPECT_FALSE(Popup());
    EXPECT_TRUE(top->received.empty());
}

TEST_F(PopupMenuTest, AClickOutsideTheMenuClosesItWhereverTheFocusStays)
{
    // The panel covers y 100 to 140 and the field y 230 to 270, both from x 250 to 350, so x 200
    // misses them. Here the right button is 4, unlike the 3 that xdotool takes.
    const struct
    {
        const char* spot;
        QL::PointL at;
        uint32_t button;
    } spots[] = {{"the window's background", {200, 250}, 1},
                 {"a panel that takes no focus", {300, 120}, 1},
                 {"a field that takes the focus", {300, 250}, 1},
                 {"the right button on the background", {200, 250}, 4}};
    Build(R"(<SubControl Class="Test.Answering" Name="panel" XPositionAbs="250" YPositionAbs="100" XSizeToControl="Self"
        XSizeAbs="100" YSizeToControl="Self" YSizeAbs="40"><Skin Name="top" LookList="top"/>
        <CreateParamList><CreateParam ID="NOT_FOCUSABLE">true</CreateParam></CreateParamList></SubControl>
        <SubControl Class="Test.Answering" Name="field" XPositionAbs="250" YPositionAbs="230" XSizeToControl="Self"
        XSizeAbs="100" YSizeToControl="Self" YSizeAbs="40"><Skin Name="top" LookList="top"/>
        <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList></SubControl>)");
    // Counted before any menu exists, so an equal count after each round proves that the menu's
    // registrations with the window are gone.
    const int32_t registrations = window->GetRegistrationCount();
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.spot);
        // Each round opens the menu at the same place, left of x 200 and above y 250, so none of
        // the spots lies under it.
        MoveTo({20, 30});
        ASSERT_EQ(top->ShowContextMenu(RCPtr<QL::LRefCountedObject>(Sample())), S_OK);
        const RCPtr<QL::LPopupMenu> popup = Popup();
        ASSERT_TRUE(popup && popup->IsVisible(true));
        // Clicks inside it, on its separator and on the opener of its open
        // submenu, leave it open.
        ClickAt(RowPoint(*popup, 2));
        ASSERT_TRUE(popup->IsVisible(true));
        // Up has to land on the opener in row 1, from where Right can open the submenu that the
        // following click needs.
        input.Key(kUp);
        input.Key(kRight);
        ASSERT_TRUE(SubmenuOpen(*popup));
        ClickAt(RowPoint(*popup, 1));
        EXPECT_TRUE(SubmenuOpen(*popup));
        EXPECT_TRUE(popup->IsVisible(true));

        // The submenu is open at this moment, so one outside click has to close both levels.
        input.Click(spot.at.x, spot.at.y, spot.button);
        EXPECT_FALSE(popup->IsVisible(false));
        input.Idle(0);
        // `popup` still holds the menu, so its missing parent can be checked after the removal.
        EXPECT_FALSE(popup->GetParent()) << "the closed menu is removed";
        EXPECT_EQ(window->GetRegistrationCount(), registrations) << "and no longer hears the window";
        EXPECT_TRUE(top->received.empty());
    }
}

TEST_F(PopupMenuTest, ItemStatesChangeOnlyWhatEachItemCanShow)
{
    const RCPtr<QL::LPopupMenu> popup = Show(Sample());
    // Fills in a complete state, label included, so each call below has to repeat the present
    // label unless it means to change it.
    const auto state = [](bool enabled, bool checked, const char* label) {
        QL::LMenuItemState s;
        s.enabled = enabled;
        s.checked = checked;
        s.label = W(label);
        return s;
    };
    // Flags and label equal what row 0 already has, and S_FALSE reports that.
    EXPECT_EQ(popup->ApplyItemState(0, state(true, false, "Alpha")), S_FALSE) << "nothing changed";
    EXPECT_EQ(popup->ApplyItemState(1, state(true, true, "More")), S_OK);
    EXPECT_FALSE(popup->GetMenuItem(1)->mChecked) << "an opener carries no check mark";
    // The call succeeds although the separator ignores both flags: mEnabled stays true even though
    // false was passed.
    EXPECT_EQ(popup->ApplyItemState(2, state(false, true, "")), S_OK);
    EXPECT_TRUE(popup->GetMenuItem(2)->mEnabled);
    EXPECT_FALSE(popup->GetMenuItem(2)->mChecked) << "a separator takes neither flag";
    // The sample has rows 0 to 4, so 9 is out of range and is refused with an error.
    EXPECT_EQ(popup->ApplyItemState(9, state(true, false, "")), E_INVALIDARG);

    const double width = popup->GetRect().width;
    EXPECT_EQ(popup->ApplyItemState(3, state(true, true, "A much longer label than before")), S_OK);
    EXPECT_EQ(RowTexts(*popup)[3], "A much longer label than before");
    EXPECT_GT(popup->GetRect().width, width) << "the menu widens on the same showing";
    // Look 7 is the "checkOn" entry of the skin's check list, the mark of a checked row without
    // the pointer on it.
    EXPECT_EQ(popup->GetCheckedItemControl(3)->GetCheckBox()->GetActiveLookIndex(), 7);
}

TEST_F(PopupMenuTest, KeyTextsComeFromTheOwnersBindingsAndSetOnesStay)
{
    const RCPtr<QL::LMenuDescriptor> menu = Sample();
    // The descriptor is changed through a reference before the showing, so the menu finds a key
    // text already there and must not replace it.
    QL::LMenuItemDescriptor& gamma = *menu->GetItem(3);
    gamma.mKeyText = W("F9");
    const RCPtr<QL::LPopupMenu> popup = Show(menu, 20, 30, {{"App|top", {{"LHK.1.NID_A", "Ctrl+A"}}}});
    ASSERT_TRUE(popup);
    const V keys = KeyTexts(*popup);
    // Each of the five rows has a key label, the separator included, which lets the indexes below
    // match the rows.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_FALSE(keys[0].empty()) << "bound locally on the owner";
    EXPECT_EQ(keys[1], "");
    EXPECT_EQ(keys[3], "F9");
    EXPECT_EQ(keys[4], "") << "no binding";
    // The key column widens the row: padding, label and key text.
    const int32_t advance = 6;
    // Padding is the same in both rows and cancels out. What remains is the key text plus "Alpha"
    // (5) less "Off" (3), at 6 pixels a character: a key text of six characters gives 6 * (6 + 5 -
    // 3) = 48.
    EXPECT_EQ(popup->MeasureMenuItemWidth(0) - popup->MeasureMenuItemWidth(4),
              advance * (static_cast<int32_t>(keys[0].size()) + 5 - 3));
}

} // namespace
} // namespace menu_controls_test
