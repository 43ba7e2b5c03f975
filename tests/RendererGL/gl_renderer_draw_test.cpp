// Drawing with the OpenGL renderer on a headless target: fills that blend or
// replace, clipping through the scissor box, open polygon outlines, display
// lists of cached shapes and their release, bitmaps through shared textures
// with each resize type, text, nested off-screen frames and the purge.
#include "GLRendererFixture.h"
#include "GLTestBitmaps.h"

#include <ql/Font.h>
#include <ql/GLGlyphRenderer.h>

#include <new>
#include <stdexcept>
#include <utility>

namespace {

using namespace gltest;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

QL::PolylineF Points(std::initializer_list<QL::PointT<float>> points, float width = 1.0f)
{
    QL::PolylineF polyline;
    for (const auto& p : points)
        polyline.AddItem(p);
    polyline.SetLineWidth(width);
    return polyline;
}

TEST(GLScissor, BoxFromRectangle)
{
    struct Case
    {
        QL::RectD rect;
        int32_t box[4];
    };
    const Case cases[] = {
        {{10, 5, 20, 8}, {10, 35, 20, 8}},            // y from the bottom: 48 - (5 + 8)
        {{-5, 5, 20, 8}, {0, 35, 15, 8}},             // cut at the left edge
        {{10, 40, 20, 20}, {10, 0, 20, 8}},           // cut at the bottom edge
        {{-30, 5, 20, 8}, {64, 0, 1, 1}},             // wholly left: one pixel outside
        {{10, 60, 20, 8}, {64, 0, 1, 1}},             // wholly below
        {{10, 5, 0, 8}, {64, 0, 1, 1}},               // empty
        {{10.5, 4.5, 19.5, 8.5}, {11, 35, 20, 9}},    // halves away from zero
        {{-1e300, -1e300, 2e300, 2e300}, {0, 0, INT32_MAX, INT32_MAX}},
    };
    for (const Case& c : cases) {
        int32_t box[4];
        QL::LGLRenderer::ScissorBox(c.rect, 64, 48, box);
        EXPECT_EQ(std::vector<int32_t>(box, box + 4), std::vector<int32_t>(c.box, c.box + 4))
            << c.rect.x << "," << c.rect.y << "," << c.rect.width << "," << c.rect.height;
    }
}

TEST_F(GLRendererTest, FillBlendsOrReplacesWithTransparentBlack)
{
    Frame([&] {
        renderer->FillRect({0, 0, 64, 48}, C(kBlue), true);
        renderer->FillRect({10, 10, 20, 10}, C(kRed), true);
        renderer->FillRect({40, 10, 10, 10}, C(kGreen), false);  // any colour: cleared
        renderer->FillRect({10, 30, 20, 10}, C(0x80FF0000), true);
    });
    EXPECT_EQ(Px(10, 10), kRed);
    EXPECT_EQ(Px(29, 19), kRed);
    EXPECT_EQ(Px(30, 19), kBlue);
    EXPECT_EQ(Count(kRed), 200);
    EXPECT_EQ(Px(40, 10), 0u);
    EXPECT_EQ(Px(49, 19), 0u);
    EXPECT_EQ(Px(50, 19), kBlue) << "the clear stays inside its rectangle";
    const uint32_t half = Px(15, 35);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 2) << std::hex << half;
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 127, 2);
}

TEST_F(GLRendererTest, ClipAndTranslationGoThroughTheScissorBox)
{
    Frame([&] {
        renderer->PushClipRect(QL::RectD{8, 8, 20, 10}, QL::RectD{8, 8, 20, 10}, nullptr, false);
        renderer->FillRect({-100, -100, 400, 400}, C(kRed), true);  // origin now (8, 8)
        renderer->FillRect({0, 0, 4, 4}, C(kGreen), true);
        renderer->PopState();
        renderer->FillRect({40, 40, 2, 2}, C(kBlue), true);  // clip and origin restored
    });
    EXPECT_EQ(Count(kRed) + Count(kGreen), 200);
    EXPECT_EQ(Px(40, 40), kBlue);
    EXPECT_EQ(Px(8, 8), kGreen) << "drawing moved to the clip's corner";
    EXPECT_EQ(Px(12, 12), kRed);
    EXPECT_EQ(Px(27, 17), kRed);
    EXPECT_EQ(Px(28, 17), 0u);
    EXPECT_EQ(Px(7, 8), 0u);
}

