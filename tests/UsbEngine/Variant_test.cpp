// Typed values: what each type holds, how it converts, and its binary form,
// including forms whose stored sizes lie.
#include "Engine/USB_DFU/VariantEx.h"

#include "UsbEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using QL::Variant;
using QL::VariantEx;
using usbtest::Utf8;

template <class T>
VariantEx Make(uint32_t type, T value)
{
    VariantEx v;
    v.Set(type, &value, sizeof value);
    return v;
}

VariantEx Text(const char* text)
{
    VariantEx v;
    v.SetString(text);
    return v;
}

std::vector<uint8_t> Binary(const VariantEx& v)
{
    QL::ConstRCPtr<QL::LIBuffer> buffer;
    const QLRESULT written = v.ToBinary(buffer, 0);
    if (written < 0)
        return {};
    return std::vector<uint8_t>(buffer->GetBytes(), buffer->GetBytes() + written);
}

std::vector<uint8_t> Form(uint32_t total, uint32_t format, uint32_t type, std::vector<uint8_t> data)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : {total, format, type})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

TEST(Variant, SetKeepsOnlyDataOfTheRightSize)
{
    struct Case
    {
        uint32_t type;
        uint32_t size;
        uint32_t held;
    };
    const Case cases[] = {
        {1, 1, 1},   {2, 1, 2},   {3, 1, 3},   {4, 2, 4},   {5, 2, 5},   {6, 4, 6},   {7, 4, 7},  {8, 4, 8},
        {9, 8, 9},   {10, 8, 10}, {11, 8, 11}, {6, 2, 0},   {9, 4, 0},   {1, 2, 0},   {12, 3, 14}, {13, 3, 14},
        {14, 3, 14}, {16, 3, 16}, {0, 0, 0},   {17, 1, 0},
    };
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        VariantEx v;
        EXPECT_EQ(v.Set(c.type, data, c.size), c.held) << "type " << c.type << " size " << c.size;
        EXPECT_EQ(v.GetType(), c.held);
    }
}

