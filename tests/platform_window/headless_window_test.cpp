#include <platform/canvas/Surface.h>
#include <platform/window/sim/HeadlessWindow.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform::window;
using platform::canvas::Surface;

constexpr uint32_t kBlue = 0x0000FF;

TEST(HeadlessWindow, PresentsOnlyTheGivenRectangles)
{
    HeadlessWindow window(40, 30, kBlue);
    auto frame = Surface::Create(40, 30);
    frame->SetPixels(0, 0, 40, 30, 0xFFFF0000);
    const PresentRect rects[] = {{5, 5, 4, 3}, {20, 10, 2, 2}};
    ASSERT_TRUE(window.Present(*frame, rects));
    int red = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = (x >= 5 && x < 9 && y >= 5 && y < 8) || (x >= 20 && x < 22 && y >= 10 && y < 12);
            const uint32_t expected = inside ? 0xFF0000u : kBlue;
            ASSERT_EQ(window.GetPixel(x, y), expected) << x << "," << y;
            red += inside;
        }
    EXPECT_EQ(red, 16);
    EXPECT_EQ(window.GetPresentCount(), 1);
    ASSERT_EQ(window.GetLastRects().size(), 2u);
}

TEST(HeadlessWindow, RectanglesAreCutToWindowAndFrame)
{
    struct Case
    {
        PresentRect rect;
        bool drawn;
        PresentRect cut;
    };
    const Case cases[] = {
        {{-5, -5, 10, 10}, true, {0, 0, 5, 5}},
        {{25, 25, 10, 10}, true, {25, 25, 5, 5}},  // the frame ends at 30
        {{35, 25, 10, 10}, false, {}},
        {{20, 0, 30, 4}, true, {20, 0, 10, 4}},  // the frame is only 30 wide
        {{40, 0, 5, 5}, false, {}},
        {{0, 0, 0, 5}, false, {}},
        {{2147483647, 2147483647, 2147483647, 2147483647}, false, {}},
        {{-2147483647 - 1, 0, 2147483647, 5}, false, {}},
    };
    for (const Case& c : cases) {
        HeadlessWindow window(40, 30, kBlue);
        auto frame = Surface::Create(30, 30);
        frame->SetPixels(0, 0, 30, 30, 0xFF00FF00);
        ASSERT_TRUE(window.Present(*frame, std::span<const PresentRect>(&c.rect, 1)));
        ASSERT_EQ(window.GetLastRects().size(), c.drawn ? 1u : 0u) << c.rect.x << "," << c.rect.y;
        if (c.drawn) {
            const PresentRect& r = window.GetLastRects()[0];
            EXPECT_EQ(r.x, c.cut.x);
            EXPECT_EQ(r.y, c.cut.y);
            EXPECT_EQ(r.width, c.cut.width);
            EXPECT_EQ(r.height, c.cut.height);
            EXPECT_EQ(window.GetPixel(r.x, r.y), 0x00FF00u);
            EXPECT_EQ(window.GetPixel(r.x + r.width - 1, r.y + r.height - 1), 0x00FF00u);
        }
        EXPECT_EQ(window.GetPixel(30, 29), kBlue) << "beyond the frame stays";
    }
}

TEST(HeadlessWindow, TranslucentFramePixelsComposeOverTheWindow)
{
    HeadlessWindow window(4, 4, 0xFFFFFF);
    auto frame = Surface::Create(4, 4);
    frame->SetPixels(0, 0, 2, 4, 0x800000FF);  // half blue
    const PresentRect all{0, 0, 4, 4};
    ASSERT_TRUE(window.Present(*frame, std::span<const PresentRect>(&all, 1)));
    const uint32_t p = window.GetPixel(0, 0);
    EXPECT_NEAR(static_cast<int>(p >> 16), 127, 1);
    EXPECT_EQ(p & 0xFF, 0xFFu);
    EXPECT_EQ(window.GetPixel(3, 3), 0xFFFFFFu) << "transparent frame pixels leave the window";
}

TEST(HeadlessWindow, AnOpaqueFrameIsShownAsItIs)
{
    HeadlessWindow window(4, 4, 0xFFFFFF);
    auto picture = Surface::Create(4, 4);
    picture->SetPixels(0, 0, 4, 4, 0xFF102030);
    ASSERT_TRUE(picture->MakeOpaqueIfPossible());
    auto frame = Surface::Create(4, 4);
    frame->Reset();
    ASSERT_TRUE(frame->DrawSurface(*picture, 0, 0, 0, 0, 4, 4));
    frame->FillRect(0, 0, 2, 2, 0x80FF0000);
    ASSERT_TRUE(frame->IsKnownOpaque());
    const PresentRect all{0, 0, 4, 4};
    ASSERT_TRUE(window.Present(*frame, std::span<const PresentRect>(&all, 1)));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(window.GetPixel(x, y), frame->GetPixel(x, y) & 0xFFFFFFu) << x << "," << y;
}

TEST(HeadlessWindow, UnusableSizeRefusesToPresent)
{
    HeadlessWindow window(0, 10);
    auto frame = Surface::Create(4, 4);
    const PresentRect all{0, 0, 4, 4};
    EXPECT_FALSE(window.Present(*frame, std::span<const PresentRect>(&all, 1)));
    EXPECT_EQ(window.GetPixel(0, 0), 0u);
}

} // namespace