TEST_F(GLRendererTest, PolygonOutlineIsOpenLikeAPolyline)
{
    // A triangle: edges (8,8)-(40,8) and (40,8)-(40,40); the closing edge
    // back to (8,8) is not drawn.
    const auto triangle = Points({{8.5f, 8.5f}, {40.5f, 8.5f}, {40.5f, 40.5f}});
    std::vector<uint32_t> outline;
    Frame([&] { renderer->DrawPolygon(triangle, C(kRed), {0, 0}, {1, 1}, false); });
    outline = pixels;
    EXPECT_GT((Px(24, 8) >> 24) & 0xFF, 0x80u) << "top edge";
    EXPECT_GT((Px(40, 24) >> 24) & 0xFF, 0x80u) << "right edge";
    EXPECT_EQ(Px(24, 24), 0u) << "no closing edge";
    Frame([&] { renderer->DrawPolyline(triangle, C(kRed), {0, 0}, {1, 1}, false); });
    EXPECT_EQ(pixels, outline) << "the same two edges";
}

TEST_F(GLRendererTest, FilledPolygonIsConcaveAwareScaledAndMoved)
{
    // An L at half size, doubled and moved by (4, 2).
    const auto l = Points({{5, 5}, {10, 5}, {10, 15}, {20, 15}, {20, 20}, {5, 20}});
    Frame([&] { renderer->FillPolygon(l, C(kBlue), {4, 2}, {2, 2}, true); });
    EXPECT_EQ(Px(15, 13), kBlue);
    EXPECT_EQ(Px(30, 35), kBlue);
    EXPECT_EQ(Px(30, 20), 0u) << "the L's notch";
    EXPECT_EQ(Count(kBlue), 10 * 30 + 20 * 10);
}

TEST_F(GLRendererTest, CachedShapesReplayAndAChangedOneDropsBothLists)
{
    const auto shape = Points({{4, 4}, {30, 4}, {30, 30}, {4, 30}});
    const QL::CacheHandle key = shape.GetHandle();
    Frame([&] {
        renderer->DrawPolygon(shape, C(kRed), {0, 0}, {1, 1}, true);
        renderer->FillPolygon(shape, C(kGreen), {0, 0}, {1, 1}, true);
    });
    ASSERT_NE(renderer->GetOutlineCache().FindEntry(key), nullptr);
    const QL::LGLDisplayList* outline = renderer->GetOutlineCache().FindEntry(key)->object.Get();
    const QL::LGLDisplayList* fill = renderer->GetFillCache().FindEntry(key)->object.Get();
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(Px(15, 15), kGreen);

    // Replayed: the same lists draw the same pixels in a later frame.
    const std::vector<uint32_t> first = pixels;
    Frame([&] {
        renderer->DrawPolygon(shape, C(kRed), {0, 0}, {1, 1}, true);
        renderer->FillPolygon(shape, C(kGreen), {0, 0}, {1, 1}, true);
    });
    EXPECT_EQ(pixels, first);
    EXPECT_EQ(renderer->GetOutlineCache().FindEntry(key)->object.Get(), outline);

    shape.SetChanged(true);
    Frame([&] { renderer->DrawPolygon(shape, C(kRed), {0, 0}, {1, 1}, true); });
    EXPECT_NE(renderer->GetOutlineCache().FindEntry(key)->object.Get(), nullptr);
    EXPECT_EQ(renderer->GetFillCache().FindEntry(key)->object.Get(), nullptr) << "the fill's list is stale too";
    EXPECT_FALSE(shape.IsChanged());

    // Without caching the shape's lists are released.
    Frame([&] { renderer->FillPolygon(shape, C(kGreen), {0, 0}, {1, 1}, false); });
    EXPECT_EQ(renderer->GetOutlineCache().FindEntry(key)->object.Get(), nullptr);
    EXPECT_EQ(Px(15, 15), kGreen);
}

