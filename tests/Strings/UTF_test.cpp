#include <ql/UTF.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Units = std::vector<char16_t>;

struct ToUTF8Case
{
    const char* name;
    Units source;
    int flags;
    QL::ConversionResult result;
    Bytes written;
    size_t consumed;  // source units behind the cursor on return
};

class UTF16ToUTF8Test : public testing::TestWithParam<ToUTF8Case>
{
};

TEST_P(UTF16ToUTF8Test, ConvertsAndStopsOnTheOffendingCharacter)
{
    const ToUTF8Case& c = GetParam();
    char target[64];
    const char16_t* source = c.source.data();
    char* cursor = target;
    const QL::ConversionResult result =
        QL::UTF16ToUTF8(source, c.source.data() + c.source.size(), cursor, target + sizeof target, c.flags);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(static_cast<size_t>(source - c.source.data()), c.consumed);
    EXPECT_EQ(Bytes(target, cursor), c.written);
}

constexpr int strict = QL::strictConversion;
constexpr int lenient = QL::lenientConversion;

INSTANTIATE_TEST_SUITE_P(
    Table, UTF16ToUTF8Test,
    testing::Values(
        ToUTF8Case{"Ascii", {u'A'}, strict, QL::conversionOK, {0x41}, 1},
        ToUTF8Case{"TwoBytesLowest", {0x80}, strict, QL::conversionOK, {0xC2, 0x80}, 1},
        ToUTF8Case{"TwoBytes", {0xE9}, strict, QL::conversionOK, {0xC3, 0xA9}, 1},
        ToUTF8Case{"TwoBytesHighest", {0x7FF}, strict, QL::conversionOK, {0xDF, 0xBF}, 1},
        ToUTF8Case{"ThreeBytesLowest", {0x800}, strict, QL::conversionOK, {0xE0, 0xA0, 0x80}, 1},
        ToUTF8Case{"ThreeBytesEuro", {0x20AC}, strict, QL::conversionOK, {0xE2, 0x82, 0xAC}, 1},
        ToUTF8Case{"ThreeBytesHighest", {0xFFFF}, strict, QL::conversionOK, {0xEF, 0xBF, 0xBF}, 1},
        ToUTF8Case{"PairLowest", {0xD800, 0xDC00}, strict, QL::conversionOK, {0xF0, 0x90, 0x80, 0x80}, 2},
        ToUTF8Case{"PairEmoji", {0xD83D, 0xDE00}, strict, QL::conversionOK, {0xF0, 0x9F, 0x98, 0x80}, 2},
        ToUTF8Case{"PairHighest", {0xDBFF, 0xDFFF}, strict, QL::conversionOK, {0xF4, 0x8F, 0xBF, 0xBF}, 2},
        ToUTF8Case{"NulIsConverted", {u'a', 0, u'b'}, strict, QL::conversionOK, {0x61, 0x00, 0x62}, 3},
        ToUTF8Case{"HighAtEndStrict", {u'x', 0xD83D}, strict, QL::sourceExhausted, {0x78}, 1},
        ToUTF8Case{"HighAtEndLenient", {u'x', 0xD83D}, lenient, QL::sourceExhausted, {0x78}, 1},
        ToUTF8Case{"HighThenAsciiStrict", {u'x', 0xD83D, u'A'}, strict, QL::sourceIllegal, {0x78}, 1},
        ToUTF8Case{"HighThenAsciiLenient", {0xD83D, u'A'}, lenient, QL::conversionOK, {0xED, 0xA0, 0xBD, 0x41}, 2},
        ToUTF8Case{"LoneLowStrict", {u'x', 0xDE00, u'y'}, strict, QL::sourceIllegal, {0x78}, 1},
        ToUTF8Case{"LoneLowLenient", {0xDE00, u'y'}, lenient, QL::conversionOK, {0xED, 0xB8, 0x80, 0x79}, 2},
        ToUTF8Case{"TwoHighsLenient", {0xD800, 0xD800, 0xDC00}, lenient, QL::conversionOK,
                   {0xED, 0xA0, 0x80, 0xF0, 0x90, 0x80, 0x80}, 3},
        ToUTF8Case{"Empty", {}, strict, QL::conversionOK, {}, 0}),
    [](const testing::TestParamInfo<ToUTF8Case>& info) { return std::string(info.param.name); });

