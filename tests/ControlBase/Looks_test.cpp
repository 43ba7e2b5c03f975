// Visual parts and looks on their own: building from descriptors, drawing by
// resize type, the colour under a point, layout of docked parts and the text
// box, label text and overlays.
#include "PaintingSupport.h"

#include <ql/Bitmap.h>
#include <ql/Exception.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace painting_test {
namespace {

using qlharness::DrawOp;
using qlharness::RecordingRenderer;
using QL::LVisualPartDescriptor;
using QL::PointD;
using QL::PointL;
using QL::RectL;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

// A bitmap whose pixel (x, y) is opaque with red x and green y, or the given
// pixels when listed.
RCPtr<QL::LBitmap> Numbered(int32_t w, int32_t h, bool transparent = false)
{
    RCPtr<QL::LBitmap> bitmap = QL::LBitmap::CreateFilledBitmap(PointL{w, h}, QL::Color());
    ConstRCPtr<QL::LBitmapData> lock(
        new QL::LBitmapData(ConstRCPtr<QL::LBitmap>(bitmap), QL::LBitmap::LockRead | QL::LBitmap::LockWrite));
    auto& data = const_cast<QL::LBitmapData&>(*lock.Get());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            *data.GetPixelAddress(x, y) = transparent ? 0u : (0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8);
    return bitmap;
}

void SetPixel(const RCPtr<QL::LBitmap>& bitmap, int32_t x, int32_t y, uint32_t argb)
{
    ConstRCPtr<QL::LBitmapData> lock(
        new QL::LBitmapData(ConstRCPtr<QL::LBitmap>(bitmap), QL::LBitmap::LockRead | QL::LBitmap::LockWrite));
    *const_cast<QL::LBitmapData&>(*lock.Get()).GetPixelAddress(x, y) = argb;
}

RCPtr<QL::LVisualPart> PartOf(const ConstRCPtr<QL::LBitmap>& bitmap, int32_t resize)
{
    return QL::LVisualPart::CreateFromBitmap(bitmap, resize);
}

RCPtr<QL::LVisualPart> FillOf(uint32_t argb, int32_t w, int32_t h, int32_t resize, float alphaMod = 1.0f)
{
    return RCPtr<QL::LVisualPart>(
        new QL::LVisualPart(QL::WString(u"f"), nullptr, resize, Solid(argb), PointL{w, h}, alphaMod, nullptr));
}

class PartsTest : public ::testing::Test
{
protected:
    PartsTest() { renderer->BeginFrame(200, 200); }
    ~PartsTest() override { renderer->EndFrame(); }

