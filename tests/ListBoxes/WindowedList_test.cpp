// A list box, a checked list box, a multi-column list box and a tree view in
// a real window on the X display (Xvfb in the test run), driven with xdotool
// through the window system, the operating-system window and the root
// window: a click selects a row and checks a box, a header click sorts the
// table and an expand box collapses a subtree on the screen. With
// QL_SCREENSHOT_DIR set the window is saved there as "lists.ppm".
#include "ControlHarness.h"
#include "RealWindow.h"
#include "TextHelpers.h"

#include <ql/CheckedListBox.h>
#include <ql/FrameworkApp.h>
#include <ql/ListBox.h>
#include <ql/MultiColumnListBox.h>
#include <ql/TreeView.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using QL::RCPtr;

// Alpha is 0xFF throughout, but a pixel read back from the screen has no alpha, so the tests
// compare against the low 24 bits. The row and box colours differ from one another, so a single
// pixel tells the state.
constexpr uint32_t kRowColor = 0xFFFFFFFF, kHotColor = 0xFFD8E8FF, kSelectedColor = 0xFF2050C0,
                   kBoxColor = 0xFFC0C0C0, kCheckedColor = 0xFF108020, kHeaderColor = 0xFF506070;

// Sized to hold the four controls with a 10-pixel margin: the tree, furthest right and lowest,
// ends at x = 260 + 150 = 410 and y = 120 + 120 = 240.
constexpr int kWidth = 420, kHeight = 250;

std::string Hex(uint32_t argb)
{
    // "0x", eight digits and the terminator take 11 bytes, so 16 is enough for any 32-bit value.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", argb);
    return text;
}

// The check box (or expand box) of a row.
const char* const kRowBox = "<SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"4\" "
                            "YPositionAbs=\"4\" XSizeToControl=\"Self\" XSizeAbs=\"12\" YSizeToControl=\"Self\" "
                            "YSizeAbs=\"12\"><Skin Name=\"boxes\" LookList=\"boxes\"/><CreateParamList>"
                            "<CreateParam ID=\"AUTO_VALUE_SET\">true</CreateParam></CreateParamList></SubControl>";

// A list `w` x `h` at (x, y) with 20-pixel rows of `itemClass` holding `rowChildren`.
std::string ListControl(const char* listClass, const std::string& name, int x, const char* itemClass,
                        const std::string& rowChildren, int y = 10, int w = 150, int h = 100)
{
    // The heights passed in fit the items SetUp adds, at 20 pixels a row: 100 for five list items,
    // 80 for four table rows, 120 for six tree nodes. So row n shows item n without scrolling
    // until a branch is collapsed, and the tests can work out click points from the row number.
    return std::string("<SubControl Class=\"") + listClass + "\" Name=\"" + name + "\" XPositionAbs=\"" +
           std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) +
           "\" XSizeToControl=\"Self\" XSizeAbs=\"" + std::to_string(w) + "\" YSizeToControl=\"Self\" YSizeAbs=\"" +
           std::to_string(h) + "\"><Skin Name=\"frame\" LookList=\"frame\"/>"
           "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList>"
           "<SubControl Class=\"" + itemClass + "\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\" "
           "YSizeToControl=\"Self\" YSizeAbs=\"20\"><Skin Name=\"rows\" LookList=\"rows\"/>" + rowChildren +
           "</SubControl></SubControl>\n";
}