TEST_F(GLRendererTest, SegmentsAndRectangleListsThroughLists)
{
    QL::PolylineF segments = Points({{2.5f, 2.5f}, {20.5f, 2.5f}, {2.5f, 10.5f}, {20.5f, 10.5f}, {40, 40}});
    QL::ColorRectListF rects;
    rects.AddRect({1, 1, 2, 2}, kGreen);
    rects.AddRect({2, 2, 2, 2}, kRed);  // drawn first: the list goes last to first
    rects.SetScale(5, 5);
    for (int pass = 0; pass < 2; ++pass) {
        Frame([&] {
            renderer->DrawLineSegments(segments, C(kBlue), {0, 0}, {1, 1}, true);
            renderer->FillColorRectList(rects, {30, 0}, true);
        });
        EXPECT_EQ(Px(10, 2) & 0xFF, 0xFFu) << pass;
        EXPECT_EQ(Px(10, 10) & 0xFF, 0xFFu) << pass;
        EXPECT_EQ(Px(10, 6), 0u) << "segments are not joined";
        EXPECT_EQ(Px(36, 6), kGreen) << "the first rectangle over the second";
        EXPECT_EQ(Px(48, 18), kRed);
        EXPECT_EQ(Px(34, 4), 0u);
    }
    EXPECT_NE(renderer->GetSegmentsCache().FindEntry(segments.GetHandle()), nullptr);
    EXPECT_NE(renderer->GetRectListCache().FindEntry(rects.GetHandle()), nullptr);
}

// A list copied or moved where a freed cached list lived carries the points of
// one already drawn (marked unchanged); the freed list's display list must not
// be replayed for it.
TEST_F(GLRendererTest, ShapesCopiedOrMovedToAFreedAddressDrawTheirOwnPoints)
{
    for (const bool move : {false, true}) {
        alignas(QL::ColorRectListF) unsigned char storage[sizeof(QL::ColorRectListF)];
        auto* first = new (storage) QL::ColorRectListF();
        first->AddRect({0, 0, 10, 10}, kRed);
        QL::ColorRectListF drawn;
        drawn.AddRect({20, 20, 10, 10}, kGreen);
        Frame([&] {
            renderer->FillColorRectList(*first, {0, 0}, true);
            renderer->FillColorRectList(drawn, {0, 0}, true);
        });
        ASSERT_FALSE(drawn.IsChanged());
        first->~ColorRectListT();
        auto* second = move ? new (storage) QL::ColorRectListF(std::move(drawn)) : new (storage) QL::ColorRectListF(drawn);
        ASSERT_EQ(second->GetHandle(), reinterpret_cast<uintptr_t>(storage));
        Frame([&] { renderer->FillColorRectList(*second, {0, 0}, true); });
        EXPECT_EQ(Px(25, 25), kGreen) << "move " << move;
        EXPECT_EQ(Px(5, 5), 0u) << "move " << move << ": the freed list's rectangles";
        second->~ColorRectListT();
    }
    for (const bool move : {false, true}) {
        alignas(QL::PolylineF) unsigned char storage[sizeof(QL::PolylineF)];
        auto* first = new (storage) QL::PolylineF(Points({{2, 2}, {12, 2}, {12, 12}, {2, 12}}));
        QL::PolylineF drawn = Points({{30, 20}, {50, 20}, {50, 40}, {30, 40}});
        Frame([&] {
            renderer->FillPolygon(*first, C(kBlue), {0, 0}, {1, 1}, true);
            renderer->FillPolygon(drawn, C(kBlue), {0, 0}, {1, 1}, true);
        });
        first->~PolylineT();
        auto* second = new (storage) QL::PolylineF();
        if (move)
            *second = std::move(drawn);
        else
            *second = drawn;
        Frame([&] { renderer->FillPolygon(*second, C(kBlue), {0, 0}, {1, 1}, true); });
        EXPECT_EQ(Px(40, 30), kBlue) << "move " << move;
        EXPECT_EQ(Px(6, 6), 0u) << "move " << move << ": the freed polygon";
        second->~PolylineT();
    }
}

