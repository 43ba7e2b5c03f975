// Fonts: one shared object per (name, size, style), and line metrics fetched
// once from the application's measurement renderer.
#include "RecordingRenderer.h"

#include <ql/Font.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using QL::LFont;
using QLTest::FixedWidthRenderer;
using QLTest::ScopedMeasurementRenderer;

namespace {

// The font list keeps every font for the life of the process, with the
// metrics it fetched; a test about fetching needs a font nobody made before,
// also when the tests run twice in one process.
QL::WString FreshFontName(const std::u16string& stem)
{
    static int serial = 0;
    const std::string number = std::to_string(++serial);
    return QL::WString((stem + std::u16string(number.begin(), number.end())).c_str());
}

} // namespace

TEST(Font, OneObjectPerNameSizeAndStyleWhateverTheCase)
{
    const auto font = LFont::Create(u"FontTestArial", 12.0f, 0);
    EXPECT_EQ(LFont::Create(u"FontTestArial", 12.0f, 0).Get(), font.Get());
    const auto upper = LFont::Create(u"FONTTESTARIAL", 12.0f, 0);
    EXPECT_EQ(upper.Get(), font.Get());
    EXPECT_EQ(upper->GetName(), u"FontTestArial") << "the first creation's name stays";
    EXPECT_GE(LFont::GetFontList().IndexOf(QL::RCPtr<LFont>(font)), 0);
}

TEST(Font, EveryOtherSizeOrStyleIsANewFontWithTheNextId)
{
    const auto base = LFont::Create(u"FontTestIds", 12.0f, 0);
    const auto bold = LFont::Create(u"FontTestIds", 12.0f, 1);
    const auto larger = LFont::Create(u"FontTestIds", 12.5f, 0);
    EXPECT_NE(bold.Get(), base.Get());
    EXPECT_NE(larger.Get(), base.Get());
    EXPECT_EQ(LFont::GetUniqueID(bold), LFont::GetUniqueID(base) + 1);
    EXPECT_EQ(LFont::GetUniqueID(larger), LFont::GetUniqueID(bold) + 1);
    EXPECT_EQ(LFont::GetUniqueID(nullptr), 0);
    EXPECT_EQ(bold->GetStyle(), 1);
    EXPECT_EQ(larger->GetSize(), 12.5f);
}

TEST(Font, ANotANumberSizeNamesOneFont)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto first = LFont::Create(u"FontTestNaN", nan, 0);
    const uint32_t count = LFont::GetFontList().GetCount();
    const auto second = LFont::Create(u"FontTestNaN", nan, 0);
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(LFont::GetFontList().GetCount(), count) << "no font is added per request";
    EXPECT_EQ(first->GetSize(), 0.0f);
    EXPECT_TRUE(*first == *first);
}

TEST(Font, EqualityComparesNameExactlySizeAndStyle)
{
    const auto regular = LFont::Create(u"FontTestEq", 10.0f, 0);
    const auto italic = LFont::Create(u"FontTestEq", 10.0f, 2);
    const auto otherCase = LFont::Create(u"fonttesteq", 11.0f, 0);
    EXPECT_TRUE(*regular == *regular);
    EXPECT_FALSE(*regular == *italic);
    EXPECT_TRUE(*regular != *italic);
    EXPECT_FALSE(*regular == *otherCase);
}

TEST(FontMetrics, TheFirstMetricCallFetchesAllThreeOnce)
{
    auto renderer = FixedWidthRenderer::Create();
    ScopedMeasurementRenderer installed(renderer);
    const auto font = LFont::Create(FreshFontName(u"FontTestMetrics"), 10.0f, 0);
    EXPECT_EQ(font->GetAscent(), -16);
    EXPECT_EQ(renderer->metricCalls, 1);
    EXPECT_EQ(font->GetHeight(), 20);
    EXPECT_EQ(font->GetDescent(), 4);
    EXPECT_EQ(renderer->metricCalls, 1) << "kept after the first fetch";
}

TEST(FontMetrics, ARendererThatDoesNotAnswerIsAskedAgain)
{
    auto renderer = FixedWidthRenderer::Create();
    renderer->answersMetrics = false;
    ScopedMeasurementRenderer installed(renderer);
    const auto font = LFont::Create(FreshFontName(u"FontTestSilent"), 10.0f, 0);
    EXPECT_EQ(font->GetHeight(), -1);
    EXPECT_EQ(font->GetHeight(), -1);
    EXPECT_EQ(renderer->metricCalls, 2);
    renderer->answersMetrics = true;
    EXPECT_EQ(font->GetHeight(), 20);
    EXPECT_EQ(renderer->metricCalls, 3);
}

TEST(FontMetrics, WithoutAMeasurementRendererNothingIsFetched)
{
    const auto font = LFont::Create(FreshFontName(u"FontTestNoRenderer"), 10.0f, 0);
    EXPECT_EQ(font->GetHeight(), -1);
    EXPECT_EQ(font->GetAscent(), 0);
    auto renderer = FixedWidthRenderer::Create();
    ScopedMeasurementRenderer installed(renderer);
    EXPECT_EQ(font->GetHeight(), 20) << "fetched once a renderer answers";
}