// Solid looks; "text" looks draw their label 4 pixels in, vertically centred.
std::string Skin()
{
    // Three sections are built side by side, because one colour needs an entry in each of them;
    // they are joined into the document at the end.
    std::string colorizers, parts, looks;
    // Makes one flat colour usable under one name: the look names the part, the part names the
    // colorizer, and the 1x1 part is stretched over the control. `textColor` is the name of
    // another part made here, and an empty one gives a look without text properties.
    const auto solid = [&](const std::string& name, uint32_t argb, const std::string& textColor) {
        colorizers += "<Colorizer Name=\"" + name + "\" ColorType=\"SolidFill\" Color=\"" + Hex(argb) + "\"/>\n";
        parts += "<Part Name=\"" + name + "\" ColorizerName=\"" + name +
                 "\" Width=\"1\" Height=\"1\" ResizeType=\"Stretch\"/>\n";
        looks += "<Look Name=\"" + name + "\"><ClientPart Name=\"" + name +
                 "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/>";
        // The label starts 20 pixels in, which clears a row's check box: that begins at 4 and is
        // 12 wide, so it ends at 16.
        if (!textColor.empty())
            looks += "<TextProperties TextLeftRel=\"0\" TextLeftAbs=\"20\" TextRightRel=\"1\" TextRightAbs=\"-4\" "
                     "TextHAlign=\"0\" TextTopRel=\"0\" TextTopAbs=\"0\" TextBottomRel=\"1\" TextBottomAbs=\"0\" "
                     "TextVAlign=\"1\" TextForegroundPart=\"" + textColor + "\"/>";
        looks += "</Look>\n";
    };
    // "ink" and "paper" serve as text foregrounds for the looks below, so their names must match
    // the last argument of those calls.
    solid("ink", 0xFF000000, "");
    solid("paper", 0xFFFFFFFF, "");
    solid("window", 0xFF404850, "");
    solid("frame", 0xFF8090A0, "");
    solid("row", kRowColor, "ink");
    solid("hot", kHotColor, "ink");
    solid("selected", kSelectedColor, "paper");
    solid("box", kBoxColor, "");
    solid("checked", kCheckedColor, "");
    solid("header", kHeaderColor, "paper");
    // Rows: 0-6 plain or hot, 7-13 selected (13 also blank).
    std::string rows = "<LookList Name=\"rows\" NumLooks=\"14\">";
    std::string boxes = "<LookList Name=\"boxes\" NumLooks=\"14\">";
    // Both lists share one index scheme, in which 7 and above is the selected or checked half.
    // Index 4 gives a "hot" row and an unchecked box, index 9 a "selected" row and a checked box.
    // Hovering changes no colour in the upper half, nor on a box.
    for (int i = 0; i < 14; ++i) {
        const char* row = i >= 7 ? "selected" : (i == 1 || i == 2 || i == 4 || i == 5) ? "hot" : "row";
        rows += "<Look Name=\"" + std::string(row) + "\" Index=\"" + std::to_string(i) + "\"/>";
        boxes += "<Look Name=\"" + std::string(i >= 7 ? "checked" : "box") + "\" Index=\"" + std::to_string(i) + "\"/>";
    }
    const std::string lists = rows + "</LookList>\n" + boxes + "</LookList>\n" +
                              "<LookList Name=\"headers\" NumLooks=\"1\"><Look Name=\"header\" Index=\"0\"/></LookList>\n" +
                              "<LookList Name=\"window\" NumLooks=\"1\"><Look Name=\"window\" Index=\"0\"/></LookList>\n"
                              "<LookList Name=\"frame\" NumLooks=\"1\"><Look Name=\"frame\" Index=\"0\"/></LookList>\n";
    // A table of three 80-pixel columns under headers at (10, 120), and a tree at (260, 120).
    std::string table = "<SubControl Class=\"Framework.listbox2ColumnSortable\" Name=\"table\" XPositionAbs=\"10\" "
                        "YPositionAbs=\"120\" XSizeToControl=\"Self\" XSizeAbs=\"240\" YSizeToControl=\"Self\" "
                        "YSizeAbs=\"100\"><Skin Name=\"frame\" LookList=\"frame\"/>";
    for (int n = 1; n <= 3; ++n) {
        // Relative to the table, whose left edge is at 10, so the columns start at 10, 90 and 170
        // in the window.
        const int x = (n - 1) * 80;
        // The list starts at y = 20, just below its 19-pixel header. The names count from 1, while
        // GetColumn and GetHeader count from 0.
        table += ListControl("Framework.listboxNoScroll", "listboxNoScroll" + std::to_string(n), x,
                             "Framework.ListBoxItem", "", 20, 80, 80) +
                 "<SubControl Class=\"Framework.Button\" Name=\"buttonColumnHeader" + std::to_string(n) +
                 "\" XPositionAbs=\"" + std::to_string(x) + "\" YPositionAbs=\"0\" XSizeToControl=\"Self\" "
                 "XSizeAbs=\"79\" YSizeToControl=\"Self\" YSizeAbs=\"19\"><Skin Name=\"headers\" LookList=\"headers\"/></SubControl>";
    }
    table += "</SubControl>\n";
    std::string controls = "<SubControl Class=\"Test.Probe\" Name=\"main\"><Skin Name=\"window\" LookList=\"window\"/>\n" +
                           ListControl("Framework.ListBox", "list", 10, "Framework.ListBoxItem", "") +
                           ListControl("Framework.CheckedListBox", "checked", 180, "Framework.CheckedListBoxItem", kRowBox) +
                           table +
                           ListControl("Framework.TreeView", "tree", 260, "Framework.TreeViewItem", kRowBox, 120, 150, 120) +
                           "</SubControl>";
    // Every section refers by name to entries of the sections before it, from the colorizers down
    // to the skin's controls.
    return qlharness::SkinDocument("<Colorizers>\n" + colorizers + "</Colorizers>\n<Parts>\n" + parts + "</Parts>\n<Looks>\n" +
                                   looks + "</Looks>\n<LookLists>\n" + lists +
                                   "</LookLists>\n<Skins><Skin Name=\"Main\" FontName=\"DejaVu Sans\" FontSize=\"9\">\n" +
                                   controls + "\n</Skin></Skins>");
}

