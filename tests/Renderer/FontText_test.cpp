// Laid-out text against a measurement renderer with known glyph widths: every
// character 10 pixels wide except 'i' (4) and '-' (6), lines 20 pixels high.
#include "RecordingRenderer.h"

#include <ql/Font.h>
#include <ql/FontText.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using QL::LFont;
using QL::LFontText;
using QL::RectF;
using QLTest::FixedWidthRenderer;
using QLTest::ScopedMeasurementRenderer;

namespace QL {
void PrintTo(const RectF& r, std::ostream* out)
{
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
} // namespace QL

namespace {

QL::ConstRCPtr<LFont> TestFont()
{
    return LFont::Create(u"FontTextFixed", 10.0f, 0);
}

// A fixed-width renderer installed as the application's.
class FontTextTest : public ::testing::Test
{
protected:
    QL::RCPtr<FixedWidthRenderer> renderer = FixedWidthRenderer::Create();
    ScopedMeasurementRenderer installed{renderer};

    QL::RCPtr<LFontText> Make(const std::u16string& text, int32_t width, int32_t height, bool wrap,
                              float horizontal = 0, float vertical = 0)
    {
        QL::RCPtr<LFontText> t(new LFontText(QL::WString(text.c_str()), TestFont()));
        t->SetBoxSize(width, height);
        t->SetWrap(wrap);
        t->SetAlignment(horizontal, vertical);
        return t;
    }