TEST_F(GLRendererTest, BitmapsShareTheirImagesTextureAndFollowTheResizeType)
{
    auto sheet = MakeBitmap(16, 8, Pattern);
    auto left = sheet->CreateSubBitmap(0, 0, 8, 8);
    auto right = sheet->CreateSubBitmap(8, 0, 8, 8);
    Frame([&] {
        renderer->DrawBitmap(left, {0, 0, 8, 8}, QL::ResizeType_Tile);     // equal sizes: stretch
        renderer->DrawBitmap(right, {10, 0, 20, 16}, QL::ResizeType_Tile);  // 3 x 2 tiles, cut
        renderer->DrawBitmap(right, {0, 20, 16, 16}, QL::ResizeType_Stretch);
        renderer->DrawBitmap(left, {40, 20, 13, 11}, QL::ResizeType_Center);
    });
    EXPECT_EQ(renderer->GetTextureCache().GetKeyCount(), 1u) << "one texture for the sheet";
    EXPECT_EQ(Px(3, 4), Pattern(3, 4));
    EXPECT_EQ(Px(10, 0), Pattern(8, 0));
    EXPECT_EQ(Px(21, 9), Pattern(11, 1)) << "second tile column, second row";
    EXPECT_EQ(Px(29, 15), Pattern(11, 7));
    EXPECT_EQ(Px(33, 3), Pattern(15, 3)) << "tiles are drawn whole, past the rectangle";
    EXPECT_EQ(Px(34, 3), 0u);
    EXPECT_EQ(Px(42, 21), Pattern(0, 0)) << "centred at (40 + 5/2, 20 + 3/2)";
    // Stretched 2x: pixel (2y+1) shows source row y.
    const uint32_t stretched = Px(5, 20 + 9);
    EXPECT_EQ((stretched >> 8) & 0xFF, 4u);
}

TEST_F(GLRendererTest, BitmapErrors)
{
    std::string error;
    try {
        renderer->DrawBitmap(nullptr, {0, 0, 4, 4}, 0);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "Failed Result : QLRESULT = 80070057 : QL::LGLRenderer::DrawBitmap : "
                     "Renderer\\OpenGL\\GLRenderer : Line 1102");
    auto bitmap = MakeBitmap(4, 4, Pattern);
    renderer->RenderStart(context);
    error.clear();
    try {
        renderer->DrawBitmap(bitmap, {0, 0, 8, 8}, 7);
    } catch (const std::logic_error& e) {
        error = e.what();
    }
    renderer->RenderFinish(context);
    EXPECT_EQ(error, "Logic Error : Invalid ResizeType passed to DrawBitmap! : QL::LGLRenderer::DrawBitmap : "
                     "Renderer\\OpenGL\\GLRenderer : Line 1152");
}

