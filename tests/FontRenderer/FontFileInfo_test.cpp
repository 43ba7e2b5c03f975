// The font-file list: a scan of a test folder (copies of the installed DejaVu
// files, damaged copies, a synthetic collection), face ids and the slot
// fallback.
#include "FontTestSupport.h"
#include "FifoGuard.h"
#include "TempFolder.h"
#include "TextHelpers.h"

#include <ql/ApplicationServices.h>
#include <ql/Font.h>
#include <ql/FontFileInfo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace fonttest;
using QL::LFontFileInfo;
using qltest::U8;
using qltest::W;

namespace {

std::vector<uint8_t> DejaVu(const std::string& file)
{
    return ReadBytes(kDejaVuFolder + "/" + file);
}

struct FamilyResult
{
    std::string name;
    std::string paths[4];
    bool operator==(const FamilyResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FamilyResult& f)
{
    return out << f.name << " [" << f.paths[0] << ", " << f.paths[1] << ", " << f.paths[2] << ", " << f.paths[3]
               << "]";
}

// The list as (name, file names of the four slots), in list order.
std::vector<FamilyResult> Families()
{
    std::vector<FamilyResult> result;
    LFontFileInfo::FileList& list = LFontFileInfo::GetFontFileList();
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list[i]->GetIndex(), static_cast<int32_t>(i));
        FamilyResult family{U8(list[i]->GetFamilyName()), {}};
        for (int32_t slot = 0; slot < 4; ++slot) {
            const std::string path = U8(list[i]->GetPath(slot));
            family.paths[slot] = path.empty() ? "" : std::filesystem::path(path).filename().string();
        }
        result.push_back(family);
    }
    return result;
}

class FontFolderScan : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(m_root / "sub");
        std::filesystem::create_directory(m_root / "dir.ttf");
        m_root.Write("a-serif-bold.ttf", DejaVu("DejaVuSerif-Bold.ttf"));
        m_root.Write("b-serif.ttf", DejaVu("DejaVuSerif.ttf"));
        m_root.Write("c-serif-italic.TTF", DejaVu("DejaVuSerif-Italic.ttf"));
        m_root.Write("d-serif-bolditalic.ttf", DejaVu("DejaVuSerif-BoldItalic.ttf"));
        m_root.Write("aa-sans-oblique.ttf", DejaVu("DejaVuSans-Oblique.ttf"));
        m_root.Write("m-sans.ttf", DejaVu("DejaVuSans.ttf"));
        m_root.Write("zz-sans-boldoblique.ttf", DejaVu("DejaVuSans-BoldOblique.ttf"));
        m_root.Write("sans-bold.ttf", DejaVu("DejaVuSans-Bold.ttf"));
        m_root.Write("mono.txt", DejaVu("DejaVuSansMono.ttf"));
        m_root.Write("sub/sub-mono.ttf", DejaVu("DejaVuSansMono-Bold.ttf"));

        // Damaged copies of the mono face: none may register it.
        const std::vector<uint8_t> mono = DejaVu("DejaVuSansMono.ttf");
        const auto [nameOffset, nameLength] = FindTable(mono, "name");
        ASSERT_GT(nameLength, 100u);
        m_root.Write("mono-tiny.ttf", std::vector<uint8_t>(mono.begin(), mono.begin() + 10));
        m_root.Write("mono-cut.ttf",
                     std::vector<uint8_t>(mono.begin(), mono.begin() + nameOffset + nameLength / 2));
        std::vector<uint8_t> badOffset = mono;
        const size_t count = (size_t{mono[4]} << 8) | mono[5];
        for (size_t i = 0; i < count; ++i)
            if (std::memcmp(&badOffset[12 + 16 * i], "name", 4) == 0)
                FontBytesBuilder::Put32(badOffset, 12 + 16 * i + 8, 0xFFFFFF00u);
        m_root.Write("mono-offset.ttf", badOffset);

        m_root.Write("collection.ttc",
                     FontBytesBuilder::Collection({FontBytesBuilder::Family("Coll One", "Regular"),
                                                   FontBytesBuilder::Family("Coll Two", "Regular"),
                                                   FontBytesBuilder::Family("Coll Three", "Regular")}));
    }

    qltest::TempFolder m_root;
};