    qlharness::TestApplication app;
    RCPtr<RecordingRenderer> renderer = RecordingRenderer::Create();
};

TEST_F(PartsTest, FillsFollowTheResizeTypeAndTheAlphaModifier)
{
    struct Case
    {
        int32_t resize;
        float alphaMod;
        bool drawn;
        QL::RectD rect;
        uint32_t argb;
    };
    const Case cases[] = {
        {LVisualPartDescriptor::ResizeCenter, 1.0f, true, {7, 7, 10, 10}, kRed},  // (25 - 10) / 2 = 7
        {LVisualPartDescriptor::ResizeStretch, 1.0f, true, {0, 0, 25, 25}, kRed},
        {LVisualPartDescriptor::ResizeTile, 1.0f, true, {0, 0, 25, 25}, kRed},
        {LVisualPartDescriptor::ResizeStretch, 0.5f, true, {0, 0, 25, 25}, 0x80FF0000u},
        {LVisualPartDescriptor::ResizeStretch, 0.0f, false, {}, 0},
    };
    for (const Case& c : cases) {
        renderer->ClearOps();
        const auto part = FillOf(kRed, 10, 10, c.resize, c.alphaMod);
        EXPECT_EQ(part->Draw(renderer, PointD{25, 25}), S_OK);
        ASSERT_EQ(renderer->GetOps().size(), c.drawn ? 1u : 0u) << c.resize << " " << c.alphaMod;
        if (c.drawn) {
            EXPECT_EQ(renderer->GetOps()[0].rect, c.rect) << c.resize;
            EXPECT_EQ(renderer->GetOps()[0].argb, c.argb) << c.resize;
        }
    }
}

TEST_F(PartsTest, APartWithNothingToShowDrawsNothingAndIsTransparent)
{
    // A missing picture without a colorizer: nothing drawn, nothing thrown.
    const RCPtr<QL::LVisualPart> empty(
        new QL::LVisualPart(QL::WString(u"e"), nullptr, 0, nullptr, PointL{4, 4}, 1.0f, nullptr));
    EXPECT_EQ(empty->Draw(renderer, PointD{10, 10}), S_FALSE);
    EXPECT_EQ(empty->Draw(renderer, PointD{10, 10}), S_FALSE);
    EXPECT_TRUE(renderer->GetOps().empty());
    EXPECT_EQ(empty->GetColorAtPoint(PointL{1, 1}), QL::kTransparentWhite);

    // A gradient the bitmap library cannot make: the part is built, shows
    // nothing and answers transparent.
    const ConstRCPtr<QL::LColorizer> gradient(new QL::LColorizer(
        QL::WString(u"g"), QL::LColorizer::LinearGradient, QL::Color::FromARGB(kRed), QL::Color::FromARGB(kBlue), 0,
        0, 1, 1));
    RCPtr<QL::LVisualPart> graded;
    ASSERT_NO_THROW(graded = RCPtr<QL::LVisualPart>(
                        new QL::LVisualPart(QL::WString(u"g"), nullptr, 0, gradient, PointL{4, 4}, 1.0f, nullptr)));
    EXPECT_EQ(graded->Draw(renderer, PointD{4, 4}), S_FALSE);
    EXPECT_EQ(graded->GetColorAtPoint(PointL{1, 1}), QL::kTransparentWhite);
    EXPECT_TRUE(renderer->GetOps().empty());
}

TEST_F(PartsTest, ColourAtAPointOfATargetFollowsTheResizeType)
{
    const RCPtr<QL::LBitmap> eight = Numbered(8, 8);
    const RCPtr<QL::LBitmap> sparse = Numbered(100, 100, true);
    SetPixel(sparse, 35, 57, kGreen);
    struct Case
    {
        const char* what;
        RCPtr<QL::LVisualPart> part;
        PointD point;
        PointD target;
        uint32_t expected;
    };
    const auto pixel = [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 16 | y << 8; };
    const Case cases[] = {
        {"tile wraps", PartOf(eight, 1), {12, 12}, {20, 20}, pixel(4, 4)},
        {"tile phase adds a half", PartOf(eight, 1), {15.6, 0}, {20, 20}, pixel(0, 0)},
        {"same size reads the part", PartOf(eight, 0), {3, 5}, {8, 8}, pixel(3, 5)},
        {"left of the target", PartOf(eight, 0), {-1, 0}, {20, 20}, QL::kTransparentWhite},
        {"below the target", PartOf(eight, 0), {0, 20}, {20, 20}, QL::kTransparentWhite},
        {"centre inside", PartOf(eight, 2), {10, 10}, {20, 20}, pixel(4, 4)},
        {"centre outside the part", PartOf(eight, 2), {1, 1}, {20, 20}, QL::kTransparentWhite},
        {"stretch up", PartOf(eight, 0), {15, 3}, {16, 16}, pixel(7, 1)},
        {"stretch down meets the one opaque pixel", PartOf(sparse, 0), {3, 5}, {10, 10}, kGreen},
        {"stretch down beside it", PartOf(sparse, 0), {4, 5}, {10, 10}, QL::kTransparentWhite},
        {"stretch down above it", PartOf(sparse, 0), {3, 4}, {10, 10}, QL::kTransparentWhite},
        {"solid fill", FillOf(0xFF123456u, 4, 4, 0, 0.5f), {1, 1}, {9, 9}, 0x80123456u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.part->GetColorAtPoint(c.point, c.target), c.expected) << c.what;
}

TEST_F(PartsTest, ATiledPartOfNoSizeIsTransparentInsteadOfDividingByZero)
{
    for (const PointL size : {PointL{0, 5}, PointL{5, 0}, PointL{0, 0}}) {
        const auto part = FillOf(kRed, size.x, size.y, LVisualPartDescriptor::ResizeTile);
        EXPECT_EQ(part->GetColorAtPoint(PointD{3, 3}, PointD{10, 10}), QL::kTransparentWhite) << size.x << "x" << size.y;
    }
}

TEST_F(PartsTest, AnUnknownResizeTypeIsAProgrammingError)
{
    const auto part = FillOf(kRed, 4, 4, 7);
    EXPECT_THROW(part->GetColorAtPoint(PointD{1, 1}, PointD{8, 8}), std::runtime_error);
}

TEST_F(PartsTest, ADescriptorBuildsItsPartOnceAndAPartWithoutPictureOrColourIsNone)
{
    const ConstRCPtr<LVisualPartDescriptor> d = FillPart(kRed, 3, 4);
    const ConstRCPtr<QL::LVisualPart> first = QL::GetVisualPart(*d);
    ASSERT_TRUE(first);
    EXPECT_EQ(QL::GetVisualPart(*d).Get(), first.Get());
    EXPECT_EQ(first->GetWidth(), 3);
    EXPECT_EQ(first->GetHeight(), 4);

    // A missing image file: a part without bitmap, drawing nothing.
    const ConstRCPtr<LVisualPartDescriptor> missing(new LVisualPartDescriptor(
        QL::WString(u"m"), QL::WString(u"/nonexistent/picture.png"), RectL{0, 0, 5, 5}, 0, nullptr, 1.0f,
        QL::WString(), RectL{}));
    const ConstRCPtr<QL::LVisualPart> none = QL::GetVisualPart(*missing);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->GetBitmap());
    EXPECT_EQ(none->Draw(renderer, PointD{5, 5}), S_FALSE);

    const ConstRCPtr<LVisualPartDescriptor> bare(new LVisualPartDescriptor(
        QL::WString(u"b"), 2, 2, 0, nullptr, 1.0f, QL::WString(), RectL{}));
    EXPECT_FALSE(QL::GetVisualPart(*bare));
}

// --- Looks ------------------------------------------------------------------------

TEST(LookLayout, ClientAndDockedPartsAreLaidOutForTheSize)
{
    qlharness::TestApplication app;
    const auto fill11 = FillPart(kRed, 11, 6);
    struct Case
    {
        const char* what;
        ConstRCPtr<QL::LDockedPart> client;
        ConstRCPtr<QL::LDockedPart> docked;  // may be null
        RectL expectedClient;
        RectL expectedDocked;
    };
    const Case cases[] = {
        {"inset client", Client(fill11, 4, 4, -4, -4), nullptr, {4, 4, 92, 32}, {}},
        {"client pushed out", Client(fill11, 120, 0, 0, 0), nullptr, {100, 0, 0, 40}, {}},
        {"undocked part centred", Client(fill11), Docked(fill11, 0, 0, 0, 0, 0), {0, 0, 100, 40}, {44, 17, 11, 6}},
        {"wider than the look", Client(fill11), Docked(fill11, 0, 0, 0, 0, 0, 103), {0, 0, 100, 40}, {-1, 17, 103, 6}},
        {"left and right span the width", Client(fill11), Docked(fill11, 1 | 4, 0, 0, 0, 0, 7), {0, 0, 100, 40},
         {0, 17, 100, 6}},
        {"right edge inwards", Client(fill11), Docked(fill11, 4 | 8, 0, 0, -2, -3), {0, 0, 100, 40}, {87, 31, 11, 6}},
        {"top strip", Client(fill11), Docked(fill11, 1 | 2 | 4, 0, 0, 0, 0, 0, 10), {0, 0, 100, 40}, {0, 0, 100, 10}},
    };
    for (const Case& c : cases) {
        const auto look = QL::LLook::Create(c.docked ? LookOf(c.client, {c.docked}) : LookOf(c.client), false);
        look->SetSize(100, 40);
        EXPECT_EQ(look->GetClientRect(), c.expectedClient) << c.what;
        if (c.docked) {
            EXPECT_EQ(look->GetNonClientRect(0), c.expectedDocked) << c.what;
            EXPECT_TRUE(look->GetNonClientPart(0)) << c.what;
        }
    }
}

RCPtr<QL::LLookDescriptor> TextLook(float leftRel, int32_t leftAbs, float rightRel, int32_t rightAbs,
                                    const ConstRCPtr<LVisualPartDescriptor>& textPart)
{
    RCPtr<QL::LLookDescriptor> d = LookOf(Client(FillPart(0xFF000000u)));
    d->SetTextProperties(leftRel, leftAbs, rightRel, rightAbs, 0.0f, 0.0f, 0, 1.0f, 0, 0.0f, textPart);
    return d;
}

TEST(LookLayout, TheTextBoxIsRoundedAndItsPositionTruncated)
{
    qlharness::TestApplication app;
    struct Case
    {
        float leftRel;
        int32_t leftAbs;
        float rightRel;
        int32_t rightAbs;
        int32_t width;
        RectL expected;
    };
    const Case cases[] = {
        {0.0f, 5, 1.0f, -5, 100, {5, 0, 90, 20}},
        {0.027f, 0, 1.0f, 0, 100, {2, 0, 97, 20}},       // left 2.7: position 2, width 97.3 -> 97
        {0.0f, 0, 0.105f, 0, 100, {0, 0, 11, 20}},       // 10.5 -> 11
        {0.105f, 0, 0.0f, 0, 100, {10, 0, -11, 20}},     // -10.5 -> -11
    };
    for (const Case& c : cases) {
        const auto look = QL::LLook::Create(TextLook(c.leftRel, c.leftAbs, c.rightRel, c.rightAbs, nullptr), false);
        look->SetSize(c.width, 20);
        EXPECT_EQ(look->GetTextRect(), c.expected) << c.leftRel << " " << c.rightRel;
    }
}

TEST(LookLayout, TheDescriptorsTextRectangleIsNotRounded)
{
    const auto d = TextLook(0.027f, 1, 0.5f, -2, nullptr);
    const QL::RectF r = d->GetTextRect(100.0f, 20.0f);
    EXPECT_FLOAT_EQ(r.x, 3.7f);
    EXPECT_FLOAT_EQ(r.width, 48.0f - 3.7f);
    EXPECT_FLOAT_EQ(r.y, 0.0f);
    EXPECT_FLOAT_EQ(r.height, 20.0f);
    EXPECT_EQ(LookOf(Client(FillPart(kRed)))->GetTextRect(100.0f, 20.0f), QL::RectF{});
}

TEST(LookLayout, AnUnchangedSizeIsSkippedButANewDescriptorLaysOutAgain)
{
    qlharness::TestApplication app;
    const auto look = QL::LLook::Create(LookOf(Client(FillPart(kRed), 1, 1, -1, -1)), false);
    EXPECT_EQ(look->SetSize(50, 30), S_FALSE);
    EXPECT_EQ(look->GetClientRect(), (RectL{1, 1, 48, 28}));
    EXPECT_EQ(look->SetSize(50, 30), S_FALSE);
    EXPECT_EQ(look->SetDescriptor(LookOf(Client(FillPart(kRed), 5, 5, -5, -5)), false), S_OK);
    EXPECT_EQ(look->GetClientRect(), (RectL{5, 5, 40, 20}));
}

TEST(LookText, TextAndFontChangesKeepTheLinesWhenNothingChanged)
{
    qlharness::TestApplication app;
    const auto look = QL::LLook::Create(TextLook(0, 0, 1, 0, FillPart(kRed)), false);
    look->SetSize(200, 20);
    EXPECT_TRUE(look->SetText(QL::WString(u"Hello")));
    EXPECT_FALSE(look->SetText(QL::WString(u"Hello")));
    const auto font = QL::LFont::Create(QL::WString(u"Test Sans"), 10.0f, 0);
    EXPECT_TRUE(look->SetFont(font));
    ASSERT_EQ(look->GetFontText()->GetLineCount(), 1u);
    const QL::RectF before = look->GetFontText()->GetLineRect(0);
    EXPECT_GT(before.width, 0.0f);
    EXPECT_FALSE(look->SetFont(QL::LFont::Create(QL::WString(u"Test Sans"), 10.0f, 0)));
    EXPECT_FALSE(look->SetText(QL::WString(u"Hello")));
    EXPECT_TRUE(look->SetFont(QL::LFont::Create(QL::WString(u"Test Sans"), 12.0f, 0)));
    EXPECT_TRUE(look->SetFont(nullptr));

    // A look without text properties ignores both and draws no text.
    const auto plain = QL::LLook::Create(LookOf(Client(FillPart(kRed))), false);
    EXPECT_TRUE(plain->SetText(QL::WString(u"x")));
    EXPECT_TRUE(plain->SetFont(font));
    EXPECT_FALSE(plain->GetFontText());
    const auto renderer = RecordingRenderer::Create();
    renderer->BeginFrame(100, 100);
    EXPECT_EQ(plain->DrawLabelText(renderer, RegionOf({{0, 0, 100, 100}}), PointD{}), S_FALSE);
    renderer->EndFrame();
    EXPECT_TRUE(renderer->GetOps().empty());
}

TEST(LookColour, NonClientPartsComeFirstThenTheOverlayThenTheClientPart)
{
    qlharness::TestApplication app;
    // Client red everywhere; a blue strip docked at the top; a green overlay
    // picture of 10 x 10 centred in the client area (transparent outside).
    const auto look = QL::LLook::Create(
        LookOf(Client(FillPart(kRed), 0, 0, 0, 0), {Docked(FillPart(kBlue), 1 | 2 | 4, 0, 0, 0, 0, 0, 5)}), false);
    look->SetSize(40, 40);
    RCPtr<QL::LBitmap> overlay = QL::LBitmap::CreateFilledBitmap(PointL{10, 10}, QL::Color::FromARGB(kGreen));
    EXPECT_EQ(look->SetOverlayBitmap(overlay, QL::ResizeType_Center, false), S_OK);
    struct Case
    {
        PointL point;
        uint32_t expected;
    };
    for (const Case& c : {Case{{20, 2}, kBlue}, Case{{20, 20}, kGreen}, Case{{2, 30}, kRed},
                          Case{{40, 20}, QL::kTransparentWhite}, Case{{-1, 20}, QL::kTransparentWhite}})
        EXPECT_EQ(look->GetColorAtPoint(c.point), c.expected) << c.point.x << "," << c.point.y;

    EXPECT_EQ(look->SetOverlayBitmap(nullptr, 0, false), S_OK);
    EXPECT_EQ(look->SetOverlayBitmap(nullptr, 0, false), S_FALSE);
    EXPECT_EQ(look->GetColorAtPoint(PointL{20, 20}), kRed);
}

class LookDrawing : public ::testing::Test
{
protected:
    LookDrawing() { renderer->BeginFrame(200, 200); }
    ~LookDrawing() override { renderer->EndFrame(); }