TEST_F(GLRendererTest, TextIsDrawnInItsColourBelowItsPosition)
{
    auto font = QL::LFont::Create(QL::WString(u"DejaVu Sans"), 12.0f, 1);
    Frame([&] { renderer->DrawText(QL::WString(u"HH"), font, {4, 6}, C(kRed)); });
    int inked = 0, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Px(x, y) != 0) {
                ++inked;
                EXPECT_EQ(Px(x, y) & 0x0000FFFF, 0u) << x << "," << y;  // red only
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(inked, 30);
    // 12 pt at 96 dpi: ascent 15; the cap height of H is about 12 pixels.
    EXPECT_GE(top, 6 + 2);
    EXPECT_EQ(bottom, 6 + 15 - 1) << "H stands on the baseline";
    const QL::RectF measured = renderer->MeasureText(QL::WString(u"HH"), font);
    EXPECT_GT(measured.width, 15.0f);
    EXPECT_EQ(renderer->MeasureText(QL::WString(u"HH"), nullptr), (QL::RectF{0, 0, 0, 0})) << "no font";
}

// Measuring after a wide text: what cannot be measured, or has nothing to
// measure, gives an all-zero box, never the previous text's.
TEST_F(GLRendererTest, TextsWithoutGlyphsToWalkMeasureAsAnEmptyBox)
{
    const auto wide = QL::LFont::Create(QL::WString(u"DejaVu Sans"), 12.0f, 0);
    struct Case
    {
        const char16_t* text;
        float size;
    };
    for (const Case& c : {Case{u"i", 0.0f}, Case{u"i", -3.0f}, Case{u"", 12.0f}}) {
        ASSERT_GT(renderer->MeasureText(QL::WString(u"WWWWWWWWWW"), wide).width, 100.0f);
        const auto font = QL::LFont::Create(QL::WString(u"DejaVu Sans"), c.size, 0);
        EXPECT_EQ(renderer->MeasureText(QL::WString(c.text), font), (QL::RectF{0, 0, 0, 0}))
            << "\"" << QL::WString(c.text).ToUTF8().c_str() << "\" at " << c.size;
    }
}

// Texture names alive in the renderer's context (names are small numbers).
int LiveTextures()
{
    int live = 0;
    for (GLuint name = 1; name < 512; ++name)
        live += glIsTexture(name) ? 1 : 0;
    return live;
}

// Atlases pushed out of the cache by measuring between frames (no context
// current) leave no texture behind once the next frame draws text.
TEST_F(GLRendererTest, AtlasesDroppedWhileMeasuringLeaveNoTextures)
{
    auto* glyphs = dynamic_cast<QL::LGLGlyphRenderer*>(renderer->GetFontRenderer()->GetSecondProcessor().Get());
    ASSERT_NE(glyphs, nullptr);
    auto font = [](int i) { return QL::LFont::Create(QL::WString(u"DejaVu Sans"), 8.0f + 0.5f * i, 0); };
    constexpr int kDrawn = 4;
    Frame([&] {
        for (int i = 0; i < kDrawn; ++i)
            renderer->DrawText(QL::WString(u"Ag"), font(i), {2, 2}, C(kRed));
    });
    for (int i = kDrawn; i < kDrawn + static_cast<int>(QL::LGLGlyphRenderer::FontCacheSize); ++i)
        renderer->MeasureText(QL::WString(u"Ag"), font(i));
    EXPECT_EQ(glyphs->GetRetiredTextureCount(), static_cast<size_t>(kDrawn)) << "the drawn fonts' atlases went";
    int held = 0, live = 0;
    Frame([&] {
        renderer->DrawText(QL::WString(u"Ag"), font(kDrawn), {2, 2}, C(kRed));
        live = LiveTextures();
        const auto& cache = glyphs->GetFontCache();
        for (uint32_t i = 0; i < cache.GetCapacity(); ++i)
            if (const auto& atlas = cache.GetEntry(i).object)
                held += atlas->GetName() != QL::LGLTexture::NoName && glIsTexture(atlas->GetName()) ? 1 : 0;
    });
    EXPECT_EQ(glyphs->GetRetiredTextureCount(), 0u);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(live, held) << "every texture alive belongs to an atlas in the cache";
}

// The texture the renderer keeps for a bitmap's image.
const QL::LGLTexture* TextureOf(const QL::LGLRenderer& renderer, const QL::LBitmap* bitmap)
{
    const auto* entry = renderer.GetTextureCache().FindEntry(QL::LGLRenderer::TextureKeyOf(bitmap));
    return entry ? entry->object.Get() : nullptr;
}

