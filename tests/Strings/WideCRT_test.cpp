/*
 * Checks string helpers that work on char16_t units, and several of them on narrow bytes as well.
 * Most tests run a table of inputs through one helper and compare the result with a fixed answer,
 * so a new case is usually a new row. Strings are passed as null-terminated pointers, except for
 * the prefix helper, which takes a pointer, a length and a limit. The tests share no state, but
 * the floating-point one changes the process locale for a while and has to put it back.
 */
#include <ql/WideCRT.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(WideCRT, CaseFoldingIsAsciiOnly)
{
    EXPECT_EQ(QL::ToUpperChar(u'a'), u'A');
    EXPECT_EQ(QL::ToUpperChar(u'z'), u'Z');
    // '{' is the unit right after 'z', as '@' below is the one right before 'A', so both catch a
    // range check that is off by one.
    EXPECT_EQ(QL::ToUpperChar(u'{'), u'{');
    EXPECT_EQ(QL::ToUpperChar(u'\u00E9'), u'\u00E9');  // no locale: é stays
    EXPECT_EQ(QL::ToLowerChar(u'Q'), u'q');
    EXPECT_EQ(QL::ToLowerChar(u'@'), u'@');
    EXPECT_EQ(QL::ToLowerChar(u'\u00C9'), u'\u00C9');
    EXPECT_EQ(QL::ToUpperChar('m'), 'M');
}

TEST(WideCRT, ComparisonsOrderByUnsignedUnit)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        // Expected signs: `ordinal` for StrCmp, `folded` for StrICmp. For "_" against "A", 0x5F is
        // above 0x41, which gives 1; folded, 0x5F is below 'a' (0x61), which gives -1.
        int ordinal;
        int folded;
    } cases[] = {
        {u"abc", u"abc", 0, 0},
        {u"ABC", u"abc", -1, 0},
        {u"ab", u"abc", -1, -1},
        {u"abc", u"ab", 1, 1},
        {u"", u"", 0, 0},
        {u"_", u"a", -1, -1},      // '_' (0x5F) against 'a': folding does not touch '_'
        {u"_", u"A", 1, -1},       // ...but against 'A' folding to 'a' changes the order
        {u"\uFFFF", u"a", 1, 1},   // unsigned: a high unit is greater
        {u"\u00E9", u"\u00C9", 1, 1},
    };
    for (const Case& c : cases) {
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ(QL::StrCmp(c.a, c.b) < 0 ? -1 : QL::StrCmp(c.a, c.b) > 0 ? 1 : 0, c.ordinal);
        EXPECT_EQ(QL::StrICmp(c.a, c.b) < 0 ? -1 : QL::StrICmp(c.a, c.b) > 0 ? 1 : 0, c.folded);
    }
    // Narrow bytes above 0x7F are unsigned too.
    EXPECT_GT(QL::StrCmp("\xC3\xA9", "z"), 0);
}

TEST(WideCRT, SearchFunctions)
{
    const char16_t* text = u"a\\b\\c";
    EXPECT_EQ(QL::StrChr(text, u'\\') - text, 1);
    EXPECT_EQ(QL::StrRChr(text, u'\\') - text, 3);
    EXPECT_EQ(QL::StrChr(text, u'x'), nullptr);
    EXPECT_EQ(QL::StrRChr(text, u'x'), nullptr);
}

TEST(WideCRT, SubstringSearch)
{
    const std::u16string hay = u"abcabd";
    // The match that starts at 0 fails on its third unit, 'c' against 'd', and the search has to
    // go on to find the one at 3.
    EXPECT_EQ(QL::StrStr(hay.c_str(), u"abd") - hay.c_str(), 3);
    EXPECT_EQ(QL::StrStr(hay.c_str(), u"") - hay.c_str(), 0);
    // The partial match at 3 runs into the end of the text, which counts as no match.
    EXPECT_EQ(QL::StrStr(hay.c_str(), u"abde"), nullptr);
    EXPECT_EQ(QL::StrStr(u"", u"a"), nullptr);
    EXPECT_EQ(QL::StrSpn(u" \t x ", u" \t"), 3u);
    EXPECT_EQ(QL::StrSpn(u"   ", u" "), 3u);
    EXPECT_EQ(QL::StrCSpn(u"ab,c", u",;"), 2u);
    EXPECT_EQ(QL::StrCSpn(u"abc", u",;"), 3u);
    EXPECT_EQ(QL::StrNLen(u"abcdef", 4), 4u);
    EXPECT_EQ(QL::StrNLen(u"ab", 4), 2u);
    EXPECT_EQ(QL::StrLen(u""), 0u);
}