TEST_F(FontFolderScan, RegistersFamiliesAndSlotsInFileOrder)
{
    ScopedFontFolders fonts({m_root.Path(), m_root / "sub"}, "DejaVu Sans");
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), S_OK);
    const std::vector<FamilyResult> expected = {
        {"DejaVu Serif", {"b-serif.ttf", "a-serif-bold.ttf", "c-serif-italic.TTF", "d-serif-bolditalic.ttf"}},
        // The book face keeps the regular slot against the obliques on
        // either side of it.
        {"DejaVu Sans", {"m-sans.ttf", "sans-bold.ttf", "", ""}},
        {"DejaVu Sans Mono", {"", "sub-mono.ttf", "", ""}},
        {"Coll One", {"collection.ttc", "", "", ""}},
        {"Coll Two", {"collection.ttc", "", "", ""}},
        {"Coll Three", {"collection.ttc", "", "", ""}},
    };
    EXPECT_EQ(Families(), expected);
}

TEST_F(FontFolderScan, SubfolderOnlyWhenListedAndRescanStartsAfresh)
{
    ScopedFontFolders fonts({m_root / "sub"}, "DejaVu Sans");
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), S_OK);
    EXPECT_EQ(Families(), (std::vector<FamilyResult>{{"DejaVu Sans Mono", {"", "sub-mono.ttf", "", ""}}}));

    fonts.Backend().SetFolders({m_root.Path()});
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), S_OK);
    const std::vector<FamilyResult> families = Families();
    ASSERT_EQ(families.size(), 5u);
    EXPECT_EQ(families[0].name, "DejaVu Serif");
    for (const FamilyResult& family : families)
        EXPECT_NE(family.name, "DejaVu Sans Mono");
}

TEST_F(FontFolderScan, APipeAmongTheFontsIsSkippedWithoutWaiting)
{
    ScopedFontFolders fonts({m_root / "sub"}, "DejaVu Sans");
    ASSERT_TRUE(qltest::MakeFifo(m_root / "sub/a-pipe.ttf"));
    const auto result = qltest::ReadUnlessBlocked(m_root / "sub/a-pipe.ttf", [] { return LFontFileInfo::ScanFontFolder(); });
    ASSERT_TRUE(result.has_value()) << "the scan waited for a writer";
    EXPECT_EQ(*result, S_OK);
    EXPECT_EQ(Families(), (std::vector<FamilyResult>{{"DejaVu Sans Mono", {"", "sub-mono.ttf", "", ""}}}));
}

TEST(FontFolderScanFailure, NoFolderIsAFailureWithAnEmptyList)
{
    ScopedFontFolders fonts({}, "DejaVu Sans");
    LFontFileInfo::AddFamily()->SetFamilyName(u"Stale");
    EXPECT_EQ(LFontFileInfo::ScanFontFolder(), E_FAIL);
    EXPECT_EQ(LFontFileInfo::GetFontFileList().GetCount(), 0u);

    fonts.Backend().SetFolders({"/nonexistent/ql-fonts"});
    EXPECT_EQ(LFontFileInfo::ScanFontFolder(), S_OK);
    EXPECT_EQ(LFontFileInfo::GetFontFileList().GetCount(), 0u);
}

// Which file the regular slot of "DejaVu Sans" ends with, by the files present.
struct RegularCase
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // copy name, DejaVu file
    std::string regular;
};

class RegularSlot : public testing::TestWithParam<RegularCase>
{
};