// Builds a fresh window with the four filled controls for each test. The tests send real pointer
// input with xdotool, then pump the window until the control's state or a pixel shows the result,
// since neither changes at the moment the command returns.
class WindowedListTest : public ::testing::Test
{
protected:
    // A skip or a failed ASSERT here ends the set-up early and keeps the test body from running,
    // but TearDown still runs and must cope with members that are null.
    void SetUp() override
    {
        if (const std::string why = qlharness::RealWindow::Unusable(); !why.empty())
            GTEST_SKIP() << why;
        // The control classes are registered before the skin that names them is loaded and its
        // controls are created.
        qlharness::RegisterFrameworkControls(*app.Factory());
        ASSERT_EQ(qlharness::LoadFixture(app, Skin()), S_OK) << qltest::U8(app.Factory()->GetParseErrorText());
        // A place of its own on the display, away from the other window tests.
        real = std::make_unique<qlharness::RealWindow>(app, "lists", 640, 520, kWidth, kHeight);
        ASSERT_TRUE(real->Error().empty()) << real->Error();
        root = app.Factory()->CreateControlByName(QL::WString(u"main"), real->Root());
        ASSERT_TRUE(root);
        real->Root()->SetRootControl(root);
        qlharness::PlaceWithRules(*root, 0, 0, kWidth, kHeight);
        // A child of another class comes out of the cast as null, so the asserts that follow catch
        // a wrong class as well as a missing control.
        list = RCPtr<QL::LListBox>(dynamic_cast<QL::LListBox*>(root->FindChild(QL::WString(u"list")).Get()));
        checked = RCPtr<QL::LCheckedListBox>(dynamic_cast<QL::LCheckedListBox*>(root->FindChild(QL::WString(u"checked")).Get()));
        ASSERT_TRUE(list && checked);
        table = RCPtr<QL::LMultiColumnListBox>(
            dynamic_cast<QL::LMultiColumnListBox*>(root->FindChild(QL::WString(u"table")).Get()));
        tree = RCPtr<QL::LTreeView>(dynamic_cast<QL::LTreeView*>(root->FindChild(QL::WString(u"tree")).Get()));
        ASSERT_TRUE(table && tree);
        const char16_t* const headers[] = {u"Name", u"Size", u"Kind"};
        const char16_t* const cells[][3] = {{u"cherry", u"30 g", u"stone"}, {u"apple", u"120 g", u"pome"},
                                            {u"Banana", u"70 g", u"berry"}, {u"date", u"5 g", u"stone"}};
        // Filled column by column, with `row[c]` appended to column c, so the same index in all
        // three columns belongs to one record.
        for (uint32_t c = 0; c < 3; ++c) {
            table->GetHeader(c)->SetText(QL::WString(headers[c]));
            for (const auto& row : cells)
                table->GetColumn(c)->InsertItem(table->GetColumn(c)->GetItemCount(),
                                                QL::LListBox::CreateTextData(QL::WString(row[c])));
        }
        // Listed parents first, with the parent given by index and -1 for the top level:
        // "Firmware" holds "Mixer", which holds both decks, and "Options" holds "MIDI". In this
        // order each item already stands at the end of its parent's branch, so setting the parent
        // does not move it and the indices stay valid.
        const std::pair<const char16_t*, int32_t> nodes[] = {{u"Firmware", -1}, {u"Mixer", 0},   {u"Deck A", 1},
                                                             {u"Deck B", 1},    {u"Options", -1}, {u"MIDI", 4}};
        for (const auto& [text, parent] : nodes) {
            // Read before the insertion, when the count is the index the new item will get.
            const uint32_t at = tree->GetItemCount();
            tree->InsertItem(at, QL::LListBox::CreateTextData(QL::WString(text)));
            tree->SetItemParent(at, parent);
        }
        // Giving a parent its first child can select that parent, and the test expects to start
        // without a selected node.
        tree->ClearSelection();
        for (const char16_t* text : {u"Select Firmware File", u"Update", u"Options", u"About", u"Exit"}) {
            list->InsertItem(list->GetItemCount(), QL::LListBox::CreateTextData(QL::WString(text)));
            checked->InsertItem(checked->GetItemCount(), QL::LListBox::CreateTextData(QL::WString(text)));
        }
        checked->SetItemChecked(0, true);
        ASSERT_TRUE(real->TakeFocus()) << "the window never got the focus";
    }

