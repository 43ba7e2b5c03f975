#include "TextHelpers.h"
#include <ql/StringT.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using QL::NString;
using QL::WString;

struct Case
{
    int line;
    WString actual;
    const char16_t* expected;
};
#define CASE(expected, ...) Case{__LINE__, WString::Format(__VA_ARGS__), expected}

void Check(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(qltest::U8(c.actual), qltest::U8(WString(c.expected))) << "case at line " << c.line;
}

TEST(Format, Integers)
{
    Check({
        CASE(u"42", u"%d", 42),
        CASE(u"-42", u"%i", -42),
        CASE(u"[   42]", u"[%5d]", 42),
        CASE(u"[42   ]", u"[%-5d]", 42),
        CASE(u"[00042]", u"[%05d]", 42),
        CASE(u"[-0042]", u"[%05d]", -42),
        CASE(u"[  042]", u"[%5.3d]", 42),
        CASE(u"+5  5", u"%+d % d", 5, 5),
        CASE(u"[]", u"[%.0d]", 0),
        CASE(u"4294967295", u"%u", -1),
        CASE(u"FFFFFFFF", u"%X", -1),
        CASE(u"ffffffffffffffff", u"%llx", int64_t(-1)),
        CASE(u"0x1f 0X1F 017", u"%#x %#X %#o", 31, 31, 15),
        CASE(u"-9223372036854775808", u"%lld", std::numeric_limits<int64_t>::min()),
        CASE(u"18446744073709551615", u"%I64u", std::numeric_limits<uint64_t>::max()),
        CASE(u"-1 65535 255", u"%hd %hu %hhu", 65535, -1, -1),
        CASE(u"1 0", u"%d %d", true, false),
        CASE(u"65", u"%d", 'A'),
        CASE(u"[    7]", u"[%*d]", 5, 7),
        CASE(u"[7    ]", u"[%*d]", -5, 7),
        CASE(u"[007]", u"[%.*d]", 3, 7),
        CASE(u"[42]", u"[%ld]", int64_t(42)),
    });
}

TEST(Format, StringsAndCharacters)
{
    const WString wide(u"wide");
    const NString narrow("narrow");
    const char16_t* nullWide = nullptr;
    Check({
        // In a wide format %s takes a wide string, as on Windows.
        CASE(u"<wide>", u"<%s>", wide),
        CASE(u"<lit>", u"<%s>", u"lit"),
        CASE(u"<wide>", u"<%ls>", wide),
        // A narrow argument is read as UTF-8 for any string conversion.
        CASE(u"<narrow>", u"<%S>", narrow),
        CASE(u"<narrow>", u"<%hs>", "narrow"),
        CASE(u"<caf\u00E9>", u"<%s>", "caf\xC3\xA9"),
        CASE(u"<(null)>", u"<%s>", nullWide),
        CASE(u"[  abc]", u"[%5s]", u"abc"),
        CASE(u"[abc  ]", u"[%-5s]", u"abc"),
        CASE(u"[ab]", u"[%.2s]", u"abcdef"),
        CASE(u"[\U0001F600]", u"[%.2s]", u"\U0001F600x"),
        CASE(u"[]", u"[%.1s]", u"\U0001F600"),  // a pair is never cut in two
        CASE(u"x", u"%c", u'x'),
        CASE(u"x", u"%c", 'x'),
        CASE(u"\u20AC", u"%c", 0x20AC),
        CASE(u"\U0001F600", u"%c", char32_t(0x1F600)),
        CASE(u"\uFFFD", u"%c", 0x110000),
        CASE(u"100%", u"100%%"),
        CASE(u"a\uFFFDb", u"a%sb", "\xFF"),  // an ill-formed byte shows as U+FFFD
    });
}

TEST(Format, FloatingPointUsesAPointWhateverTheLocale)
{
    Check({
        CASE(u"2.500000", u"%lf", 2.5),
        CASE(u"2.50", u"%.2lf", 2.5),
        CASE(u"2 4", u"%.0f %.0f", 2.5, 3.5),  // exact halves round to even
        CASE(u"-0.125", u"%.3f", -0.125),
        CASE(u"[  1.5]", u"[%5.1f]", 1.5),
        CASE(u"[001.5]", u"[%05.1f]", 1.5),
        CASE(u"[-01.5]", u"[%05.1f]", -1.5),
        CASE(u"+1.0", u"%+.1f", 1.0),
        CASE(u"1.250000e+02", u"%e", 125.0),
        CASE(u"1.25E+02", u"%.2E", 125.0),
        CASE(u"0.0001 1e-05 100000 1e+06", u"%g %g %g %g", 0.0001, 0.00001, 100000.0, 1000000.0),
        CASE(u"1.5", u"%g", 1.5f),
        CASE(u"inf -inf", u"%f %f", HUGE_VAL, -HUGE_VAL),
        CASE(u"INF", u"%F", HUGE_VAL),
        CASE(u"  inf", u"%05f", HUGE_VAL),  // no zeros before inf
        CASE(u"3.", u"%#.0f", 3.0),
        // '#' keeps the trailing zeros that %g drops.
        CASE(u"1.00000 0.000100 1.e+05", u"%#g %#.3g %#.1g", 1.0, 0.0001, 1e5),
        CASE(u"1.23457e+08 0.00000 3.", u"%#g %#g %#.0g", 123456789.0, 0.0, 3.0),
        CASE(u"1.00000E-05 -2.50000", u"%#G %#g", 1e-5, -2.5),
    });
}

