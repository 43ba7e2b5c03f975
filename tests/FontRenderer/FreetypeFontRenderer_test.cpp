// The FreeType font renderer over the installed DejaVu fonts, watched through
// a recording glyph processor.
#include "FontTestSupport.h"
#include "RecordingGlyphProcessor.h"
#include "FifoGuard.h"
#include "TempFolder.h"

#include <ql/ApplicationServices.h>
#include <ql/Font.h>
#include <ql/FontFileInfo.h>
#include <ql/FreetypeFontRenderer.h>
#include <ql/MeasurementRenderer.h>

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace fonttest;
using QL::ConstRCPtr;
using QL::LFont;
using QL::LFreetypeFontRenderer;
using QL::RCPtr;

namespace {

using Glyph = QL::LGlyphProcessor::SGlyphInfo;

class FreetypeRenderer : public testing::Test
{
protected:
    RCPtr<LFreetypeFontRenderer> MakeRenderer()
    {
        return RCPtr<LFreetypeFontRenderer>(new LFreetypeFontRenderer(m_processor, m_processor));
    }

    int32_t Render(const std::u16string& text, const char16_t* family, float size, int32_t flags = 15)
    {
        m_processor->Reset();
        return m_renderer->RenderText(QL::WString(text.c_str()), LFont::Create(family, size, 0), m_processor, 0, 0.0f,
                                      flags);
    }

    std::vector<float> Pens() const
    {
        std::vector<float> pens;
        for (const Glyph& glyph : m_processor->glyphs)
            pens.push_back(glyph.penX);
        return pens;
    }

