// The name reader on synthetic font files: which records count, how family
// and style pair up, collections, and damaged files.
#include "FontBytesBuilder.h"

#include <ql/FontNameReader.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace fonttest;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Read(const std::vector<uint8_t>& bytes)
{
    QL::MemoryFontFileBytes source(bytes.data(), bytes.size());
    std::vector<QL::FontNamePair> pairs;
    QL::FontNameReader::ReadFile(source, pairs);
    Pairs result;
    for (const QL::FontNamePair& pair : pairs)
        result.emplace_back(pair.family.ToUTF8().c_str(), pair.style.ToUTF8().c_str());
    return result;
}

struct ReaderCase
{
    const char* name;
    FontSpec spec;
    Pairs expected;
};

class FontNameReaderCases : public testing::TestWithParam<ReaderCase>
{
};

TEST_P(FontNameReaderCases, PairsFamilyAndStyle)
{
    EXPECT_EQ(Read(FontBytesBuilder::Font(GetParam().spec)), GetParam().expected);
}

const NameRecord kWinGerman{3, 1, 0x0407, 1, "Deutsch"};
const NameRecord kMacFrench{1, 0, 2, 1, "Francais"};

INSTANTIATE_TEST_SUITE_P(
    Records, FontNameReaderCases,
    testing::Values(
        ReaderCase{"WindowsBoldItalic", {{Win(1, "Fam"), Win(2, "Bold Italic")}}, {{"Fam", "bold italic"}}},
        ReaderCase{"StyleBeforeFamily", {{Win(2, "Bold"), Win(1, "Fam")}}, {{"Fam", "bold"}}},
        ReaderCase{"MacAnyEncoding", {{{1, 3, 0, 1, "MacFam"}, {1, 7, 0, 2, "Regular"}}}, {{"MacFam", "regular"}}},
        ReaderCase{"MacThenWindowsRegisterTwice",
                   {{Mac(1, "A"), Mac(2, "Book"), Win(1, "A"), Win(2, "Book")}},
                   {{"A", "book"}, {"A", "book"}}},
        ReaderCase{"OtherLanguagesIgnored", {{kWinGerman, kMacFrench, Win(2, "Italic")}}, {}},
        ReaderCase{"WindowsFamilyWithOtherLanguageBefore",
                   {{kWinGerman, Win(1, "English"), Win(2, "Italic")}},
                   {{"English", "italic"}}},
        ReaderCase{"OtherNameIdsIgnored", {{Win(4, "Full"), Win(1, "F"), Win(6, "PS"), Win(2, "Bold")}},
                   {{"F", "bold"}}},
        ReaderCase{"EmptyStringPassedOver", {{Win(1, ""), Win(2, "Bold"), Win(1, "F")}}, {{"F", "bold"}}},
        ReaderCase{"StylesWithoutFamilyRegisterNothing", {{Mac(2, "Bold"), Win(2, "Bold")}}, {}},
        ReaderCase{"MacStyleWithWindowsFamily", {{Mac(2, "Bold"), Win(1, "Mixed"), Win(2, "Italic")}},
                   {{"Mixed", "bold"}}},
        ReaderCase{"FamilyWithoutStyleRegistersNothing", {{Win(1, "Lonely")}}, {}},
        ReaderCase{"NonAsciiUtf16Family", {{Win(1, "Grüße Sans"), Win(2, "Oblique")}},
                   {{"Grüße Sans", "oblique"}}},
        ReaderCase{"UpperCaseNameTag", {{Win(1, "Caps"), Win(2, "Bold")}, {"head", "NAME"}}, {{"Caps", "bold"}}},
        ReaderCase{"NulTagEndsDirectory", {{Win(1, "Cut"), Win(2, "Bold")}, {"head", std::string("\0abc", 4), "name"}},
                   {}},
        ReaderCase{"NoNameTable", {{Win(1, "None"), Win(2, "Bold")}, {"head", "cmap"}}, {}}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(FontNameReader, CollectionRegistersEveryFont)
{
    for (uint32_t version : {0x00010000u, 0x00020000u}) {
        const std::vector<uint8_t> bytes = FontBytesBuilder::Collection(
            {{{Win(1, "One"), Win(2, "Regular")}}, {{Win(1, "Two"), Win(2, "Bold")}}, {{Win(1, "Three"), Win(2, "Italic")}}},
            version);
        EXPECT_EQ(Read(bytes), (Pairs{{"One", "regular"}, {"Two", "bold"}, {"Three", "italic"}})) << version;
    }
}

TEST(FontNameReader, CollectionWithImpossibleCountIsSkipped)
{
    std::vector<uint8_t> bytes = FontBytesBuilder::Collection({FontBytesBuilder::Family("F", "Bold")});
    for (uint32_t count : {0xFFFFFFFFu, 0x40000000u, QL::FontNameReader::kMaxCollectionFonts + 1, 100u}) {
        std::vector<uint8_t> damaged = bytes;
        FontBytesBuilder::Put32(damaged, 8, count);
        EXPECT_TRUE(Read(damaged).empty()) << count;
    }
}

TEST(FontNameReader, CollectionFontWithOffsetOutsideFileIsSkippedOthersKept)
{
    std::vector<uint8_t> bytes = FontBytesBuilder::Collection(
        {{{Win(1, "Lost"), Win(2, "Bold")}}, {{Win(1, "Kept"), Win(2, "Bold")}}});
    for (uint32_t offset : {0xFFFFFFF8u, static_cast<uint32_t>(bytes.size()) - 4u}) {
        std::vector<uint8_t> damaged = bytes;
        FontBytesBuilder::Put32(damaged, 12, offset);
        EXPECT_EQ(Read(damaged), (Pairs{{"Kept", "bold"}})) << offset;
    }
}

// Every cut of a file gives either all of its fonts' names or none of a
// damaged font's: no half-read font and no read outside the bytes (the
// memory source refuses those, and AddressSanitizer watches the copies).
TEST(FontNameReader, TruncatedFileGivesWholeFontsOnly)
{
    const std::vector<uint8_t> single = FontBytesBuilder::Font(FontBytesBuilder::Family("Whole", "Bold"));
    const Pairs full = Read(single);
    ASSERT_EQ(full.size(), 2u);
    for (size_t size = 0; size < single.size(); ++size) {
        const std::vector<uint8_t> cut(single.begin(), single.begin() + static_cast<ptrdiff_t>(size));
        EXPECT_TRUE(Read(cut).empty()) << size;
    }

    const std::vector<uint8_t> collection = FontBytesBuilder::Collection(
        {FontBytesBuilder::Family("First", "Bold"), FontBytesBuilder::Family("Second", "Italic")});
    const Pairs first = {{"First", "bold"}, {"First", "bold"}};
    for (size_t size = 0; size < collection.size(); ++size) {
        const std::vector<uint8_t> cut(collection.begin(), collection.begin() + static_cast<ptrdiff_t>(size));
        const Pairs got = Read(cut);
        EXPECT_TRUE(got.empty() || got == first) << size;
    }
}

// Offsets and lengths rewritten to point outside the file.
TEST(FontNameReader, CorruptedOffsetsSkipTheFont)
{
    const std::vector<uint8_t> good = FontBytesBuilder::Font({{Win(1, "F"), Win(2, "Bold")}, {"name"}});
    // Layout: offset table 12, one table record 16 (name offset at 20),
    // name header at 28 (count 30, string offset 32), records from 34
    // (length at 42, string offset at 44).
    struct Patch
    {
        const char* what;
        size_t at;
        bool wide;
        uint32_t value;
    };
    const Patch patches[] = {
        {"name table offset", 20, true, 0xFFFFFFF0u},
        {"name table offset past end", 20, true, static_cast<uint32_t>(good.size()) - 2},
        {"record count", 30, false, 0xFFFF},
        {"string storage offset", 32, false, 0xFFFF},
        {"string length", 42, false, 0xFFFF},
        {"string offset", 44, false, 0xFFF0},
    };
    ASSERT_EQ(Read(good), (Pairs{{"F", "bold"}}));
    for (const Patch& patch : patches) {
        std::vector<uint8_t> damaged = good;
        if (patch.wide)
            FontBytesBuilder::Put32(damaged, patch.at, patch.value);
        else
            FontBytesBuilder::Put16(damaged, patch.at, patch.value);
        EXPECT_TRUE(Read(damaged).empty()) << patch.what;
    }
}

} // namespace