    qlharness::TestApplication app;
    RCPtr<RecordingRenderer> renderer = RecordingRenderer::Create();
};

TEST_F(LookDrawing, OnlyInvalidRectanglesMeetingAPartAreDrawnEachInItsOwnClip)
{
    const auto look = QL::LLook::Create(
        LookOf(Client(FillPart(kRed), 0, 10, 0, 0), {Docked(FillPart(kBlue), 1 | 2 | 4, 0, 0, 0, 0, 0, 10)}), false);
    look->SetSize(100, 50);
    // Two invalid rectangles: one in the strip only, one in the client area.
    const QL::RectRegion invalid = RegionOf({{0, 0, 20, 5}, {50, 30, 10, 10}});
    look->DrawClientPart(renderer, invalid);
    look->DrawNonClientParts(renderer, invalid);
    const auto red = OpsOf(renderer->GetOps(), DrawOp::FillRect, 0xFF0000);
    const auto blue = OpsOf(renderer->GetOps(), DrawOp::FillRect, 0x0000FF);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].rect, (QL::RectD{0, 10, 100, 40}));
    EXPECT_EQ(red[0].clip, (QL::RectD{50, 30, 10, 10}));
    ASSERT_EQ(blue.size(), 1u);
    EXPECT_EQ(blue[0].clip, (QL::RectD{0, 0, 20, 5}));
    EXPECT_TRUE(renderer->GetContext()->savedStates.empty());
}

