// Value pairs in value arrays: the name-value lists of string tables.
#include <ql/Array.h>
#include <ql/Pair.h>
#include <ql/StringT.h>

#include <gtest/gtest.h>

namespace {

using TextPair = QL::Pair<QL::WString, QL::WString>;

TEST(Pair, ArraysOfTextPairsKeepCopyFindAndZeroTheirEntries)
{
    QL::Array<TextPair> entries;
    EXPECT_EQ(0, entries.AddItem(TextPair(u"LABEL", u"EXIT")));
    EXPECT_EQ(1, entries.AddItem(TextPair(u"TITLE", u"Updater")));
    ASSERT_EQ(2u, entries.GetCount());
    EXPECT_EQ(QL::WString(u"TITLE"), entries.GetAt(1).GetKey());
    EXPECT_EQ(QL::WString(u"Updater"), entries.GetAt(1).second);

    // Found by both members; a pair differing in either is another pair.
    EXPECT_EQ(1, entries.IndexOf(TextPair(u"TITLE", u"Updater")));
    EXPECT_EQ(-1, entries.IndexOf(TextPair(u"TITLE", u"updater")));
    EXPECT_EQ(-1, entries.IndexOf(TextPair(u"LABEL", u"Updater")));

    // A copy of the array holds its own pairs sharing the texts.
    QL::Array<TextPair> copy(entries);
    copy.GetAt(0).second = u"QUIT";
    EXPECT_EQ(QL::WString(u"EXIT"), entries.GetAt(0).GetValue());
    EXPECT_EQ(entries.GetAt(1).first.GetCharacterBuffer().Get(), copy.GetAt(1).first.GetCharacterBuffer().Get());

    // New entries are empty texts.
    ASSERT_EQ(4, entries.SetCount(4));
    EXPECT_TRUE(entries.GetAt(3).first.IsEmpty());
    EXPECT_TRUE(entries.GetAt(3).second.IsEmpty());
    EXPECT_EQ(TextPair(), entries.GetAt(2));
}

} // namespace