// Tiles are drawn where they can be seen: inside the clip rectangle and the
// viewport, however large the destination.
TEST_F(GLRendererTest, OnlyVisibleTilesAreDrawn)
{
    auto dot = MakeBitmap(1, 1, [](int, int) { return kGreen; });
    auto tile = MakeBitmap(4, 4, Pattern);
    struct Case
    {
        const QL::RCPtr<QL::LBitmap>& bitmap;
        QL::RectD clip;
        QL::RectL rect;
        uint64_t quads;
    };
    const Case cases[] = {
        {dot, {20, 10, 10, 5}, {0, 0, 1000, 1000}, 50},           // the clip's pixels only
        {dot, {0, 0, kWidth, kHeight}, {0, 0, 1000, 1000}, 64 * 48}, // cut at the viewport
        {tile, {10, 10, 9, 2}, {-2, 0, 1000, 1000}, 3},           // the tiles at x = 10, 14 and 18, y = 8
        {tile, {0, 0, kWidth, kHeight}, {70, 0, 8, 8}, 0},        // wholly outside the viewport
    };
    for (const Case& c : cases) {
        uint64_t before = 0;
        Frame([&] {
            renderer->DrawBitmap(c.bitmap, {0, 0, 1, 1}, QL::ResizeType_Stretch);  // make the texture
            before = TextureOf(*renderer, c.bitmap.Get())->GetQuadsDrawn();
            renderer->SetClipRect(c.clip);
            renderer->DrawBitmap(c.bitmap, c.rect, QL::ResizeType_Tile);
        });
        EXPECT_EQ(TextureOf(*renderer, c.bitmap.Get())->GetQuadsDrawn() - before, c.quads)
            << c.clip.x << "," << c.clip.y << " " << c.rect.x;
    }
    // What is drawn still lines up with the tiles of the whole rectangle.
    Frame([&] {
        renderer->SetClipRect({10, 10, 9, 2});
        renderer->DrawBitmap(tile, {-2, 0, 1000, 1000}, QL::ResizeType_Tile);
    });
    EXPECT_EQ(Px(10, 10), Pattern(0, 2));
    EXPECT_EQ(Px(18, 11), Pattern(0, 3));
    EXPECT_EQ(Px(9, 10), 0u);
}

// Rectangles and sub-bitmaps near the integer limits are placed without
// overflowing (the sanitizer stops on an overflow).
TEST_F(GLRendererTest, BitmapsNearTheIntegerLimitsAreDrawnWithoutOverflow)
{
    auto bitmap = MakeBitmap(8, 8, Pattern);
    auto far = bitmap->CreateSubBitmap(INT32_MAX - 5, INT32_MAX - 5, 20, 20);
    Frame([&] {
        for (int32_t type : {QL::ResizeType_Stretch, QL::ResizeType_Tile, QL::ResizeType_Center}) {
            renderer->DrawBitmap(bitmap, {20, 0, INT32_MAX - 5, 4}, type);
            renderer->DrawBitmap(bitmap, {INT32_MIN + 1, INT32_MIN + 1, INT32_MAX, INT32_MAX}, type);
            renderer->DrawBitmap(far, {0, 0, 10, 10}, type);
        }
    });
    SUCCEED();
}