TEST_F(LookDrawing, ALookWithoutClientPartDrawsNothingThere)
{
    RCPtr<QL::LLookDescriptor> d(new QL::LLookDescriptor(QL::WString(u"bare")));
    d->AddNonClientPart(Docked(FillPart(kBlue), 1 | 2, 0, 0, 0, 0, 5, 5));
    const auto look = QL::LLook::Create(d, false);
    look->SetSize(30, 30);
    EXPECT_EQ(look->GetClientRect(), (RectL{0, 0, 30, 30}));
    EXPECT_EQ(look->DrawClientPart(renderer, RegionOf({{0, 0, 30, 30}})), S_FALSE);
    EXPECT_TRUE(renderer->GetOps().empty());
    look->DrawNonClientParts(renderer, RegionOf({{0, 0, 30, 30}}));
    EXPECT_EQ(renderer->GetOps().size(), 1u);
}

TEST_F(LookDrawing, LabelLinesAreDrawnInTheTextPartsColourInsideTheTextBox)
{
    const auto look = QL::LLook::Create(TextLook(0, 10, 1, -10, FillPart(0xFF00FF00u, 2, 2)), false);
    look->SetSize(200, 30);
    look->SetFont(QL::LFont::Create(QL::WString(u"Test Sans"), 10.0f, 0));
    look->SetText(QL::WString(u"ab\ncd"));
    renderer->GetCurrentContext()->state.opacity = 0.5f;
    EXPECT_EQ(look->DrawLabelText(renderer, RegionOf({{0, 0, 200, 200}}), PointD{3, 4}), S_OK);
    const auto text = OpsOf(renderer->GetOps(), DrawOp::DrawText);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0].text, "ab");
    EXPECT_EQ(text[1].text, "cd");
    const QL::RectF line0 = look->GetFontText()->GetLineRect(0);
    const QL::RectF line1 = look->GetFontText()->GetLineRect(1);
    // Box at x 10; lines moved back by the text offset.
    EXPECT_EQ(text[0].rect.x, 10 + std::round(line0.x - 3));
    EXPECT_EQ(text[0].rect.y, std::round(line0.y - 4));
    EXPECT_EQ(text[1].rect.y, std::round(line1.y - 4));
    EXPECT_EQ(text[0].clip, (QL::RectD{10, 0, 180, 30}));
    EXPECT_EQ(text[0].argb, 0x8000FF00u);  // the colour's alpha times the opacity
}