TEST(Format, MismatchedAndMissingArgumentsGiveMarkers)
{
    Check({
        CASE(u"%!d(MISSING)", u"%d"),
        CASE(u"1 %!d(MISSING)", u"%d %d", 1),
        CASE(u"%!s(BADTYPE)", u"%s", 5),
        CASE(u"%!d(BADTYPE)", u"%d", u"text"),
        CASE(u"%!d(BADTYPE)", u"%d", 2.5),
        CASE(u"%!f(BADTYPE)", u"%f", 3),
        CASE(u"%!c(BADTYPE)", u"%c", u"c"),
        CASE(u"%!p(BADTYPE)", u"%p", 3),
        // A bad argument is consumed: the next conversion reads the next one.
        CASE(u"%!s(BADTYPE) x", u"%s %s", 1, u"x"),
        CASE(u"%!d(BADTYPE)", u"%*d", u"w", 5),
        CASE(u"%!d(MISSING)", u"%*d", 5),
        // Surplus arguments are ignored.
        CASE(u"1", u"%d", 1, 2, u"three"),
        // Not a conversion: copied as written.
        CASE(u"%n %y 5%", u"%n %y 5%"),
        CASE(u"%-", u"%-"),
        CASE(u"%5.2", u"%5.2"),
    });
}

TEST(Format, OutputIsCutAtTheLimit)
{
    // 16383 characters at most, the NUL making 16384.
    const WString exact = WString::Format(u"%*d", 16383, 7);
    EXPECT_EQ(exact.GetLength(), 16383);
    EXPECT_EQ(exact.GetAt(16382), u'7');

    const WString over = WString::Format(u"%*d%s", 16383, 7, u"more");
    EXPECT_EQ(over.GetLength(), 16383);

    const WString huge = WString::Format(u"%999999999d|%.999999999f", 1, 1.0);
    EXPECT_EQ(huge.GetLength(), 16383);

    // A surrogate pair that would straddle the limit is left out whole.
    const WString pair = WString::Format(u"%*d\U0001F600", 16382, 1);
    EXPECT_EQ(pair.GetLength(), 16382);

    const WString longText = WString::Format(u"%*s", 16000, u"x") + WString::Format(u"%*s", 16000, u"y");
    ASSERT_EQ(longText.GetLength(), 32000);
    EXPECT_EQ(WString::Format(u"%s", longText).GetLength(), 16383);
}

TEST(Format, NarrowFormatTakesNarrowAndWideStrings)
{
    EXPECT_EQ(NString::Format("%s/%s/%d", "a", WString(u"\u00E9"), 3), "a/\xC3\xA9/3");
    EXPECT_EQ(NString::Format("%c", 0xE9), "\xC3\xA9");
    EXPECT_EQ(NString::Format("%d", "x"), "%!d(BADTYPE)");
    // The narrow limit counts bytes and never cuts a UTF-8 sequence.
    EXPECT_EQ(NString::Format("%*d\xE2\x82\xAC", 16381, 1).GetLength(), 16381);
    EXPECT_EQ(NString::Format("%*d\xE2\x82\xAC", 16380, 1).GetLength(), 16383);
}

TEST(Format, AssignFormatReplacesTheText)
{
    WString s(u"old");
    s.AssignFormat(u"%s=%d", u"n", 3);
    EXPECT_EQ(s, u"n=3");
    s.AssignFormat(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(Format, StringTableTextCannotReachUnpassedArguments)
{
    // A text read from a skin or string table used as a format with one
    // number: whatever it holds, the result is safe and tells what went wrong.
    const char16_t* hostile[] = {u"Error %s", u"%s%s%s%s%s%s", u"%n%n", u"%p %p", u"%.99999s", u"%*.*s"};
    for (const char16_t* format : hostile) {
        const WString text = WString::Format(format, 1234);
        EXPECT_LE(text.GetLength(), 16383);
    }
    EXPECT_EQ(WString::Format(u"Error %s", 1234), u"Error %!s(BADTYPE)");
    EXPECT_EQ(WString::Format(u"Error %d", 1234), u"Error 1234");
}

TEST(Format, PointersPrintAsUpperCaseHex)
{
    const void* p = reinterpret_cast<const void*>(uintptr_t(0xABC));
    const WString text = WString::Format(u"%p", p);
    EXPECT_EQ(text.GetLength(), int32_t(2 * sizeof(void*)));
    EXPECT_EQ(text.Right(3), u"ABC");
}

} // namespace