TEST(UTF16ToUTF8, TargetTooSmallWritesNothingOfTheCharacter)
{
    const char16_t source[] = {u'a', 0x20AC};
    struct Case
    {
        size_t room;
        QL::ConversionResult result;
        size_t consumed;
        size_t written;
    } cases[] = {{0, QL::targetExhausted, 0, 0}, {1, QL::targetExhausted, 1, 1}, {3, QL::targetExhausted, 1, 1},
                 {4, QL::conversionOK, 2, 4}};
    for (const Case& c : cases) {
        char target[8] = {};
        const char16_t* s = source;
        char* t = target;
        EXPECT_EQ(QL::UTF16ToUTF8(s, source + 2, t, target + c.room, QL::strictConversion), c.result) << c.room;
        EXPECT_EQ(static_cast<size_t>(s - source), c.consumed) << c.room;
        EXPECT_EQ(static_cast<size_t>(t - target), c.written) << c.room;
    }
}

TEST(UTF16ToUTF8, ContinuesFromReturnedCursors)
{
    // A pair split across two calls: the first stops before it, the second
    // converts it once the rest of the source is there.
    const char16_t source[] = {u'a', 0xD83D, 0xDE00};
    char target[8];
    const char16_t* s = source;
    char* t = target;
    EXPECT_EQ(QL::UTF16ToUTF8(s, source + 2, t, target + 8, QL::strictConversion), QL::sourceExhausted);
    EXPECT_EQ(QL::UTF16ToUTF8(s, source + 3, t, target + 8, QL::strictConversion), QL::conversionOK);
    EXPECT_EQ(Bytes(target, t), (Bytes{0x61, 0xF0, 0x9F, 0x98, 0x80}));
}

struct ToUTF16Case
{
    const char* name;
    Bytes source;
    QL::ConversionResult result;  // in both modes
    Units written;
    size_t consumed;
};

class UTF8ToUTF16Test : public testing::TestWithParam<ToUTF16Case>
{
};