TEST_F(LookDrawing, TextPartsThatCannotColourTextDrawNothingInsteadOfThrowing)
{
    // A picture as text part, and a text part of no size (transparent text).
    const RCPtr<QL::LLookDescriptor> picture = TextLook(0, 0, 1, 0, nullptr);
    const auto look = QL::LLook::Create(picture, false);
    look->SetSize(100, 20);
    look->SetText(QL::WString(u"abc"));
    look->SetTextPart(PartOf(Numbered(4, 4), 0));
    EXPECT_NO_THROW(look->DrawLabelText(renderer, RegionOf({{0, 0, 100, 20}}), PointD{}));
    EXPECT_TRUE(OpsOf(renderer->GetOps(), DrawOp::DrawText).empty());
    EXPECT_TRUE(renderer->GetContext()->savedStates.empty());

    // A gradient text part cannot colour text either.
    const ConstRCPtr<QL::LColorizer> gradient(new QL::LColorizer(
        QL::WString(u"g"), QL::LColorizer::RadialGradient, QL::Color::FromARGB(kRed), QL::Color::FromARGB(kBlue), 0,
        0, 1, 1));
    const ConstRCPtr<LVisualPartDescriptor> graded(new LVisualPartDescriptor(
        QL::WString(u"g"), 4, 4, 0, gradient, 1.0f, QL::WString(), RectL{}));
    const auto gradedLook = QL::LLook::Create(TextLook(0, 0, 1, 0, graded), false);
    gradedLook->SetSize(100, 20);
    gradedLook->SetText(QL::WString(u"abc"));
    EXPECT_NO_THROW(gradedLook->DrawLabelText(renderer, RegionOf({{0, 0, 100, 20}}), PointD{}));
    EXPECT_TRUE(OpsOf(renderer->GetOps(), DrawOp::DrawText).empty());

    const auto sizeless = QL::LLook::Create(TextLook(0, 0, 1, 0, FillPart(kRed, 0, 0)), false);
    sizeless->SetSize(100, 20);
    sizeless->SetText(QL::WString(u"abc"));
    sizeless->DrawLabelText(renderer, RegionOf({{0, 0, 100, 20}}), PointD{});
    const auto text = OpsOf(renderer->GetOps(), DrawOp::DrawText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].argb, QL::kTransparentWhite & 0x00FFFFFFu);
}

} // namespace
} // namespace painting_test
