#include <ql/StringTable.h>

#include "TextHelpers.h"

#include <gtest/gtest.h>

using QL::LStringTable;
using QL::StringMap;
using qltest::U8;
using qltest::W;

namespace {

StringMap MenuEntries()
{
    return StringMap{{W("MENU_LABEL.00"), W("File")},
                     {W("CONTEXT_MENU0.00.NID_MENU_FILE_ITEM_1"), W("Select Firmware File")},
                     {W("MENU_LABEL.01"), W("Help")},
                     {W("menu_lower"), W("lower")},
                     {W("LABEL"), W("Label")}};
}

TEST(StringTable, GetStringCopiesOutOnlyWhenPresent)
{
    const LStringTable table(MenuEntries());
    QL::WString text = W("untouched");
    EXPECT_FALSE(table.GetString(W("MISSING"), text));
    EXPECT_EQ(U8(text), "untouched");
    EXPECT_FALSE(table.HasString(W("label")));  // keys keep their case
    EXPECT_TRUE(table.GetString(W("LABEL"), text));
    EXPECT_EQ(U8(text), "Label");
}

TEST(StringTable, ConstructionCopiesTheEntries)
{
    StringMap entries = MenuEntries();
    const LStringTable table(entries);
    entries[W("LABEL")] = W("changed");
    QL::WString text;
    ASSERT_TRUE(table.GetString(W("LABEL"), text));
    EXPECT_EQ(U8(text), "Label");
}

TEST(StringTable, EntriesWithPrefixAreCaseSensitiveAndInKeyOrder)
{
    struct Case
    {
        const char* prefix;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"MENU_", {"MENU_LABEL.00", "MENU_LABEL.01"}},
        {"CONTEXT_MENU", {"CONTEXT_MENU0.00.NID_MENU_FILE_ITEM_1"}},
        {"menu_", {"menu_lower"}},
        {"MENU_LABEL.01", {"MENU_LABEL.01"}},
        {"MENU_LABEL.010", {}},
        {"", {"CONTEXT_MENU0.00.NID_MENU_FILE_ITEM_1", "LABEL", "MENU_LABEL.00", "MENU_LABEL.01", "menu_lower"}},
    };
    const LStringTable table(MenuEntries());
    for (const Case& c : cases) {
        std::vector<QL::StringPair> out{{W("stale"), W("stale")}};
        table.GetEntriesWithPrefix(W(c.prefix), out);
        std::vector<std::string> keys;
        for (const auto& [key, text] : out)
            keys.push_back(U8(key));
        EXPECT_EQ(keys, c.keys) << "prefix " << c.prefix;
    }
}

TEST(StringTable, SetStringAddsReplacesAndRefusesAnEmptyKey)
{
    LStringTable table;
    EXPECT_EQ(table.SetString(W("KEY"), W("one")), S_OK);
    EXPECT_EQ(table.SetString(W("KEY"), W("two")), S_FALSE);
    QL::WString text;
    ASSERT_TRUE(table.GetString(W("KEY"), text));
    EXPECT_EQ(U8(text), "two");
    EXPECT_EQ(table.SetString(W(""), W("x")), E_INVALIDARG);
    EXPECT_EQ(table.GetEntries().size(), 1u);
}

} // namespace