TEST(WideCRT, StrToIntReadsTheLeadingNumberAndSaturates)
{
    struct Case
    {
        const char16_t* text;
        // Reading stops at the first unit that cannot continue the number, so "0x1F" gives the 0
        // before the 'x'. Values out of range stick to the nearest int32_t limit instead of
        // wrapping.
        int32_t value;
    } cases[] = {
        {u"42", 42},
        {u"  -17abc", -17},
        {u"\t+8", 8},
        {u"abc", 0},
        {u"", 0},
        {u"-", 0},
        {u"0x1F", 0},
        {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},
        {u"99999999999999999999", 2147483647},
        {u"-2147483648", std::numeric_limits<int32_t>::min()},
        {u"-2147483649", std::numeric_limits<int32_t>::min()},
        {u"12\u0663", 12},  // a non-ASCII digit ends the number
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QL::StrToInt(c.text), c.value) << std::string(c.text, c.text + QL::StrLen(c.text));
    }
    // The cast names the character type, which a bare nullptr would leave open. Null reads as 0,
    // like a text without digits.
    EXPECT_EQ(QL::StrToInt(static_cast<const char16_t*>(nullptr)), 0);
    EXPECT_EQ(QL::StrToInt(" 77x"), 77);
}

TEST(WideCRT, StrToDoubleIgnoresTheLocale)
{
    struct Case
    {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"2.5", 2.5},    {u"  -0.125e2xyz", -12.5}, {u"1,5", 1.0}, {u"abc", 0.0},
        {u".5", 0.5},     {u"+3", 3.0},              {u"", 0.0},     {u"1e400", HUGE_VAL},
        {u"-1e400", -HUGE_VAL},
    };
    // A locale with a decimal comma must not change the reading.
    const char* changed = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases)
        EXPECT_EQ(QL::StrToDouble(c.text), c.value);
    EXPECT_EQ(QL::StrToDouble("7.25"), 7.25);
    // The locale belongs to the whole process, so it must not leak into later tests. setlocale
    // returns null where the German locale is not installed; then nothing was changed and the
    // cases ran under the locale already set.
    if (changed)
        std::setlocale(LC_NUMERIC, "C");
}

} // namespace

namespace {

TEST(WideCRT, WholeCharacterPrefixNeverSplitsACharacter)
{
    struct Wide
    {
        std::u16string text;
        size_t limit;
        // The emoji takes units 1 and 2 of "a\U0001F600b". A limit of 2 would cut between them, so
        // the prefix falls back to 1, while 3 takes the pair whole. A limit past the end gives the
        // full length.
        size_t prefix;
    } wide[] = {
        {u"abc", 5, 3}, {u"abc", 2, 2}, {u"a\U0001F600b", 2, 1}, {u"a\U0001F600b", 3, 3}, {u"\U0001F600", 1, 0},
        {u"ab", 0, 0},
    };
    for (const Wide& c : wide)
        EXPECT_EQ(QL::WholeCharacterPrefix(c.text.data(), c.text.size(), c.limit), c.prefix) << c.limit;

    struct Narrow
    {
        std::string text;
        size_t limit;
        // The same rule in UTF-8 bytes: the euro sign takes three bytes after 'a', so limits 2 and
        // 3 both fall back to 1.
        size_t prefix;
    } narrow[] = {
        {"a\xC3\xA9", 2, 1},         {"a\xC3\xA9", 3, 3},         {"a\xE2\x82\xAC", 2, 1},
        {"a\xE2\x82\xAC", 3, 1},     {"a\xF0\x9F\x98\x80", 4, 1}, {"a\xF0\x9F\x98\x80", 5, 5},
        {"abc", 1, 1},
    };
    for (const Narrow& c : narrow)
        EXPECT_EQ(QL::WholeCharacterPrefix(c.text.data(), c.text.size(), c.limit), c.prefix) << c.limit;
}

} // namespace
