#include <ql/StringArrayT.h>

#include <gtest/gtest.h>

namespace {

using QL::WString;

TEST(StringArray, FindWithAndWithoutCase)
{
    QL::WStringArray items;
    EXPECT_EQ(items.Find(WString(u"abc"), true), -1);
    items.AddItem(WString(u"abc"));
    items.AddItem(WString(u"Def"));
    EXPECT_EQ(items.Find(WString(u"ABC"), true), -1);
    EXPECT_EQ(items.Find(WString(u"ABC"), false), 0);
    EXPECT_EQ(items.Find(WString(u"def"), false), 1);
    EXPECT_EQ(items.Find(WString(u"Def"), true), 1);
    EXPECT_EQ(items.Find(WString(u"de"), false), -1);
}

TEST(StringArray, FindByPointerMatchesTheSharedCharacters)
{
    QL::WStringArray items;
    const WString a(u"same");
    items.AddItem(WString(u"same"));  // equal text, other characters
    items.AddItem(a);                 // shares a's buffer
    items.AddItem(a);
    EXPECT_EQ(items.FindByPointer(a.c_str()), 2);  // searched from the last
    const WString other(u"same");
    EXPECT_EQ(items.FindByPointer(other.c_str()), -1);
    EXPECT_EQ(items.FindByPointer(items.GetAt(0).c_str()), 0);
}

} // namespace