    // The references to the controls go first, then the control tree is detached, and the window
    // goes last. `root` is null if SetUp stopped early.
    void TearDown() override
    {
        list = nullptr;
        checked = nullptr;
        table = nullptr;
        tree = nullptr;
        if (root)
            root->Detach();
        root = nullptr;
        real.reset();
    }

    bool PumpUntil(const std::function<bool()>& done) { return real->PumpUntil(done); }
    uint32_t Shown(int x, int y) { return real->Shown(x, y); }
    // Reads the pixel again on every try, because painting follows the input with a delay. The
    // mask drops the alpha: 0xFF108020 is compared as 0x108020.
    bool ShowsSoon(int x, int y, uint32_t argb)
    {
        return PumpUntil([&] { return Shown(x, y) == (argb & 0xFFFFFF); });
    }
    // Gives the point in the form xdotool's mousemove takes, translated from window to screen
    // coordinates.
    std::string ScreenPoint(int x, int y) { return real->ScreenPoint(x, y); }
    int Shell(const std::string& command) { return qlharness::RealWindow::Shell(command); }

    // Declared first so that it is destroyed last, after the window and the controls that were
    // made through it.
    qlharness::TestApplication app;
    std::unique_ptr<qlharness::RealWindow> real;
    RCPtr<QL::LControl> root;
    RCPtr<QL::LListBox> list;
    RCPtr<QL::LCheckedListBox> checked;
    RCPtr<QL::LMultiColumnListBox> table;
    RCPtr<QL::LTreeView> tree;
};