TEST(Variant, ConvertsBetweenTypes)
{
    const double big = 3.0e30;
    // A stored float beyond an integer's range saturates instead of
    // becoming undefined behaviour; NaN gives 0.
    EXPECT_EQ(Make<double>(9, big).ToInt32(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Make<double>(9, -big).ToInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Make<double>(9, std::nan("")).ToInt32(), 0);
    EXPECT_EQ(Make<double>(9, 300.0).ToInt8(), 127);
    EXPECT_EQ(Make<double>(9, 1.0e19).ToUInt64(), 10000000000000000000ull);
    // Half away from zero.
    EXPECT_EQ(Make<double>(9, 2.5).ToInt32(), 3);
    EXPECT_EQ(Make<double>(9, -2.5).ToInt32(), -3);
    EXPECT_EQ(Make<float>(8, 2.4f).ToInt16(), 2);
    // Integers keep their low bits, signed ones sign-extended.
    EXPECT_EQ(Make<int8_t>(2, -1).ToUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(Make<uint8_t>(3, 0xFF).ToInt32(), 255);
    EXPECT_EQ(Make<int32_t>(6, 0x12345678).ToInt16(), 0x5678);
    EXPECT_EQ(Make<int32_t>(6, -2).ToUInt8(), 0xFE);
    EXPECT_EQ(Make<uint64_t>(11, 0xFFFFFFFFFFFFFFFFull).ToDouble(), 18446744073709551615.0);
    // Booleans.
    EXPECT_TRUE(Make<int64_t>(10, 1ll << 40).ToBool());
    EXPECT_FALSE(Make<float>(8, 0.0f).ToBool());
    EXPECT_FALSE(VariantEx().ToBool());
    // Bytes: the first bytes of the buffer, never more than it holds.
    VariantEx bytes;
    const uint8_t three[3] = {0x01, 0x02, 0x03};
    bytes.SetBuffer(three, 3);
    EXPECT_EQ(bytes.ToUInt16(), 0x0201u);
    EXPECT_EQ(bytes.ToUInt64(), 0x030201ull);
    EXPECT_TRUE(bytes.ToBool());
}

TEST(VariantEx, ReadsTextsAsValues)
{
    struct Case
    {
        const char* text;
        bool asBool;
        int32_t asInt32;
        int64_t asInt64;
        double asDouble;
    };
    const Case cases[] = {
        {"True", true, 0, 0, 0.0},   {"TRUE", true, 0, 0, 0.0},         {"true", true, 0, 0, 0.0},
        {"1", false, 1, 1, 1.0},     {" -42x", false, -42, -42, -42.0}, {"2.75", false, 2, 2, 2.75},
        {"", false, 0, 0, 0.0},      {"99999999999", false, 2147483647, 99999999999, 99999999999.0},
    };
    for (const Case& c : cases) {
        const VariantEx v = Text(c.text);
        EXPECT_EQ(v.GetType(), Variant::TypeText);
        EXPECT_EQ(v.ToBool(), c.asBool) << c.text;
        EXPECT_EQ(v.ToInt32(), c.asInt32) << c.text;
        EXPECT_EQ(v.ToInt64(), c.asInt64) << c.text;
        EXPECT_DOUBLE_EQ(v.ToDouble(), c.asDouble) << c.text;
    }
    // A plain Variant counts a text's characters instead.
    Variant plain;
    plain.SetString("12345");
    EXPECT_EQ(plain.ToInt32(), 5);
}

TEST(VariantEx, ShowsItselfAsText)
{
    struct Case
    {
        VariantEx value;
        const char* text;
    };
    const Case cases[] = {
        {Make<uint8_t>(1, 1), "true"},          {Make<uint8_t>(1, 0), "false"},
        {Make<int8_t>(2, -5), "-5"},            {Make<uint16_t>(5, 65535), "65535"},
        {Make<uint32_t>(7, 4000000000u), "4000000000"},
        {Make<float>(8, 1.5f), "1.500000"},     {Make<double>(9, -0.25), "-0.250000"},
        {Make<int64_t>(10, -9000000000ll), "-9000000000"},
        {Make<uint64_t>(11, 18446744073709551615ull), "18446744073709551615"},
        {Text("1.0.3"), "1.0.3"},               {Text("gr\xC3\xBC\xC3\x9F"), "gr\xC3\xBC\xC3\x9F"},
        {VariantEx(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(c.value.ToString()), c.text);

    // Large numbers in full, as "%f" writes them.
    struct Large
    {
        VariantEx value;
        std::string text;
    };
    const Large large[] = {
        {Make<double>(9, 1e100), "1" + std::string(100, '0') + ".000000"},
        {Make<double>(9, -1e300), "-1" + std::string(300, '0') + ".000000"},
        {Make<float>(8, 3.0e38f), "300000000549775575777803994281145270272.000000"},
    };
    for (const Large& c : large) {
        const std::string text = Utf8(c.value.ToString());
        // A double's 17 significant digits, then what "%f" makes of the rest.
        EXPECT_EQ(text.size(), c.text.size()) << text;
        EXPECT_EQ(text.substr(0, 16), c.text.substr(0, 16)) << text;
        EXPECT_EQ(text.substr(text.size() - 7), ".000000") << text;
    }
}

TEST(VariantEx, SharesAFrameworkStringsBufferAndCopiesSafely)
{
    const QL::NString text("shared");
    VariantEx v;
    EXPECT_EQ(v.SetString(text), Variant::TypeText);
    EXPECT_EQ(v.GetSize(), 7u);
    EXPECT_EQ(static_cast<const void*>(v.GetCString()), static_cast<const void*>(text.c_str()));
    VariantEx copy(v);
    v.SetString(QL::WString(u"other"));
    EXPECT_STREQ(copy.GetCString(), "shared");
    EXPECT_STREQ(v.GetCString(), "other");
}

TEST(VariantEx, WritesTheBinaryForm)
{
    EXPECT_EQ(Binary(Make<uint8_t>(1, 1)), Form(13, 1, 1, {1}));
    EXPECT_EQ(Binary(Make<uint8_t>(1, 0)), Form(13, 1, 1, {0}));
    EXPECT_EQ(Binary(Make<int32_t>(6, -2)), Form(16, 1, 6, {0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Binary(Text("ab")), Form(15, 1, 15, {'a', 'b', 0}));
    EXPECT_EQ(Binary(VariantEx()), Form(12, 1, 0, {}));
    // Too little room, or no room at all.
    const VariantEx value = Make<int32_t>(6, 7);
    uint8_t room[15];
    EXPECT_EQ(Variant::WriteBinary(value, room, sizeof room), E_FAIL);
    EXPECT_EQ(Variant::WriteBinary(value, nullptr, 100), E_FAIL);
    // At an offset, growing the buffer and keeping what was before.
    QL::ConstRCPtr<QL::LIBuffer> buffer = VariantEx::ByteBuffer::Create(4);
    std::memset(buffer->GetBytes(), 0xAB, 4);
    ASSERT_EQ(value.ToBinary(buffer, 4), 16);
    ASSERT_GE(buffer->GetSize(), 20u);
    EXPECT_EQ(static_cast<uint8_t>(buffer->GetBytes()[3]), 0xAB);
    EXPECT_EQ(static_cast<uint8_t>(buffer->GetBytes()[4]), 16);
}

TEST(VariantEx, ReadsTheBinaryFormAndRefusesDamagedOnes)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        QLRESULT result;
        uint32_t type;
    };
    const Case cases[] = {
        {"bool", Form(13, 1, 1, {1}), S_OK, 1},
        {"int32", Form(16, 1, 6, {1, 0, 0, 0}), S_OK, 6},
        {"text", Form(15, 1, 15, {'h', 'i', 0}), S_OK, 15},
        {"bytes", Form(15, 1, 14, {1, 2, 3}), S_OK, 14},
        {"empty", Form(12, 1, 0, {}), S_OK, 0},
        {"empty second kind", Form(12, 1, 16, {}), S_OK, 16},
        {"longer than given", Form(20, 1, 14, {1, 2}), E_FAIL, 6},
        {"shorter than a header", {13, 0, 0, 0, 1}, E_FAIL, 6},
        {"total below the header", Form(3, 1, 14, {1, 2, 3}), E_FAIL, 6},
        {"total zero", Form(0, 1, 16, {1, 2, 3}), E_FAIL, 6},
        {"format 2", Form(13, 2, 1, {1}), E_FAIL, 6},
        {"type 17", Form(13, 1, 17, {1}), E_FAIL, 6},
        {"int32 with 2 bytes", Form(14, 1, 6, {1, 2}), E_FAIL, 6},
        {"caller's bytes", Form(14, 1, 12, {1, 2}), E_FAIL, 6},
        {"empty bool", Form(12, 1, 1, {}), E_FAIL, 6},
        {"text without its end", Form(14, 1, 15, {'h', 'i'}), E_FAIL, 6},
    };
    for (const Case& c : cases) {
        VariantEx v = Make<int32_t>(6, 99);
        EXPECT_EQ(v.FromBinary(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.result) << c.name;
        EXPECT_EQ(v.GetType(), c.type) << c.name;
        if (c.result != S_OK) {
            EXPECT_EQ(v.ToInt32(), 99) << c.name;
        }
    }
    VariantEx text;
    const std::vector<uint8_t> form = Form(15, 1, 15, {'h', 'i', 0});
    ASSERT_EQ(text.FromBinary(form.data(), static_cast<uint32_t>(form.size())), S_OK);
    EXPECT_STREQ(text.GetCString(), "hi");
}

} // namespace