TEST_P(RegularSlot, PlainFaceWinsOtherWordsFillIn)
{
    qltest::TempFolder folder;
    for (const auto& [copy, source] : GetParam().files)
        folder.Write(copy, DejaVu(source));
    ScopedFontFolders fonts({folder.Path()}, "DejaVu Sans");
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), S_OK);
    const std::vector<FamilyResult> families = Families();
    ASSERT_EQ(families.size(), 1u);
    EXPECT_EQ(families[0].paths[0], GetParam().regular);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegularSlot,
    testing::Values(RegularCase{"BoldObliqueAlone", {{"x.ttf", "DejaVuSans-BoldOblique.ttf"}}, "x.ttf"},
                    RegularCase{"LaterOtherWordReplaces",
                                {{"a.ttf", "DejaVuSans-Oblique.ttf"}, {"b.ttf", "DejaVuSans-BoldOblique.ttf"}},
                                "b.ttf"},
                    RegularCase{"BookBeforeOblique",
                                {{"a.ttf", "DejaVuSans.ttf"}, {"b.ttf", "DejaVuSans-Oblique.ttf"}},
                                "a.ttf"},
                    RegularCase{"BookAfterOblique",
                                {{"a.ttf", "DejaVuSans-BoldOblique.ttf"}, {"b.ttf", "DejaVuSans.ttf"}},
                                "b.ttf"}),
    [](const testing::TestParamInfo<RegularCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Face ids.

class FaceIds : public testing::Test
{
protected:
    // A family of the given name whose slots in `filled` (bit per slot)
    // hold "slotN".
    static QL::RCPtr<LFontFileInfo> MakeFamily(const char16_t* name, int filled)
    {
        QL::RCPtr<LFontFileInfo> family = LFontFileInfo::AddFamily();
        family->SetFamilyName(name);
        for (int32_t slot = 0; slot < 4; ++slot)
            if (filled & (1 << slot))
                family->SetPath(slot, QL::WString::Format(u"slot%d", slot));
        return family;
    }

    ScopedFontFolders m_fonts{{}, "Default Family"};
};

struct FallbackCase
{
    int filled;       // bit per slot: 1 regular, 2 bold, 4 italic, 8 bold italic
    int32_t style;    // the font's style
    const char* path; // what the style's face id opens
};

class SlotFallback : public FaceIds, public testing::WithParamInterface<FallbackCase>
{
};

TEST_P(SlotFallback, EmptySlotBorrowsNearestStyleForGood)
{
    const FallbackCase& c = GetParam();
    MakeFamily(u"Other", 15);
    QL::RCPtr<LFontFileInfo> family = MakeFamily(u"Fallback", c.filled);
    const QL::ConstRCPtr<QL::LFont> font = QL::LFont::Create(u"Fallback", 10.0f, c.style);
    const int32_t id = LFontFileInfo::GetFileID(font);
    const int32_t slot = c.style & 3;
    EXPECT_EQ(id, family->GetIndex() * 4 + slot);
    EXPECT_EQ(U8(LFontFileInfo::GetFilePath(id)), c.path);
    EXPECT_EQ(U8(family->GetPath(slot)), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, SlotFallback,
    testing::Values(FallbackCase{1, 0, "slot0"}, FallbackCase{2, 0, "slot1"}, FallbackCase{12, 0, "slot2"},
                    FallbackCase{8, 0, "slot3"}, FallbackCase{0, 0, ""},
                    FallbackCase{9, 1, "slot3"}, FallbackCase{5, 1, "slot0"}, FallbackCase{4, 1, "slot2"},
                    FallbackCase{11, 2, "slot3"}, FallbackCase{3, 2, "slot0"}, FallbackCase{2, 2, "slot1"},
                    FallbackCase{6, 3, "slot1"}, FallbackCase{5, 3, "slot2"}, FallbackCase{1, 3, "slot0"},
                    // Underline, strike-out and negative styles keep to the
                    // family's own four slots.
                    FallbackCase{15, 5, "slot1"}, FallbackCase{15, 14, "slot2"}, FallbackCase{15, -1, "slot3"},
                    FallbackCase{1, -4, "slot0"}));

TEST_F(FaceIds, FamilyNamesAreExactElseTheDefaultFont)
{
    QL::RCPtr<LFontFileInfo> upper = MakeFamily(u"ARIAL", 1);
    QL::RCPtr<LFontFileInfo> fallback = MakeFamily(u"Default Family", 1);
    QL::RCPtr<LFontFileInfo> arial = MakeFamily(u"Arial", 1);
    EXPECT_EQ(LFontFileInfo::GetFileID(QL::LFont::Create(u"Arial", 11.0f, 0)), arial->GetIndex() * 4);
    EXPECT_EQ(LFontFileInfo::GetFileID(QL::LFont::Create(u"ARIAL", 11.5f, 0)), upper->GetIndex() * 4);
    EXPECT_EQ(LFontFileInfo::GetFileID(QL::LFont::Create(u"arial", 11.0f, 1)), fallback->GetIndex() * 4 + 1);
}

TEST_F(FaceIds, FontObjectIsResolvedOnce)
{
    QL::RCPtr<LFontFileInfo> first = MakeFamily(u"Twice", 1);
    const QL::ConstRCPtr<QL::LFont> font = QL::LFont::Create(u"Twice", 13.0f, 0);
    ASSERT_EQ(LFontFileInfo::GetFileID(font), first->GetIndex() * 4);
    // A later family of that name would win a fresh search (last to first).
    MakeFamily(u"Twice", 1);
    EXPECT_EQ(LFontFileInfo::GetFileID(font), first->GetIndex() * 4);
}

TEST_F(FaceIds, NeitherFamilyNorDefaultInstalledThrows)
{
    MakeFamily(u"Something Else", 1);
    try {
        LFontFileInfo::GetFileID(QL::LFont::Create(u"Missing", 10.0f, 0));
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "Runtime Error : QL::LFontFileInfo::GetFileID : Renderer\\FontRenderer\\FontFileInfo : Line 464");
    }
    // A failing default-font lookup is the same case.
    m_fonts.Backend().SetDefaultFont({});
    MakeFamily(u"", 1);
    EXPECT_THROW(LFontFileInfo::GetFileID(QL::LFont::Create(u"Missing", 10.0f, 0)), std::runtime_error);
}

TEST_F(FaceIds, FilePathOutsideTheListIsEmpty)
{
    MakeFamily(u"Only", 15);
    EXPECT_EQ(U8(LFontFileInfo::GetFilePath(3)), "slot3");
    for (int32_t id : {-1, -4, 4, 400, INT32_MIN, INT32_MAX})
        EXPECT_TRUE(LFontFileInfo::GetFilePath(id).IsEmpty()) << id;
}

TEST(DefaultFont, ComesFromTheFontsServiceAtNinePoints)
{
    ScopedFontFolders fonts({}, "Some Sans");
    QL::WString name = u"stale";
    float size = -1.0f;
    int32_t style = 7;
    EXPECT_EQ(QL::GetApplicationServices().GetDefaultFont(name, size, style), S_OK);
    EXPECT_EQ(U8(name), "Some Sans");
    EXPECT_EQ(size, 9.0f);
    EXPECT_EQ(style, 0);

    fonts.Backend().SetDefaultFont({});
    EXPECT_EQ(QL::GetApplicationServices().GetDefaultFont(name, size, style), E_FAIL);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(size, 0.0f);
}

TEST(DefaultFont, SystemDefaultIsAFamilyTheSystemScanFinds)
{
    // The real fontconfig backend: its sans-serif family must be one of the
    // families read from its own folders, or the fallback could never work.
    LFontFileInfo::Clear();
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), S_OK);
    QL::WString name;
    float size = 0.0f;
    int32_t style = 0;
    ASSERT_EQ(QL::GetApplicationServices().GetDefaultFont(name, size, style), S_OK);
    EXPECT_EQ(size, 9.0f);
    EXPECT_EQ(LFontFileInfo::GetFileID(QL::LFont::Create(u"No Such Family Anywhere", 9.0f, 0)) % 4, 0);
    LFontFileInfo::Clear();
}

} // namespace