    static std::vector<std::u16string> Lines(LFontText& t)
    {
        std::vector<std::u16string> lines;
        for (uint32_t i = 0; i < t.GetLineCount(); ++i)
            lines.emplace_back(t.GetLine(i).View());
        return lines;
    }
    static std::vector<RectF> Rects(LFontText& t)
    {
        std::vector<RectF> rects;
        for (uint32_t i = 0; i < t.GetLineCount(); ++i)
            rects.push_back(t.GetLineRect(i));
        return rects;
    }
};

struct LayoutCase {
    const char* name;
    std::u16string text;
    int32_t boxWidth;
    int32_t boxHeight;
    bool wrap;
    float horizontal;
    float vertical;
    std::vector<std::u16string> lines;
    std::vector<RectF> rects;
};

class LayoutTable : public FontTextTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(LayoutTable, LinesAndRectangles)
{
    const LayoutCase& c = GetParam();
    auto text = Make(c.text, c.boxWidth, c.boxHeight, c.wrap, c.horizontal, c.vertical);
    EXPECT_EQ(Lines(*text), c.lines);
    EXPECT_EQ(Rects(*text), c.rects);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTable,
    ::testing::Values(
        // An empty text is one empty line, placed by the alignment.
        LayoutCase{"empty_text", u"", 100, 50, false, 0.5f, 0, {u""}, {{50, 0, 0, 0}}},
        LayoutCase{"empty_text_wrapped", u"", 100, 50, true, 1, 1, {u""}, {{100, 30, 0, 0}}},
        // The blank between the words does not start the second line.
        LayoutCase{"two_words", u"aaaa bbbb", 60, 40, true, 0, 0, {u"aaaa", u"bbbb"},
                   {{0, 0, 40, 20}, {0, 20, 40, 20}}},
        LayoutCase{"two_words_unwrapped", u"aaaa bbbb", 60, 40, false, 0, 0, {u"aaaa bbbb"}, {{0, 0, 90, 20}}},
        LayoutCase{"two_words_centred_block", u"aaaa bbbb", 60, 100, true, 0.5f, 0.5f, {u"aaaa", u"bbbb"},
                   {{10, 30, 40, 20}, {10, 50, 40, 20}}},
        LayoutCase{"word_wider_than_box", u"abcdefghkl", 50, 20, true, 0, 0, {u"abcdefghkl"}, {{0, 0, 100, 20}}},
        LayoutCase{"word_wider_than_box_right_aligned", u"abcdefghkl", 50, 20, true, 1, 0, {u"abcdefghkl"},
                   {{-50, 0, 100, 20}}},
        LayoutCase{"break_after_hyphen", u"well-known", 60, 40, true, 0, 0, {u"well-", u"known"},
                   {{0, 0, 46, 20}, {0, 20, 50, 20}}},
        // A hyphen as the last character is no break point.
        LayoutCase{"hyphen_at_the_end", u"abcdefgh-", 50, 20, true, 0, 0, {u"abcdefgh-"}, {{0, 0, 86, 20}}},
        // After the last fitting blank, a later hyphen that also fits wins.
        LayoutCase{"hyphen_after_blank_fits", u"aa bb-cc", 60, 40, true, 0, 0, {u"aa bb-", u"cc"},
                   {{0, 0, 56, 20}, {0, 20, 20, 20}}},
        LayoutCase{"hyphen_after_blank_too_wide", u"aa bb-cc", 50, 40, true, 0, 0, {u"aa", u"bb-cc"},
                   {{0, 0, 20, 20}, {0, 20, 46, 20}}},
        // The whole-text test is strict, the part tests are not.
        LayoutCase{"exactly_box_wide_is_broken", u"aaa bb", 60, 40, true, 0, 0, {u"aaa", u"bb"},
                   {{0, 0, 30, 20}, {0, 20, 20, 20}}},
        LayoutCase{"just_under_box_fits", u"aaa bb", 61, 40, true, 0, 0, {u"aaa bb"}, {{0, 0, 60, 20}}},
        LayoutCase{"part_exactly_box_wide_fits", u"aaa bbb cc", 70, 40, true, 0, 0, {u"aaa bbb", u"cc"},
                   {{0, 0, 70, 20}, {0, 20, 20, 20}}},
        LayoutCase{"empty_paragraph_kept", u"ab\n\ncd", 100, 60, true, 0, 0, {u"ab", u"", u"cd"},
                   {{0, 0, 20, 20}, {0, 20, 0, 0}, {0, 40, 20, 20}}},
        LayoutCase{"paragraphs_unwrapped", u"ab\n\ncd", 100, 60, false, 0, 0, {u"ab", u"", u"cd"},
                   {{0, 0, 20, 20}, {0, 20, 0, 0}, {0, 40, 20, 20}}},
        // Blanks left after the last word make no line of their own.
        LayoutCase{"trailing_blank", u"aaaa ", 45, 20, true, 0, 0, {u"aaaa"}, {{0, 0, 40, 20}}},
        LayoutCase{"blank_at_the_start_only", u" abcdefgh", 50, 20, true, 0, 0, {u" abcdefgh"}, {{0, 0, 90, 20}}},
        LayoutCase{"three_lines_narrow_glyphs", u"iiii iiii iiii", 43, 60, true, 0, 0,
                   {u"iiii iiii", u"iiii"}, {{0, 0, 42, 20}, {0, 20, 16, 20}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(FontTextTest, LayoutIsMeasuredOnceAndRedoneAfterAChange)
{
    auto text = Make(u"aaaa bbbb", 60, 40, true);
    EXPECT_EQ(text->GetLineCount(), 2u);
    const int measured = renderer->measureCalls;
    EXPECT_EQ(text->GetLineCount(), 2u);
    EXPECT_EQ(text->GetLineRect(1), (RectF{0, 20, 40, 20}));
    EXPECT_EQ(renderer->measureCalls, measured) << "a laid-out text is not measured again";

    text->SetBoxSize(60, 40);
    EXPECT_EQ(text->GetLineCount(), 2u);
    EXPECT_EQ(renderer->measureCalls, measured) << "an unchanged box keeps the layout";
    text->SetBoxSize(200, 40);
    EXPECT_EQ(text->GetLineCount(), 1u);
    text->SetWrap(false);
    text->SetText(u"a\nb\nc");
    EXPECT_EQ(text->GetLineCount(), 3u);
    text->SetAlignment(1, 0);
    EXPECT_EQ(text->GetLineRect(2), (RectF{190, 40, 10, 20}));
}

// A font is a change when exactly one side is null or face, size or style
// differ; an equal font in another object keeps the lines but is held.
TEST_F(FontTextTest, SettersSayWhetherTheyChangedTheLayout)
{
    const QL::ConstRCPtr<LFont> base = LFont::Create(u"FontTextFixed", 10.0f, 0);
    const struct {
        const char* name;
        QL::ConstRCPtr<LFont> before;
        QL::ConstRCPtr<LFont> after;
        bool changed;
    } cases[] = {
        {"same object", base, base, false},
        {"equal font, other object", base, LFont::Create(u"FontTextFixed", 10.0f, 0), false},
        {"other face", base, LFont::Create(u"FontTextOther", 10.0f, 0), true},
        {"other size", base, LFont::Create(u"FontTextFixed", 11.0f, 0), true},
        {"other style", base, LFont::Create(u"FontTextFixed", 10.0f, 1), true},
        {"font to none", base, nullptr, true},
        {"none to font", nullptr, base, true},
        {"none to none", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        const QL::RCPtr<LFontText> text = LFontText::Create(u"aaaa", c.before);
        text->SetBoxSize(100, 20);
        ASSERT_EQ(text->GetLineCount(), 1u) << c.name;
        const int measured = renderer->measureCalls;
        EXPECT_EQ(text->SetFont(c.after), c.changed) << c.name;
        EXPECT_EQ(text->GetFont().Get(), c.after.Get()) << c.name << ": the new reference is held";
        text->GetLineCount();
        EXPECT_EQ(renderer->measureCalls != measured, c.changed) << c.name << ": lines laid out again";
    }

    const QL::RCPtr<LFontText> text = LFontText::Create(u"ab", base);
    EXPECT_FALSE(text->SetText(QL::WString(u"ab")));
    EXPECT_TRUE(text->SetText(QL::WString(u"abc")));
    EXPECT_EQ(text->GetText(), QL::WString(u"abc"));
}

TEST_F(FontTextTest, ALineRectBeyondTheCountIsZero)
{
    auto text = Make(u"a\nb", 100, 40, false);
    EXPECT_EQ(text->GetLineRect(1), (RectF{0, 20, 10, 20}));
    EXPECT_EQ(text->GetLineRect(2), (RectF{}));
    EXPECT_EQ(text->GetLineRect(1000), (RectF{}));
}

TEST_F(FontTextTest, TheExtentReachesFromTheOrigin)
{
    struct Case {
        std::u16string text;
        int32_t boxWidth, boxHeight;
        float horizontal, vertical;
        int32_t width, height;
    };
    const Case cases[] = {
        {u"abcde", 70, 20, 0.5f, 0, 60, 20},     // one line at x = 10, width 50
        {u"abcde", 70, 100, 0, 0.5f, 50, 60},    // the block starts at y = 40
        {u"abcde", 30, 20, 1, 0, 50, 20},        // a line from x = -20 to 30
        {u"ab\nabcd", 100, 40, 0, 0, 40, 40},    // the widest line and both heights
        {u"a", 15, 20, 0.5f, 0, 13, 20},         // 2.5 + 10 = 12.5 rounds away from zero
    };
    for (const Case& c : cases) {
        auto text = Make(c.text, c.boxWidth, c.boxHeight, false, c.horizontal, c.vertical);
        int32_t width = -1, height = -1;
        text->GetTextExtent(width, height);
        EXPECT_EQ(width, c.width) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(height, c.height) << std::string(c.text.begin(), c.text.end());
    }
}

TEST_F(FontTextTest, UnwrappedWidthIsTheWidestParagraphRoundedUp)
{
    struct Case {
        std::u16string text;
        float bearing;
        int32_t width;
    };
    const Case cases[] = {
        {u"ab\nabcd\na", 0, 40},
        {u"iii", 0, 12},
        {u"", 0, 0},
        {u"abcd", 0.5f, 41},  // a box starting right of the baseline start adds its x
        {u"abcd", 0.005f, 40},  // 40.005 + 0.99 stays below 41
        {u"abcd", 0.2f, 41},    // 40.2 + 0.99 passes 41 (a half would not)
    };
    for (const Case& c : cases) {
        renderer->bearing = c.bearing;
        auto text = Make(c.text, 5, 5, true);
        EXPECT_EQ(text->GetUnwrappedWidth(), c.width) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(text->GetLineCount(), text->GetLineCount());
    }
}

TEST_F(FontTextTest, HeightForWidthLeavesTheStoredLayoutAlone)
{
    auto text = Make(u"aaaa bbbb cccc", 500, 100, true);
    EXPECT_EQ(text->GetLineCount(), 1u);
    EXPECT_EQ(text->GetHeightForWidth(50), 60);
    EXPECT_EQ(text->GetLineCount(), 1u);
    EXPECT_EQ(text->GetLine(0), u"aaaa bbbb cccc");
    EXPECT_EQ(text->GetHeightForWidth(100), 40);
    EXPECT_EQ(text->GetHeightForWidth(1000), 20);

    auto unwrapped = Make(u"a\nb\nc", 5, 100, false);
    EXPECT_EQ(unwrapped->GetHeightForWidth(1), 60) << "paragraphs only, whatever the width";
}

TEST(FontTextWithoutRenderer, LaysOutWithoutMeasuring)
{
    QL::RCPtr<LFontText> text(new LFontText(u"aaaa bbbb", LFont::Create(u"FontTextNoRenderer", 10.0f, 0)));
    text->SetWrap(true);
    text->SetBoxSize(10, 10);
    EXPECT_EQ(text->GetLineCount(), 1u);
    EXPECT_EQ(text->GetUnwrappedWidth(), 0);
    QL::RCPtr<LFontText> noFont(new LFontText(u"a\nb", nullptr));
    EXPECT_EQ(noFont->GetLineCount(), 2u);
    EXPECT_EQ(noFont->GetHeightForWidth(10), 0);
    // A font nobody measured yet has no height: its lines do not step upwards.
    const QL::RCPtr<LFontText> unmeasured = LFontText::Create(u"a\nb\nc", LFont::Create(u"FontTextNoRenderer", 10.0f, 0));
    unmeasured->SetBoxSize(10, 10);
    EXPECT_EQ(unmeasured->GetHeightForWidth(10), 0);
    ASSERT_EQ(unmeasured->GetLineCount(), 3u);
    EXPECT_GE(unmeasured->GetLineRect(2).y, unmeasured->GetLineRect(0).y);
}

TEST(UnionRect, CoversBothAndReportsANonEmptyResult)
{
    struct Case {
        RectF a, b, out;
        bool nonEmpty;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {20, 5, 10, 10}, {0, 0, 30, 15}, true},
        {{-5, -5, 1, 1}, {2, 3, 4, 5}, {-5, -5, 11, 13}, true},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {{0, 0, 0, 0}, {0, 0, 5, 0}, {0, 0, 5, 0}, false},  // a line has no area
        {{0, 0, 1.0e-7f, 1}, {0, 0, 0, 0}, {0, 0, 1.0e-7f, 1}, false},
        {{0, 0, 2.0e-7f, 1}, {0, 0, 0, 0}, {0, 0, 2.0e-7f, 1}, true},
    };
    for (const Case& c : cases) {
        RectF out{99, 99, 99, 99};
        EXPECT_EQ(QL::UnionRect(out, c.a, c.b), c.nonEmpty);
        EXPECT_EQ(out, c.out);
    }
}

} // namespace