TEST_P(UTF8ToUTF16Test, SameResultInBothModes)
{
    const ToUTF16Case& c = GetParam();
    for (int flags : {strict, lenient}) {
        char16_t target[32];
        const char* begin = reinterpret_cast<const char*>(c.source.data());
        const char* source = begin;
        char16_t* cursor = target;
        EXPECT_EQ(QL::UTF8ToUTF16(source, begin + c.source.size(), cursor, target + 32, flags), c.result)
            << "flags " << flags;
        EXPECT_EQ(static_cast<size_t>(source - begin), c.consumed) << "flags " << flags;
        EXPECT_EQ(Units(target, cursor), c.written) << "flags " << flags;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UTF8ToUTF16Test,
    testing::Values(
        ToUTF16Case{"Ascii", {0x41, 0x00}, QL::conversionOK, {u'A', 0}, 2},
        ToUTF16Case{"TwoBytesLowest", {0xC2, 0x80}, QL::conversionOK, {0x80}, 2},
        ToUTF16Case{"TwoBytes", {0xC3, 0xA9}, QL::conversionOK, {0xE9}, 2},
        ToUTF16Case{"TwoBytesHighest", {0xDF, 0xBF}, QL::conversionOK, {0x7FF}, 2},
        ToUTF16Case{"ThreeBytesLowest", {0xE0, 0xA0, 0x80}, QL::conversionOK, {0x800}, 3},
        ToUTF16Case{"ThreeBytesBelowSurrogates", {0xED, 0x9F, 0xBF}, QL::conversionOK, {0xD7FF}, 3},
        ToUTF16Case{"ThreeBytesHighest", {0xEF, 0xBF, 0xBF}, QL::conversionOK, {0xFFFF}, 3},
        ToUTF16Case{"FourBytesLowest", {0xF0, 0x90, 0x80, 0x80}, QL::conversionOK, {0xD800, 0xDC00}, 4},
        ToUTF16Case{"FourBytesEmoji", {0xF0, 0x9F, 0x98, 0x80}, QL::conversionOK, {0xD83D, 0xDE00}, 4},
        ToUTF16Case{"FourBytesHighest", {0xF4, 0x8F, 0xBF, 0xBF}, QL::conversionOK, {0xDBFF, 0xDFFF}, 4},
        ToUTF16Case{"OverlongNul", {0x61, 0xC0, 0x80}, QL::sourceIllegal, {u'a'}, 1},
        ToUTF16Case{"OverlongC1", {0xC1, 0xBF}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"OverlongThree", {0xE0, 0x80, 0x80}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"OverlongFour", {0xF0, 0x8F, 0xBF, 0xBF}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"EncodedSurrogate", {0xED, 0xA0, 0x80}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"AboveUnicode", {0xF4, 0x90, 0x80, 0x80}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"LeadF5", {0xF5, 0x80, 0x80, 0x80}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"FiveBytes", {0xF8, 0x88, 0x80, 0x80, 0x80}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"SixBytes", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"LoneContinuation", {0x41, 0x80, 0x42}, QL::sourceIllegal, {u'A'}, 1},
        ToUTF16Case{"SecondByteAscii", {0xED, 0x41, 0x80}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"SecondByteAsciiF4", {0xF4, 0x41, 0x80, 0x80}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"ThirdByteAscii", {0xE2, 0x82, 0x41}, QL::sourceIllegal, {}, 0},
        ToUTF16Case{"TruncatedTwo", {0x41, 0xC3}, QL::sourceExhausted, {u'A'}, 1},
        ToUTF16Case{"TruncatedThree", {0x41, 0xE2, 0x82}, QL::sourceExhausted, {u'A'}, 1},
        ToUTF16Case{"TruncatedFour", {0xF0, 0x9F, 0x98}, QL::sourceExhausted, {}, 0},
        ToUTF16Case{"Empty", {}, QL::conversionOK, {}, 0}),
    [](const testing::TestParamInfo<ToUTF16Case>& info) { return std::string(info.param.name); });

TEST(UTF8ToUTF16, PairNeedsTwoUnitsOfRoom)
{
    const unsigned char bytes[] = {0x61, 0xF0, 0x9F, 0x98, 0x80};
    const char* begin = reinterpret_cast<const char*>(bytes);
    struct Case
    {
        size_t room;
        QL::ConversionResult result;
        size_t consumed;
        size_t written;
    } cases[] = {{0, QL::targetExhausted, 0, 0}, {1, QL::targetExhausted, 1, 1}, {2, QL::targetExhausted, 1, 1},
                 {3, QL::conversionOK, 5, 3}};
    for (const Case& c : cases) {
        char16_t target[4] = {};
        const char* s = begin;
        char16_t* t = target;
        EXPECT_EQ(QL::UTF8ToUTF16(s, begin + 5, t, target + c.room, QL::strictConversion), c.result) << c.room;
        EXPECT_EQ(static_cast<size_t>(s - begin), c.consumed) << c.room;
        EXPECT_EQ(static_cast<size_t>(t - target), c.written) << c.room;
    }
}

TEST(UTF8ToUTF16, EveryCodePointRoundTrips)
{
    // Every scalar value through both directions, in strict mode.
    for (uint32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        char16_t units[2];
        size_t count = 1;
        if (cp < 0x10000) {
            units[0] = static_cast<char16_t>(cp);
        } else {
            units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            count = 2;
        }
        char bytes[4];
        const char16_t* s = units;
        char* t = bytes;
        ASSERT_EQ(QL::UTF16ToUTF8(s, units + count, t, bytes + 4, QL::strictConversion), QL::conversionOK) << cp;
        const size_t expectedBytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        ASSERT_EQ(static_cast<size_t>(t - bytes), expectedBytes) << cp;
        ASSERT_TRUE(QL::IsLegalUTF8(bytes, static_cast<int>(expectedBytes))) << cp;

        char16_t back[2];
        const char* bs = bytes;
        char16_t* bt = back;
        ASSERT_EQ(QL::UTF8ToUTF16(bs, bytes + expectedBytes, bt, back + 2, QL::strictConversion),
                  QL::conversionOK)
            << cp;
        ASSERT_EQ(static_cast<size_t>(bt - back), count) << cp;
        ASSERT_EQ(back[0], units[0]) << cp;
        if (count == 2) {
            ASSERT_EQ(back[1], units[1]) << cp;
        }
    }
}

TEST(IsLegalUTF8, SecondByteBoundsByLeadByte)
{
    struct Case
    {
        Bytes bytes;
        bool legal;
    } cases[] = {
        {{0x41}, true},
        {{0x7F}, true},
        {{0x80}, false},
        {{0xC1}, false},
        {{0xC2, 0x80}, true},
        {{0xC2, 0x7F}, false},
        {{0xC2, 0xC0}, false},
        {{0xE0, 0x9F, 0x80}, false},
        {{0xE0, 0xA0, 0x80}, true},
        {{0xED, 0x9F, 0x80}, true},
        {{0xED, 0xA0, 0x80}, false},
        {{0xEE, 0x80, 0x80}, true},
        {{0xF0, 0x8F, 0x80, 0x80}, false},
        {{0xF0, 0x90, 0x80, 0x80}, true},
        {{0xF4, 0x8F, 0x80, 0x80}, true},
        {{0xF4, 0x90, 0x80, 0x80}, false},
        {{0xF5, 0x80, 0x80, 0x80}, false},
        {{0xE2, 0x82, 0xC0}, false},
        {{0xF0, 0x90, 0x80, 0x7F}, false},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QL::IsLegalUTF8(c.bytes.data(), static_cast<int>(c.bytes.size())), c.legal)
            << "first byte " << std::hex << (c.bytes.empty() ? 0 : c.bytes[0]) << " length " << c.bytes.size();
}

} // namespace