// A picture wider or taller than the largest texture is reduced to fit, and drawn
// with each of its parts where it belongs.
TEST_F(GLRendererTest, PicturesBeyondTheLargestTextureSideKeepTheirProportions)
{
    auto halves = MakeBitmap(20000, 4, [](int x, int) { return x < 10000 ? kRed : kBlue; });
    Frame([&] { renderer->DrawBitmap(halves, {0, 0, 64, 4}, QL::ResizeType_Stretch); });
    int red = 0, blue = 0;
    for (int x = 0; x < 64; ++x) {
        const uint32_t p = Px(x, 1);
        red += p == kRed ? 1 : 0;
        blue += p == kBlue ? 1 : 0;
    }
    EXPECT_GE(red, 31);
    EXPECT_GE(blue, 31);
    EXPECT_EQ(Px(0, 1), kRed);
    EXPECT_EQ(Px(63, 1), kBlue) << "the right end shows the right end";
    auto tall = MakeBitmap(3, 20000, [](int, int y) { return y < 10000 ? kRed : kBlue; });
    Frame([&] { renderer->DrawBitmap(tall, {10, 0, 3, 40}, QL::ResizeType_Stretch); });
    EXPECT_EQ(Px(11, 0), kRed);
    EXPECT_EQ(Px(11, 18), kRed);
    EXPECT_EQ(Px(11, 21), kBlue);
    EXPECT_EQ(Px(11, 39), kBlue) << "the bottom shows the bottom";
}

TEST_F(GLRendererTest, PixelsWrittenInPlaceAfterADrawAreShownByTheNextOne)
{
    auto bitmap = MakeBitmap(4, 4, Pattern);
    for (uint32_t colour : {kRed, kBlue, kGreen}) {
        QL::RCPtr<QL::LBitmapData>(new QL::LBitmapData(bitmap, QL::LBitmap::LockWrite))->GetPixelAddress(1, 1)[0] =
            colour;
        Frame([&] { renderer->DrawBitmap(bitmap, {0, 0, 4, 4}, QL::ResizeType_Stretch); });
        EXPECT_EQ(Px(1, 1), colour);
        EXPECT_EQ(Px(3, 3), Pattern(3, 3));
    }
}

// Drawing more fonts in a frame than the old cache of 16 held: the next
// frame finds every atlas it made.
TEST_F(GLRendererTest, SeventeenFontsAFrameKeepTheirAtlases)
{
    auto* glyphs = dynamic_cast<QL::LGLGlyphRenderer*>(renderer->GetFontRenderer()->GetSecondProcessor().Get());
    ASSERT_NE(glyphs, nullptr);
    std::vector<QL::ConstRCPtr<QL::LFont>> fonts;
    for (int i = 0; i < 17; ++i)
        fonts.push_back(QL::LFont::Create(QL::WString(u"DejaVu Sans"), 8.0f + 0.5f * i, 0));
    auto atlases = [&] {
        std::vector<const void*> made;
        Frame([&] {
            for (const auto& font : fonts) {
                renderer->DrawText(QL::WString(u"Ag"), font, {2, 2}, C(kRed));
                glyphs->BeginText(font, QL::LGlyphProcessor::flagsMeasure);
                made.push_back(glyphs->GetCurrentAtlas().Get());
                glyphs->EndText();
            }
        });
        return made;
    };
    const std::vector<const void*> first = atlases();
    EXPECT_EQ(atlases(), first);
}

