// Substrings, search, editing, trimming, splitting and numbers.
#include <ql/StringT.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QL::NString;
using QL::WString;

std::u16string Text(const WString& s)
{
    return std::u16string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

TEST(StringMid, WindowsOfAbcd)
{
    struct Case
    {
        int32_t start;
        int32_t count;
        const char16_t* result;
    } cases[] = {
        {0, 4, u"abcd"}, {1, 2, u"bc"},   {1, -1, u"bcd"}, {-2, 2, u"cd"},  {-6, 3, u"a"},
        {-6, 2, u""},    {-6, 1, u""},    {-6, -1, u"abcd"}, {4, 1, u""},   {9, 2, u""},
        {2, 100, u"cd"}, {0, 0, u""},     {3, 2147483647, u"d"}, {-2147483647 - 1, 5, u""},
        {-2147483647 - 1, -1, u"abcd"},
    };
    const WString abcd(u"abcd");
    for (const Case& c : cases)
        EXPECT_EQ(Text(abcd.Mid(c.start, c.count)), c.result) << c.start << ", " << c.count;
    EXPECT_EQ(Text(abcd.Mid(1)), u"bcd");
    EXPECT_EQ(Text(abcd.Mid(-1)), u"d");
    EXPECT_EQ(Text(abcd.Mid(4)), u"");
    EXPECT_EQ(Text(WString(u"abc").Left(10)), u"abc");
    EXPECT_EQ(Text(WString(u"abc").Left(2)), u"ab");
    EXPECT_EQ(Text(WString(u"abc").Right(2)), u"bc");
    EXPECT_EQ(Text(WString(u"abc").Right(10)), u"abc");
    EXPECT_EQ(NString("abcdef").Right(2), "ef");
    EXPECT_EQ(NString("abcdef").Left(2), "ab");
}

TEST(StringFind, SubstringsAndCharacters)
{
    const WString text(u"-A=1=2");
    EXPECT_EQ(text.Find('=', 3), 4);
    EXPECT_EQ(text.Find('='), 2);
    EXPECT_EQ(text.Find(u'='), 2);
    EXPECT_EQ(text.Find('x'), -1);
    EXPECT_EQ(text.Find('=', 5), -1);
    EXPECT_EQ(text.Find('=', 99), -1);
    EXPECT_EQ(text.Find(WString(u"1=")), 3);
    EXPECT_EQ(text.Find(WString(u"=2"), 5), -1);
    EXPECT_EQ(text.Find(WString()), 0);
    EXPECT_EQ(WString().Find(WString(u"a")), -1);
    // A byte of a multi-byte UTF-8 character is no character at all.
    EXPECT_EQ(WString(u"\u00E9").Find('\xC3'), -1);
    EXPECT_EQ(WString(u"\u00C3").Find('\xC3'), -1);
    EXPECT_EQ(WString(u"a\\b\\c").ReverseFind('\\'), 3);
    EXPECT_EQ(WString(u"a\\b\\c").ReverseFind(u'a'), 0);
    EXPECT_EQ(WString(u"abc").ReverseFind('x'), -1);
    EXPECT_EQ(NString("a.b.c").Find(NString("."), 2), 3);
    EXPECT_EQ(NString("a.b.c").Find(NString("."), 4), -1);
}

TEST(StringInsert, PositionsAndErrors)
{
    struct Case
    {
        int32_t position;
        QLRESULT result;
        const char16_t* text;
    } cases[] = {
        {3, S_OK, u"abcX"}, {4, E_INVALIDARG, u"abc"}, {0, S_OK, u"Xabc"},
        {1, S_OK, u"aXbc"}, {-1, E_INVALIDARG, u"abc"},
    };
    for (const Case& c : cases) {
        WString s(u"abc");
        const WString other(s);
        EXPECT_EQ(s.Insert(c.position, WString(u"X")), c.result) << c.position;
        EXPECT_EQ(Text(s), c.text) << c.position;
        EXPECT_EQ(Text(other), u"abc");
    }
    WString s(u"ad");
    EXPECT_EQ(s.Insert(1, u"bcxx", 2), S_OK);
    EXPECT_EQ(Text(s), u"abcd");
    EXPECT_EQ(s.Insert(4, u"ef", 10), S_OK);
    EXPECT_EQ(Text(s), u"abcdef");
    EXPECT_EQ(s.Insert(0, "\xC3\xA9"), S_OK);
    EXPECT_EQ(Text(s), u"\u00E9abcdef");
}

TEST(StringRemove, Ranges)
{
    struct Case
    {
        int32_t start;
        int32_t count;
        QLRESULT result;
        const char16_t* text;
    } cases[] = {
        {1, 2, S_OK, u"ade"}, {0, 5, S_OK, u""},   {3, -1, S_OK, u"abc"}, {3, 99, S_OK, u"abc"},
        {5, 1, S_OK, u"abcde"}, {6, 1, E_INVALIDARG, u"abcde"}, {-1, 1, E_INVALIDARG, u"abcde"},
        {2, 0, S_OK, u"abcde"},
    };
    for (const Case& c : cases) {
        WString s(u"abcde");
        EXPECT_EQ(s.Remove(c.start, c.count), c.result) << c.start << ", " << c.count;
        EXPECT_EQ(Text(s), c.text) << c.start << ", " << c.count;
    }
}

TEST(StringAppend, CharactersAndStrings)
{
    WString s;
    s.Append(u'a').Append('b').Append(WString(u"cd"));
    s += u'e';
    s += WString();
    EXPECT_EQ(Text(s), u"abcde");
    s.Append('\xC3');  // a lone lead byte converts to nothing
    EXPECT_EQ(Text(s), u"abcde");
    EXPECT_EQ(Text(WString(u"x") + u"y" + WString(u"z")), u"xyz");
    EXPECT_EQ(Text(u"pre" + WString(u"fix")), u"prefix");
}

TEST(StringEdit, ReplaceCharactersAndCase)
{
    WString path(u"a/b\\c:d");
    path.ReplaceCharacters(u"/\\:", u'_');
    EXPECT_EQ(Text(path), u"a_b_c_d");
    WString unchanged(u"a/b");
    unchanged.ReplaceCharacters(u"/", 0);
    EXPECT_EQ(Text(unchanged), u"a/b");
    WString ends(u"//x//");
    ends.ReplaceCharacters(u"/", u'-');
    EXPECT_EQ(Text(ends), u"--x--");

    EXPECT_EQ(Text(WString(u"Mixed \u00E9 Case").ToUpper()), u"MIXED \u00E9 CASE");
    EXPECT_EQ(Text(WString(u"Mixed \u00C9 Case").ToLower()), u"mixed \u00C9 case");
    EXPECT_EQ(NString("abc").ToUpper(), "ABC");
}

TEST(StringTrim, SetsAndOnlyBlankTexts)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* left;
        const char16_t* right;
        const char16_t* both;
    } cases[] = {
        {u" \t x", u"x", u" \t x", u"x"},
        {u" \r\n", u" \r\n", u"", u""},  // TrimLeft keeps a text of blanks whole
        {u"x \n", u"x \n", u"x", u"x"},
        {u"\n\n", u"\n\n", u"", u""},
        {u"   ", u"   ", u"", u""},
        {u" a b ", u"a b ", u" a b", u"a b"},
        {u"", u"", u"", u""},
        {u"abc", u"abc", u"abc", u"abc"},
    };
    for (const Case& c : cases) {
        const WString s(c.text);
        EXPECT_EQ(Text(s.TrimLeft()), c.left);
        EXPECT_EQ(Text(s.TrimRight()), c.right);
        EXPECT_EQ(Text(s.Trim()), c.both);
    }
    EXPECT_EQ(Text(WString(u"1.500").TrimRight(u"0")), u"1.5");
    EXPECT_EQ(Text(WString(u"xxyx").TrimLeft(u"x")), u"yx");
}

