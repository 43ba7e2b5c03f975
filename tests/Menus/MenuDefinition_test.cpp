// Menus built from string-table menu definitions.
#include "MenuTestSupport.h"

#include <ql/MenuDescriptor.h>
#include <ql/StringTable.h>

#include <platform/debug/sim/CaptureSink.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using menu_test::Dump;
using qltest::W;
using Table = std::map<std::string, std::string>;

// Keys and texts are widened with W because the string map holds wide strings. Table is a
// std::map, so a case that lists the same key twice is built with just one of the two texts.
QL::LStringTable MakeTable(const Table& entries)
{
    QL::StringMap map;
    for (const auto& [key, text] : entries)
        map[W(key)] = W(text);
    return QL::LStringTable(map);
}

// The table's entries in its own (UTF-16) order, without a prefix.
std::string Build(const Table& entries)
{
    QL::LMenuDescriptor::Entries all;
    // An empty prefix selects the whole table and leaves the keys uncut. The builder therefore
    // sees the entries in table order, not in the order a case lists them: "10.K" comes before
    // "2.C".
    MakeTable(entries).GetEntriesWithPrefix(QL::WString(), all);
    const QL::RCPtr<QL::LMenuDescriptor> menu = QL::LMenuDescriptor::BuildFromEntries(all);
    // The ASSERT_ macros need a function that returns void, so a null menu is recorded as a
    // failure here and "<null>" is returned, which also fails the caller's comparison without
    // dereferencing null.
    EXPECT_TRUE(menu);
    return menu ? Dump(*menu) : "<null>";
}

// `menu` is the expected tree in Dump's notation; an empty string means a menu without items.
struct BuildCase {
    const char* what;
    Table entries;
    std::string menu;
};

void ExpectBuilds(const std::vector<BuildCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(Build(c.entries), c.menu) << c.what;
}

TEST(MenuDefinition, BuildsItemTreesFromEntries)
{
    // A position is accepted only when it equals the next one expected. In the one-digit case the
    // order is 0, 1, 10, 2: 10 arrives while 2 is expected and is dropped, then 2 fits. After a
    // gap the expected number stays put, so 02 and 03 both fail against 1. In the _wtoi case the
    // keys sort as " 0", "+2", "-1", "1st": 0 fits, 2 and -1 do not match 1, and "1st" reads as 1.
    // An opener that adds nothing still uses up its position, so "01.A" after "00.NONE." is kept.
    ExpectBuilds({
        {"the updater's File menu", {{"00.NID_MENU_FILE_ITEM_1", "Select Firmware File"}},
         "Select Firmware File=NID_MENU_FILE_ITEM_1"},
        {"items, separator, submenu and status text",
         {{"00.NID_A", "Open|Opens a file"}, {"01.-", "x"}, {"02.RECENT.", "Recent"}, {"RECENT.00.NID_B", "First"}},
         "Open=NID_A|Opens a file, -, Recent(First=NID_B)"},
        {"no usable entry gives an empty menu", {{"X", "one part"}, {".00.A", "empty group"}, {"", "empty"}}, ""},
        {"a gap drops every later position", {{"00.A", "a"}, {"02.C", "c"}, {"03.D", "d"}}, "a=A"},
        {"one-digit positions: 10 sorts before 2 and is dropped",
         {{"0.A", "a"}, {"1.B", "b"}, {"2.C", "c"}, {"10.K", "k"}}, "a=A, b=B, c=C"},
        {"leading zeros count as the number", {{"00.A", "a"}, {"001.B", "b"}}, "a=A, b=B"},
        {"a dash is a separator whatever its text", {{"00.-", "Label|status"}, {"01.-", ""}}, "-, -"},
        {"the text is cut at its first bar", {{"00.A", "a|b|c"}, {"01.B", "|only status"}, {"02.C", "plain"}},
         "a=A|b|c, =B|only status, plain=C"},
        {"an opener of a group no key names adds nothing", {{"00.NONE.", "None"}, {"01.A", "a"}}, "a=A"},
        {"an opener of a group that accepted nothing is an empty item",
         {{"00.G.", "Group|help"}, {"G.05.X", "late"}}, "Group|help"},
        {"several openers of one group each get the items",
         {{"00.G.", "g1"}, {"01.G.", "g2"}, {"G.00.X", "x"}}, "g1(x=X), g2(x=X)"},
        {"group positions are read as _wtoi reads them",
         {{"00.G.", "g"}, {"G. 0.X", "x"}, {"G.-1.W", "w"}, {"G.1st.Y", "y"}, {"G.+2.Z", "z"}},
         "g(x=X, y=Y)"},
        {"a group entry without a name is an item without a command", {{"00.G.", "g"}, {"G.00", "bare"}},
         "g(bare)"},
        {"more parts than needed are ignored", {{"00.A.extra", "a"}}, "a=A"},
        {"nested groups", {{"00.A.", "a"}, {"A.00.B.", "b"}, {"B.00.NID_C", "c"}, {"B.01.-", ""}},
         "a(b(c=NID_C, -))"},
        {"trailing dots all go before the group is looked up", {{"00.G..", "g"}, {"G.00.X", "x"}}, "g(x=X)"},
        {"a huge position is dropped", {{"99999999999999999999.A", "a"}, {"G.99999999999.B", "b"}}, ""},
    });
}