TEST_F(WindowedListTest, AClickSelectsARowAndChecksABoxOnTheScreen)
{
    // Rows 20 pixels high from the lists' tops at y = 10.
    ASSERT_TRUE(ShowsSoon(120, 45, kRowColor)) << std::hex << Shown(120, 45);
    // The centre of the first box: 180 + 4 + 6 = 190 across and 10 + 4 + 6 = 20 down. The next
    // row's box is 20 lower.
    EXPECT_EQ(Shown(190, 20), kCheckedColor & 0xFFFFFF) << "item 0 starts checked";
    EXPECT_EQ(Shown(190, 40), kBoxColor & 0xFFFFFF);

    // A click on the list's second row selects it.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(120, 40) + " click 1"), 0);
    // The pointer still rests on the row, which does not matter here: a selected row has the same
    // colour with or without hovering.
    EXPECT_TRUE(ShowsSoon(120, 45, kSelectedColor)) << std::hex << Shown(120, 45);
    EXPECT_TRUE(PumpUntil([&] { return list->IsItemSelected(1); }));

    // A click on the checked list's third box checks its item and selects it.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(190, 60) + " click 1"), 0);
    EXPECT_TRUE(ShowsSoon(190, 60, kCheckedColor)) << std::hex << Shown(190, 60);
    EXPECT_TRUE(checked->IsItemChecked(2));
    // y = 65 lies in the third row, which covers 50 to 70, and x = 300 is far to the right of the
    // box, so this reads the row itself.
    EXPECT_TRUE(ShowsSoon(300, 65, kSelectedColor)) << std::hex << Shown(300, 65);

    // Parks the pointer in the gap between the upper controls, which end at y = 110, and the lower
    // ones, which start at 120.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(330, 115)), 0);
    PumpUntil([] { return false; });
}

TEST_F(WindowedListTest, AHeaderClickSortsTheTableAndAnExpandBoxCollapsesABranchOnTheScreen)
{
    // Table rows 20 pixels high from y = 140, under the headers; tree rows from y = 120.
    ASSERT_TRUE(ShowsSoon(60, 145, kRowColor)) << std::hex << Shown(60, 145);
    // "Mixer" is row 1 at depth 1, so its box is shifted by 12: 260 + 12 + 4 + 6 = 282 across, 120
    // + 20 + 4 + 6 = 150 down. A checked box means expanded.
    EXPECT_EQ(Shown(282, 150), kCheckedColor & 0xFFFFFF) << "\"Mixer\" starts expanded";

    // A click on the "Name" header sorts the rows; the selected row goes with them.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(120, 145) + " click 1"), 0);
    // The click landed in the second column, which covers x = 90 to 170; the first column is
    // asked, to see that the whole row was selected.
    EXPECT_TRUE(PumpUntil([&] { return table->GetColumn(0)->IsItemSelected(0); }));
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(50, 130) + " click 1"), 0);
    // Ascending without regard to case, the names become apple, Banana, cherry, date, so "cherry"
    // moves from row 0 to row 2.
    EXPECT_TRUE(PumpUntil([&] { return table->GetCellText(0, 0) == QL::WString(u"apple"); }));
    EXPECT_TRUE(table->GetColumn(2)->IsItemSelected(2)) << "\"cherry\" is now the third row";
    // The third column starts at x = 170 and the third row covers y = 180 to 200.
    EXPECT_TRUE(ShowsSoon(200, 185, kSelectedColor)) << std::hex << Shown(200, 185);

    // "Mixer"'s expand box (indented one level) collapses its decks.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(282, 150) + " click 1"), 0);
    EXPECT_TRUE(PumpUntil([&] { return !tree->IsItemChecked(1); }));
    EXPECT_TRUE(tree->IsItemHidden(2) && tree->IsItemHidden(3));
    EXPECT_TRUE(ShowsSoon(282, 150, kBoxColor)) << std::hex << Shown(282, 150);
    // Item controls are counted by visible row, not by item: with items 2 and 3 hidden, row 2
    // shows item 4.
    EXPECT_EQ(qltest::U8(tree->GetItemControl(2)->GetText()), "Options");

    // Right of and below the tree, on the bare window, so that no row or box is drawn as hovered
    // in the screenshot.
    ASSERT_EQ(Shell("xdotool mousemove --sync " + ScreenPoint(kWidth - 5, kHeight - 5)), 0);
    // The condition never holds, so this pumps until it gives up, which leaves time for the last
    // repaint.
    PumpUntil([] { return false; });
    real->SaveScreenshot("lists");
}

} // namespace
