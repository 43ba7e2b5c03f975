// Rectangles, lines and rectangle lists of the GDI+ renderer, checked by
// pixels, with the clip and translation of the render state.
#include "GdiFixture.h"

#include <ql/ColorRectList.h>

#include <stdexcept>
#include <string>

namespace {

using namespace gditest;

TEST_F(GdiTest, BlendedFillFollowsTranslationAndClip)
{
    BeginWhole();
    renderer->PushState();
    renderer->PushClipRect({10, 10, 20, 20}, {10, 10, 5, 5}, nullptr, true);  // clip 10..14, origin (10, 10)
    renderer->FillRect({-10, -10, kWidth, kHeight}, C(kRed), true);
    renderer->PopState();
    renderer->PopState();
    renderer->FillRect({0, 0, 1, 1}, C(kGreen), true);
    End();
    EXPECT_EQ(CountOf(kRed), 25);
    EXPECT_EQ(Px(10, 10), kRed);
    EXPECT_EQ(Px(14, 14), kRed);
    EXPECT_EQ(Px(15, 14), 0u);
    EXPECT_EQ(Px(0, 0), kGreen) << "origin and clip restored by the pops";
}

TEST_F(GdiTest, RawFillIgnoresTranslationAndClipKeepsAlphaAndStaysOnTheSurface)
{
    struct Case
    {
        QL::RectL rect;
        int written;
    };
    const Case cases[] = {
        {{2, 3, 4, 5}, 20},
        {{-10, -10, 15, 12}, 10},
        {{60, 40, 100, 100}, 32},
        {{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, 0},
        {{0, 0, 2147483647, 2147483647}, kWidth * kHeight},
        {{5, 5, -3, 4}, 0},
    };
    for (const Case& c : cases) {
        BeginWhole();
        renderer->PushState();
        renderer->PushClipRect({20, 20, 1, 1}, {20, 20, 1, 1}, nullptr, true);
        renderer->FillRect(c.rect, C(0x80FF0000), false);
        renderer->PopState();
        renderer->PopState();
        EXPECT_EQ(CountOf(0x80FF0000), c.written) << c.rect.x << "," << c.rect.y;
        End();
    }
}

TEST_F(GdiTest, OutlinesLinesAndFilledRectangles)
{
    BeginWhole();
    renderer->DrawRect({5, 5, 10, 6}, C(kRed), 1.0f);
    renderer->DrawLine({20, 30}, {40, 30}, C(kBlue), 1.0f);
    renderer->DrawFilledRect({50, 5, 4, 4}, C(kGreen), C(0), 1.0f);   // transparent border: fill only
    renderer->DrawFilledRect({50, 20, 4, 4}, C(0), C(kWhite), 1.0f);  // transparent fill: border only
    End();
    EXPECT_EQ(Px(5, 5), kRed);
    EXPECT_EQ(Px(15, 11), kRed) << "the outline reaches x + width and y + height";
    EXPECT_EQ(Px(10, 8), 0u);
    EXPECT_EQ(CountOf(kRed), 2 * 11 + 2 * 5);
    EXPECT_EQ(Px(20, 30), kBlue);
    EXPECT_EQ(Px(39, 30), kBlue);
    EXPECT_EQ(Px(30, 31), 0u);
    EXPECT_EQ(CountOf(kGreen), 16);
    EXPECT_EQ(Px(51, 21), 0u);
    EXPECT_EQ(Px(50, 20), kWhite);
}

TEST_F(GdiTest, RectangleListsAreScaledMovedAndFilledLastFirst)
{
    QL::ColorRectListF list;
    list.AddRect({0, 0, 4, 4}, kRed);      // drawn last: on top
    list.AddRect({2, 2, 4, 4}, kGreen);
    list.AddRect({10.25f, 0, 1.25f, 1}, kBlue);  // 20.5 -> 21, 2.5 -> 3
    list.SetScale(2.0f, 1.0f);
    BeginWhole();
    renderer->FillColorRectList(list, {1, 10}, false);
    renderer->FillRect({0, 0, 1, 1}, C(kWhite), true);
    End();
    EXPECT_EQ(Px(1, 10), kRed);
    EXPECT_EQ(Px(8, 12), kRed) << "the first rectangle covers the second where they overlap";
    EXPECT_EQ(Px(9, 12), kGreen);
    EXPECT_EQ(Px(10, 12), kGreen);
    EXPECT_EQ(Px(12, 15), kGreen);
    EXPECT_EQ(Px(13, 16), 0u);
    EXPECT_EQ(Px(22, 10), kBlue);
    EXPECT_EQ(Px(24, 10), kBlue);
    EXPECT_EQ(Px(21, 10), 0u);
    EXPECT_EQ(Px(25, 10), 0u);
    EXPECT_EQ(Px(0, 0), kWhite) << "the offset is taken back afterwards";
}

TEST_F(GdiTest, NothingIsDrawnOutsideAFrame)
{
    BeginWhole();
    End();
    renderer->FillRect({0, 0, 10, 10}, C(kRed), true);
    renderer->FillRect({0, 0, 10, 10}, C(kRed), false);
    renderer->DrawRect({0, 0, 10, 10}, C(kRed), 1.0f);
    renderer->DrawLine({0, 0}, {9, 9}, C(kRed), 1.0f);
    renderer->SetClipRect({0, 0, 1, 1});
    renderer->Translate({3, 3});
    EXPECT_EQ(CountOf(kRed), 0);
}

} // namespace