// A group is refused only while it is already open further up the same branch. The refused opener
// adds no item but uses up its position, so "A.01.X" is still accepted after "A.00.A.". With two
// openers, A opens B and B's way back to A is refused, giving a(ab); starting from B gives b(ba)
// in the same way.
TEST(MenuDefinition, CyclicGroupsAreRefusedInsteadOfRecursing)
{
    ExpectBuilds({
        {"a group opening itself", {{"00.A.", "a"}, {"A.00.A.", "again"}, {"A.01.X", "x"}}, "a(x=X)"},
        {"two groups opening each other",
         {{"00.A.", "a"}, {"A.00.B.", "b"}, {"B.00.A.", "back to a"}, {"B.01.Y", "y"}}, "a(b(y=Y))"},
        {"a cycle reached from two openers", {{"00.A.", "a"}, {"01.B.", "b"}, {"A.00.B.", "ab"}, {"B.00.A.", "ba"}},
         "a(ab), b(ba)"},
        // A group open beside (not above) another may be opened again.
        {"siblings may share a group", {{"00.A.", "a"}, {"A.00.C.", "c1"}, {"A.01.C.", "c2"}, {"C.00.X", "x"}},
         "a(c1(x=X), c2(x=X))"},
    });
}

// Items in the whole tree.
uint32_t CountItems(const QL::LMenuDescriptor& menu)
{
    // An item is itself a menu, so the same function counts its submenu. The menu passed in is not
    // counted: "a(b, c)" gives 1 + 2 = 3.
    uint32_t count = menu.GetItemCount();
    for (uint32_t i = 0; i < menu.GetItemCount(); ++i)
        count += CountItems(*menu.GetItem(i));
    return count;
}

// What the debug log said, in one text.
std::string Logged(platform::debug::CaptureSink& capture)
{
    // The pieces are joined so that a search does not depend on where the log output was split.
    std::string text;
    for (const auto& piece : capture.Take())
        text += piece.text;
    return text;
}

TEST(MenuDefinition, OneDefinitionBuildsAtMostItsLimitOfItems)
{
    constexpr uint32_t kLimit = QL::LMenuDescriptor::kMaxDefinitionItems;
    // Openers count as items too: 99 + 99 * 100 = 9,999. One plain item then lands exactly on the
    // limit and a second one exceeds it. With another limit these numbers no longer fit, so the
    // build stops here.
    static_assert(kLimit == 10000, "the fanned menu below is sized for this limit");
    // 99 openers of a group of 100 items (9,999 items), then `plain` items.
    const auto fanned = [](uint32_t plain) {
        QL::LMenuDescriptor::Entries entries;
        char key[32];
        // `i` runs on from the openers (000 to 098) into the plain items (099 and up), because a
        // gap in the positions would drop everything after it.
        for (uint32_t i = 0; i < 99 + plain; ++i) {
            // The opener format uses only the first of the two arguments; snprintf ignores the
            // surplus one.
            std::snprintf(key, sizeof key, i < 99 ? "%03u.G." : "%03u.NID_%u", i, i);
            entries.emplace_back(W(key), W("item"));
        }
        for (uint32_t i = 0; i < 100; ++i) {
            std::snprintf(key, sizeof key, "G.%03u.NID_G%u", i, i);
            entries.emplace_back(W(key), W("item"));
        }
        return entries;
    };
    // Each group opens the next one twice: 1 + 2 + 4 + ... items, doubling
    // with every group (98,303 here without a limit, twice as many with
    // each further group).
    QL::LMenuDescriptor::Entries doubling = {{W("00.G00."), W("g")}};
    char key[32];
    // Both openers of a group name the same next group, at positions 00 and 01. G00 to G14 alone
    // would give 2 + 4 + ... + 32,768 = 65,534 items, from a list of only 32 entries.
    for (int group = 0; group < 15; ++group) {
        for (int opener = 0; opener < 2; ++opener) {
            std::snprintf(key, sizeof key, "G%02d.%02d.G%02d.", group, opener, group + 1);
            doubling.emplace_back(W(key), W("more"));
        }
    }
    // This entry makes G15 exist; without it the openers of G15 would name an unknown group and
    // add nothing. It would appear once under each of the 32,768 openers, which with the first "g"
    // makes up the 98,303.
    doubling.emplace_back(W("G15.00.NID_LAST"), W("last"));

    // Passing the limit still yields a menu, cut to kLimit items, and the log names the place of
    // the cut: the top level when a plain item is one too many, a group when the doubling runs out
    // inside one.
    const struct
    {
        const char* what;
        QL::LMenuDescriptor::Entries entries;
        uint32_t items;
        std::string logged;  // a part of the log line; empty: nothing logged
    } cases[] = {
        {"a menu of exactly the limit", fanned(1), kLimit, ""},
        {"one item more", fanned(2), kLimit, "the top-level menu"},
        {"groups opening the next group twice", doubling, kLimit, "group \"G"},
    };
    for (const auto& c : cases) {
        // Each case gets its own sink, created before the build whose log lines it has to catch.
        platform::debug::CaptureSink capture;
        const QL::RCPtr<QL::LMenuDescriptor> menu = QL::LMenuDescriptor::BuildFromEntries(c.entries);
        ASSERT_TRUE(menu);
        EXPECT_EQ(CountItems(*menu), c.items) << c.what;
        const std::string logged = Logged(capture);
        // Searching for an empty string succeeds in any text, so a case that expects silence needs
        // the comparison for equality.
        if (c.logged.empty())
            EXPECT_EQ(logged, "") << c.what;
        else
            EXPECT_NE(logged.find(c.logged), std::string::npos) << c.what << ": " << logged;
    }
}