TEST(StringSplit, SeparatorSets)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* separators;
        std::vector<std::u16string> parts;
    } cases[] = {
        {u"a,b", u",", {u"a", u"b"}},
        {u"a,,b", u",", {u"a", u"", u"b"}},
        {u",a", u",", {u"", u"a"}},
        {u"a,", u",", {u"a"}},
        {u"a,b,", u",", {u"a", u"b"}},
        {u"", u",", {u""}},
        {u"abc", u",", {u"abc"}},
        {u",", u",", {u""}},
        {u"a;b,c", u",;", {u"a", u"b", u"c"}},
    };
    for (const Case& c : cases) {
        const QL::WStringArray parts = WString(c.text).Split(c.separators);
        std::vector<std::u16string> got;
        for (uint32_t i = 0; i < parts.GetCount(); ++i)
            got.push_back(Text(parts.GetAt(i)));
        EXPECT_EQ(got, c.parts) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
    const QL::WStringArray capped = WString(u"a,b,c,d").Split(u",", 2);
    ASSERT_EQ(capped.GetCount(), 2u);
    EXPECT_EQ(Text(capped.GetAt(1)), u"b,c,d");
}

TEST(StringNumbers, ParseAndPrint)
{
    EXPECT_EQ(WString(u"42abc").ToInt(), 42);
    EXPECT_EQ(WString(u"  -7").ToInt(), -7);
    EXPECT_EQ(WString(u"x").ToInt(), 0);
    EXPECT_FLOAT_EQ(WString(u"2.5").ToFloat(), 2.5f);
    EXPECT_FLOAT_EQ(WString(u"abc").ToFloat(), 0.0f);

    struct Fixed
    {
        int32_t value;
        int32_t decimals;
        const char16_t* text;
    } fixed[] = {
        {1234, 2, u"12.34"}, {5, 2, u".05"}, {0, 1, u".0"}, {1234, 0, u"1234"},
        {1234, -3, u"1234"}, {-5, 2, u"-.05"}, {-1234, 2, u"-12.34"}, {7, 1, u".7"},
    };
    for (const Fixed& c : fixed)
        EXPECT_EQ(Text(WString::FromFixedPoint(c.value, c.decimals)), c.text) << c.value << ", " << c.decimals;

    EXPECT_EQ(Text(WString::FromDouble(2.5, 1)), u"2.5");
    EXPECT_EQ(Text(WString::FromDouble(2.5, -1)), u"2.500000");
    EXPECT_EQ(Text(WString::FromDouble(2.75, 0)), u"3");
    EXPECT_EQ(Text(WString::FromDouble(1.0 / 3.0, 4)), u"0.3333");
}

} // namespace