// Outlines and lines put ink on their edges and nowhere else.
TEST_F(GLRendererTest, RectangleOutlinesAndLinesInkOnlyTheirEdges)
{
    Frame([&] {
        renderer->DrawRect({10, 10, 20, 10}, C(kRed), 1.0f);
        renderer->DrawLine({5.0f, 40.0f}, {50.0f, 40.0f}, C(kGreen), 1.0f);
    });
    auto inked = [&](int x, int y, uint32_t colour) {
        // A smoothed one-pixel edge covers the rows (or columns) around it,
        // partly: ink of the colour's channels only.
        for (int dy = -1; dy <= 0; ++dy)
            for (int dx = -1; dx <= 0; ++dx) {
                const uint32_t p = Px(x + dx, y + dy);
                if (p >> 24 != 0 && (p & ~colour & 0x00FFFFFFu) == 0)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(inked(20, 10, kRed)) << "top edge";
    EXPECT_TRUE(inked(20, 20, kRed)) << "bottom edge";
    EXPECT_TRUE(inked(10, 15, kRed)) << "left edge";
    EXPECT_TRUE(inked(30, 15, kRed)) << "right edge";
    EXPECT_EQ(Px(20, 15), 0u) << "an outline leaves the inside alone";
    EXPECT_TRUE(inked(25, 40, kGreen));
    EXPECT_TRUE(inked(45, 40, kGreen));
    EXPECT_EQ(Px(25, 30), 0u);
    EXPECT_EQ(Px(55, 40), 0u) << "the line stops at its end";
}

TEST_F(GLRendererTest, NestedOffscreenFrameFlushesAndRestoresTheOuterViewport)
{
    QL::RCPtr<QL::LRenderContextInfo> offscreen;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 32, 16}, platform::window::ToHandle(&window), 1, offscreen),
              S_OK);
    Frame([&] {
        renderer->RenderStart(offscreen);
        GLint inner[4] = {};
        glGetIntegerv(GL_VIEWPORT, inner);
        EXPECT_EQ(inner[2], 32);
        renderer->RenderFinish(offscreen);
        GLint outer[4] = {};
        glGetIntegerv(GL_VIEWPORT, outer);
        EXPECT_EQ(outer[2], 64);
        EXPECT_EQ(outer[3], 48);
        renderer->FillRect({0, 0, 10, 10}, C(kRed), true);  // the outer context still draws
    });
    EXPECT_EQ(Px(5, 5), kRed);
    EXPECT_EQ(renderer->DrawRenderContextRect(context, {0, 0}, {0, 0, 4, 4}), E_INVALIDARG)
        << "a window's context is no source";
}

TEST_F(GLRendererTest, ContextMadeInsideAFrameLeavesTheFramesTranslationAndClip)
{
    QL::RCPtr<QL::LRenderContextInfo> offscreen;
    Frame([&] {
        renderer->PushClipRect(QL::RectD{10, 10, 20, 20}, QL::RectD{10, 10, 20, 20}, nullptr, false);
        ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 16, 16}, platform::window::ToHandle(&window), 1, offscreen),
                  S_OK);
        renderer->FillRect({0, 0, 100, 100}, C(kRed), true);  // at the clip's corner, cut by it
        renderer->PopState();
    });
    EXPECT_EQ(Px(10, 10), kRed);
    EXPECT_EQ(Px(29, 29), kRed);
    EXPECT_EQ(Count(kRed), 400);
}

TEST_F(GLRendererTest, PurgeAfterFiveMinutesReleasesWhatWasNotUsed)
{
    auto used = MakeBitmap(4, 4, Pattern);
    auto unused = MakeBitmap(4, 4, Pattern);
    Frame([&] {
        renderer->DrawBitmap(used, {0, 0, 4, 4}, 0);
        renderer->DrawBitmap(unused, {8, 0, 4, 4}, 0);
    });
    scoped.services.now += 300000;
    Frame([&] { renderer->DrawBitmap(used, {0, 0, 4, 4}, 0); });
    EXPECT_EQ(renderer->GetLastPurgeTime(), 1000u) << "not more than 300000 ms yet";
    scoped.services.now += 1;
    Frame([&] { renderer->DrawBitmap(used, {0, 0, 4, 4}, 0); });
    EXPECT_EQ(renderer->GetLastPurgeTime(), 301001u);
    // The first purge releases what was not used since construction: neither.
    scoped.services.now += 300001;
    Frame([] {});
    const auto* u = renderer->GetTextureCache().FindEntry(QL::LGLRenderer::TextureKeyOf(unused.Get()));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->object.Get(), nullptr) << "not used since the previous purge";
    const auto* k = renderer->GetTextureCache().FindEntry(QL::LGLRenderer::TextureKeyOf(used.Get()));
    ASSERT_NE(k, nullptr);
    EXPECT_NE(k->object.Get(), nullptr) << "used since the previous purge";
}

} // namespace