// Submenus nested deeper than their own limit (far below the item limit):
// a chain of groups each opening the next one is cut where it gets too deep,
// instead of building, walking and freeing a tree thousands of levels deep
// on the stack.
TEST(MenuDefinition, AChainOfGroupsStopsAtTheDepthLimit)
{
    constexpr uint32_t kDepth = QL::LMenuDescriptor::kMaxDefinitionDepth;
    // Each group holds a single opener, so the whole chain stays below the 10,000 items of the
    // other limit and only the depth can cut it.
    constexpr int kGroups = 9000;
    QL::LMenuDescriptor::Entries chain = {{W("0.G00000."), W("g")}};
    char key[32];
    for (int group = 0; group < kGroups; ++group) {
        std::snprintf(key, sizeof key, "G%05d.0.G%05d.", group, group + 1);
        chain.emplace_back(W(key), W("deeper"));
    }
    platform::debug::CaptureSink capture;
    QL::RCPtr<QL::LMenuDescriptor> menu = QL::LMenuDescriptor::BuildFromEntries(chain);
    ASSERT_TRUE(menu);
    uint32_t depth = 0;
    // The walk is a loop, so it needs no stack per level. It counts the menus that have items, the
    // top one included, and `menu` keeps the tree alive while raw pointers go down it.
    for (const QL::LMenuDescriptor* level = menu.Get(); level->GetItemCount() > 0; level = level->GetItem(0).Get())
        ++depth;
    EXPECT_EQ(depth, kDepth);
    const std::string logged = Logged(capture);
    EXPECT_NE(logged.find("deep"), std::string::npos) << logged;
}

TEST(MenuDefinition, ContextMenusComeFromTheControlsStringTable)
{
    const struct {
        const char* what;
        Table entries;
        // An empty list means that no menu was found, which differs from a list holding one empty
        // menu.
        std::vector<std::string> menus;
    } cases[] = {
        {"one menu under CONTEXT_MENU.",
         {{"CONTEXT_MENU.00.NID_A", "Open"},
          {"CONTEXT_MENU.01.RECENT.", "Recent"},
          {"CONTEXT_MENU.RECENT.00.NID_B", "First"},
          {"CONTEXT_MENU0.00.NID_X", "ignored while a single menu exists"},
          {"LABEL", "not a menu"}},
         {"Open=NID_A, Recent(First=NID_B)"}},
        {"numbered menus in ascending order of their names",
         {{"CONTEXT_MENU1.00.NID_B", "b"},
          {"CONTEXT_MENU0.00.NID_A", "a"},
          {"CONTEXT_MENU0.01.NID_A2", "a2"},
          {"CONTEXT_MENU10.00.NID_C", "c"}},
         {"a=NID_A, a2=NID_A2", "b=NID_B", "c=NID_C"}},
        {"the main menu's definition",
         {{"MENU_LABEL.00", "File"}, {"CONTEXT_MENU0.00.NID_MENU_FILE_ITEM_1", "Select Firmware File"}},
         {"Select Firmware File=NID_MENU_FILE_ITEM_1"}},
        {"no definition", {{"LABEL", "x"}, {"CONTEXT_MENU", "no dot"}}, {}},
    };
    for (const auto& c : cases) {
        // The entries come back without their CONTEXT_MENU prefix: "CONTEXT_MENU.RECENT.00.NID_B"
        // arrives as "RECENT.00.NID_B", so the opener "01.RECENT." finds its group as in a plain
        // definition.
        std::vector<std::string> menus;
        for (const auto& entries : QL::LMenuDescriptor::GetContextMenuEntries(MakeTable(c.entries)))
            menus.push_back(Dump(*QL::LMenuDescriptor::BuildFromEntries(entries)));
        EXPECT_EQ(menus, c.menus) << c.what;
    }
}

} // namespace