    ScopedFontFolders m_fonts{{kDejaVuFolder}, "DejaVu Sans"};
    RCPtr<RecordingGlyphProcessor> m_processor{new RecordingGlyphProcessor};
    RCPtr<LFreetypeFontRenderer> m_renderer = MakeRenderer();
};

struct MetricsCase
{
    const char16_t* family;
    float size;
    int32_t height, ascent, descent;
};

class FreetypeMetrics : public FreetypeRenderer, public testing::WithParamInterface<MetricsCase>
{
};

TEST_P(FreetypeMetrics, LineMetricsInWholePixels)
{
    const MetricsCase& c = GetParam();
    int32_t height = 0, ascent = 0, descent = 0;
    ASSERT_EQ(m_renderer->GetFontMetrics(LFont::Create(c.family, c.size, 0), &height, &ascent, &descent), S_OK);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(ascent, c.ascent);
    EXPECT_EQ(descent, c.descent);
}

INSTANTIATE_TEST_SUITE_P(DejaVu, FreetypeMetrics,
                         testing::Values(MetricsCase{u"DejaVu Sans", 12.0f, 19, -15, 4},
                                         MetricsCase{u"DejaVu Sans", 9.0f, 15, -12, 3},
                                         MetricsCase{u"DejaVu Sans", 7.5f, 13, -10, 3},
                                         MetricsCase{u"DejaVu Sans", 24.0f, 38, -30, 8},
                                         MetricsCase{u"DejaVu Sans Mono", 12.0f, 19, -15, 4},
                                         // Not installed: the default family answers.
                                         MetricsCase{u"Arial", 12.0f, 19, -15, 4}));

struct WalkCase
{
    const char* name;
    const char16_t* family;
    float size;
    std::u16string text;
    std::vector<float> pens;
};

class FreetypeWalk : public FreetypeRenderer, public testing::WithParamInterface<WalkCase>
{
};

TEST_P(FreetypeWalk, PenMovesByAdvanceAndKerning)
{
    const WalkCase& c = GetParam();
    EXPECT_EQ(Render(c.text, c.family, c.size), static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(Pens(), c.pens);
}

INSTANTIATE_TEST_SUITE_P(
    DejaVu, FreetypeWalk,
    testing::Values(
        // Kerning pairs of a kerning face: A-V and T-o pull together.
        WalkCase{"SansAV12", u"DejaVu Sans", 12.0f, u"AV", {0.0f, 10.0f}},
        WalkCase{"SansAV24", u"DejaVu Sans", 24.0f, u"AV", {0.0f, 20.0f}},
        WalkCase{"SansTo12", u"DejaVu Sans", 12.0f, u"To", {1.0f, 9.0f}},
        // A face without kerning moves by advances only.
        WalkCase{"MonoAV12", u"DejaVu Sans Mono", 12.0f, u"AV", {0.0f, 10.0f}},
        WalkCase{"MonoJ12", u"DejaVu Sans Mono", 12.0f, u"jA", {0.0f, 10.0f}},
        // A first glyph reaching left of the pen is shifted to start at 0.
        WalkCase{"SansFirstJ", u"DejaVu Sans", 12.0f, u"jA", {1.0f, 5.0f}},
        WalkCase{"SerifFirstA", u"DejaVu Serif", 12.0f, u"A", {1.0f}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST_F(FreetypeRenderer, CharacterWithoutGlyphIsSkippedWithoutMovingPenOrPosition)
{
    EXPECT_EQ(Render(u"A\uE000B", u"DejaVu Sans Mono", 12.0f), 3);
    ASSERT_EQ(m_processor->glyphs.size(), 2u);
    EXPECT_EQ(m_processor->glyphs[0].position, 0u);
    EXPECT_EQ(m_processor->glyphs[1].character, static_cast<uint32_t>(u'B'));
    EXPECT_EQ(m_processor->glyphs[1].penX, 10.0f);
    EXPECT_EQ(m_processor->glyphs[1].position, 1u);  // the skipped character did not advance it

    EXPECT_EQ(Render(u"\uE000", u"DejaVu Sans Mono", 12.0f), 1);
    EXPECT_EQ(m_processor->calls, (std::vector<std::string>{"begin", "lookup", "end"}));
}

TEST_F(FreetypeRenderer, EmptyTextBracketsNothing)
{
    EXPECT_EQ(Render(u"", u"DejaVu Sans", 12.0f), 0);
    EXPECT_EQ(m_processor->calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(m_processor->flags, 15);
}

TEST_F(FreetypeRenderer, GlyphRecordCarriesBoxAdvanceAndCoverage)
{
    ASSERT_EQ(Render(u"A", u"DejaVu Sans", 12.0f), 1);
    ASSERT_EQ(m_processor->glyphs.size(), 1u);
    const Glyph& a = m_processor->glyphs[0];
    EXPECT_EQ(a.character, static_cast<uint32_t>(u'A'));
    EXPECT_NE(a.glyphIndex, 0u);
    EXPECT_EQ(a.advanceX, 704);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, -12);
    EXPECT_EQ(a.right, 11);
    EXPECT_EQ(a.bottom, 0);
    ASSERT_TRUE(a.bitmap);
    EXPECT_EQ(a.bitmap->GetWidth(), a.right - a.left);
    EXPECT_EQ(a.bitmap->GetHeight(), a.bottom - a.top);
}

// Coverage values of every glyph of "AVxo" at a size.
std::set<int> CoverageValues(const std::vector<Glyph>& glyphs)
{
    std::set<int> values;
    for (const Glyph& glyph : glyphs) {
        if (!glyph.bitmap)
            continue;
        for (int32_t y = 0; y < glyph.bitmap->GetHeight(); ++y)
            for (int32_t x = 0; x < glyph.bitmap->GetWidth(); ++x)
                values.insert(*glyph.bitmap->GetPixelAddress(x, y));
    }
    return values;
}

TEST_F(FreetypeRenderer, BelowEightPointsGlyphsAreMonochrome)
{
    Render(u"AVxo", u"DejaVu Sans", 7.5f);
    EXPECT_EQ(CoverageValues(m_processor->glyphs), (std::set<int>{0, 255}));

    Render(u"AVxo", u"DejaVu Sans", 8.0f);
    const std::set<int> grey = CoverageValues(m_processor->glyphs);
    EXPECT_GT(grey.size(), 2u);
    EXPECT_TRUE(grey.count(0));
}

TEST_F(FreetypeRenderer, KnownGlyphsAreNeitherLoadedNorRasterised)
{
    m_processor->needs = 0;
    m_processor->known.glyphIndex = 1;
    m_processor->known.advanceX = 5 * 64;
    m_processor->known.right = 4;
    EXPECT_EQ(Render(u"abc", u"DejaVu Sans Mono", 12.0f), 3);
    EXPECT_EQ(Pens(), (std::vector<float>{0.0f, 5.0f, 10.0f}));
    for (const Glyph& glyph : m_processor->glyphs) {
        EXPECT_FALSE(glyph.bitmap);
        EXPECT_EQ(glyph.right, 4);
    }
}

TEST_F(FreetypeRenderer, MissingFamilyAndDefaultDrawNothingWithoutThrowing)
{
    m_fonts.Backend().SetDefaultFont({"Not Installed", 9.0f, 0});
    EXPECT_EQ(Render(u"text", u"Also Missing", 12.0f), 0);
    EXPECT_TRUE(m_processor->calls.empty());
    int32_t height = -7, ascent = -7, descent = -7;
    EXPECT_EQ(m_renderer->GetFontMetrics(LFont::Create(u"Also Missing", 12.0f, 0), &height, &ascent, &descent),
              E_FAIL);
    EXPECT_EQ(height, -7);
    EXPECT_EQ(ascent, -7);
    EXPECT_EQ(descent, -7);
}

TEST_F(FreetypeRenderer, NoFontMeasuresAnEmptyBox)
{
    // A size without a face, after a text that was measured: no stale box.
    EXPECT_GT(m_renderer->MeasureText(QL::WString(u"WWWW"), LFont::Create(u"DejaVu Sans", 12.0f, 0)).width, 40.0f);
    EXPECT_EQ(m_renderer->MeasureText(QL::WString(u"i"), LFont::Create(u"DejaVu Sans", 0.0f, 0)),
              (QL::RectF{0, 0, 0, 0}));
    // After a real measure, so that its bounds cannot pass for the answer.
    EXPECT_GT(m_renderer->MeasureText(QL::WString(u"text"), LFont::Create(u"DejaVu Sans", 12.0f, 0)).width, 0.0f);
    EXPECT_EQ(m_renderer->MeasureText(QL::WString(u"text"), nullptr), (QL::RectF{0, 0, 0, 0}));
}

TEST_F(FreetypeRenderer, UnusableSizesFail)
{
    for (float size : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), 1.0e9f}) {
        EXPECT_EQ(m_renderer->GetFontMetrics(LFont::Create(u"DejaVu Sans", size, 0), nullptr, nullptr, nullptr),
                  E_FAIL)
            << size;
    }
}

TEST_F(FreetypeRenderer, SecondRendererSharesFreetypeAndOutlivesTheFirst)
{
    EXPECT_EQ(LFreetypeFontRenderer::GetSharedUserCount(), 1);
    RCPtr<LFreetypeFontRenderer> second = MakeRenderer();
    EXPECT_EQ(LFreetypeFontRenderer::GetSharedUserCount(), 2);
    m_renderer = nullptr;
    EXPECT_EQ(LFreetypeFontRenderer::GetSharedUserCount(), 1);
    int32_t height = 0;
    EXPECT_EQ(second->GetFontMetrics(LFont::Create(u"DejaVu Serif", 12.0f, 3), &height, nullptr, nullptr), S_OK);
    EXPECT_EQ(height, 20);  // the bold italic face: ascent 16, descent 4
    EXPECT_EQ(second->RenderText(u"Ok", LFont::Create(u"DejaVu Sans", 12.0f, 0), m_processor, 0, 0.0f, 15), 2);
    second = nullptr;
    EXPECT_EQ(LFreetypeFontRenderer::GetSharedUserCount(), 0);
    EXPECT_EQ(QL::LFontFileInfo::GetFontFileList().GetCount(), 0u);
}

// The application's measurement renderer answering with a FreeType renderer,
// as a window's renderer would: fonts take their ascent and descent from it.
class FreetypeMeasurement final : public QL::LMeasurementRenderer, public QL::IApplicationServices
{
public:
    explicit FreetypeMeasurement(RCPtr<LFreetypeFontRenderer> renderer) : m_renderer(std::move(renderer)) {}

    QLRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t* height, int32_t* ascent,
                            int32_t* descent) const override
    {
        return m_renderer->GetFontMetrics(font, height, ascent, descent);
    }
    QL::RectF MeasureText(const QL::WString& text, const ConstRCPtr<LFont>& font) const override
    {
        return m_renderer->MeasureText(text, font);
    }
    ConstRCPtr<QL::LMeasurementRenderer> GetMeasurementRenderer() const override { return this; }

private:
    RCPtr<LFreetypeFontRenderer> m_renderer;
};

struct MeasureCase
{
    const char* name;
    float size;
    std::u16string text;
    QL::RectF box;
};

class FreetypeMeasure : public FreetypeRenderer, public testing::WithParamInterface<MeasureCase>
{
};

TEST_P(FreetypeMeasure, BoxSpansGlyphsAndTheFontsLine)
{
    RCPtr<FreetypeMeasurement> measurement(new FreetypeMeasurement(m_renderer));
    const QL::IApplicationServices* previous = QL::SetApplicationServices(measurement.Get());
    const ConstRCPtr<LFont> font = LFont::Create(u"DejaVu Sans", GetParam().size, 0);
    m_processor->Reset();
    const QL::RectF box = m_renderer->MeasureText(QL::WString(GetParam().text.c_str()), font);
    QL::SetApplicationServices(previous);
    EXPECT_EQ(m_processor->flags, 3);
    EXPECT_EQ(box, GetParam().box);
}

// DejaVu Sans at 12 points: ascent -15, descent 4; A and V 11 pixels wide
// and apart, kerned by -1; j reaches 1 pixel left of its pen and 3 below.
// At 24 points: ascent -30, descent 8, A and V 22 apart, kerned by -2. At 9
// points: ascent -12, descent 3, A and V 8 apart and not kerned.
INSTANTIATE_TEST_SUITE_P(DejaVuSans, FreetypeMeasure,
                         testing::Values(MeasureCase{"Kerned12", 12.0f, u"AV", {0.0f, -15.0f, 22.0f, 19.0f}},
                                         MeasureCase{"Kerned24", 24.0f, u"AV", {0.0f, -30.0f, 43.0f, 38.0f}},
                                         MeasureCase{"Unkerned9", 9.0f, u"AV", {0.0f, -12.0f, 17.0f, 15.0f}},
                                         MeasureCase{"ShiftedFirstGlyph", 12.0f, u"j", {0.0f, -15.0f, 6.0f, 19.0f}},
                                         MeasureCase{"Empty", 12.0f, u"", {0.0f, -15.0f, 1.0f, 19.0f}}),
                         [](const testing::TestParamInfo<MeasureCase>& info) { return std::string(info.param.name); });

TEST(FreetypeFirstFamily, FaceIdZeroOpens)
{
    // The only family is family 0, and its regular face has face id 0.
    qltest::TempFolder folder;
    folder.Write("only.ttf", ReadBytes(kDejaVuFolder + "/DejaVuSans.ttf"));
    ScopedFontFolders fonts({folder.Path()}, "DejaVu Sans");
    RCPtr<RecordingGlyphProcessor> processor(new RecordingGlyphProcessor);
    RCPtr<LFreetypeFontRenderer> renderer(new LFreetypeFontRenderer(processor, processor));
    const ConstRCPtr<LFont> font = LFont::Create(u"DejaVu Sans", 12.0f, 0);
    ASSERT_EQ(QL::LFontFileInfo::GetFileID(font), 0);
    int32_t height = 0;
    EXPECT_EQ(renderer->GetFontMetrics(font, &height, nullptr, nullptr), S_OK);
    EXPECT_EQ(height, 19);
}

TEST(FreetypeFirstFamily, AFontFileReplacedByAPipeFailsWithoutWaiting)
{
    // Listed while it was a font, then swapped for a pipe that no one writes.
    qltest::TempFolder folder;
    const std::string path = folder.Write("only.ttf", ReadBytes(kDejaVuFolder + "/DejaVuSans.ttf"));
    ScopedFontFolders fonts({folder.Path()}, "DejaVu Sans");
    RCPtr<RecordingGlyphProcessor> processor(new RecordingGlyphProcessor);
    RCPtr<LFreetypeFontRenderer> renderer(new LFreetypeFontRenderer(processor, processor));
    const ConstRCPtr<LFont> font = LFont::Create(u"DejaVu Sans", 12.0f, 0);
    ASSERT_EQ(QL::LFontFileInfo::GetFileID(font), 0);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_TRUE(qltest::MakeFifo(path));
    const auto result = qltest::ReadUnlessBlocked(path, [&] {
        int32_t height = -7;
        const QLRESULT status = renderer->GetFontMetrics(font, &height, nullptr, nullptr);
        return std::make_pair(status, height);
    });
    ASSERT_TRUE(result.has_value()) << "opening the font waited for a writer";
    EXPECT_EQ(result->first, E_FAIL);
    EXPECT_EQ(result->second, -7);
}

} // namespace
