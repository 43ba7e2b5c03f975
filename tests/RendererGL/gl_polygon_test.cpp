// Polygons filled through the tessellator: a concave L exactly, a shape with
// crossing edges by the odd rule, inside a display list, and many polygons of
// growing size in turn (the vertex store grows between polygons only).
#include "GLContextFixture.h"

#include <ql/GLDisplayList.h>
#include <ql/GLPolygon.h>

#include <cmath>

namespace {

using namespace gltest;

QL::PolylineF Shape(std::initializer_list<QL::PointT<float>> points)
{
    QL::PolylineF polyline;
    for (const auto& p : points)
        polyline.AddItem(p);
    return polyline;
}

class GLPolygonTest : public GLContextTest
{
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        glColor4f(1, 0, 0, 1);
    }
};

TEST_F(GLPolygonTest, ConcaveLFillsExactlyTheL)
{
    // An L: 10..40 x 10..40 without its top right 20..40 x 10..30.
    const auto l = Shape({{10, 10}, {20, 10}, {20, 30}, {40, 30}, {40, 40}, {10, 40}});
    QL::CGLPolygon polygon;
    polygon.Fill(l);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= 10 && x < 40 && y >= 10 && y < 40 && !(x >= 20 && y < 30);
            ASSERT_EQ(Px(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
        }
}

TEST_F(GLPolygonTest, CrossingEdgesFillBothLobes)
{
    // A bow tie: its two edges cross at (30, 20).
    const auto tie = Shape({{10, 10}, {50, 30}, {50, 10}, {10, 30}});
    QL::CGLPolygon polygon;
    polygon.Fill(tie);
    EXPECT_EQ(Px(14, 20), 0xFFFF0000u) << "left lobe";
    EXPECT_EQ(Px(46, 20), 0xFFFF0000u) << "right lobe";
    EXPECT_EQ(Px(30, 12), 0u) << "above the crossing";
    EXPECT_EQ(Px(30, 28), 0u) << "below the crossing";
}

// Whether the point lies inside the outline by the odd rule: a ray to the
// right crosses its edges an odd number of times.
bool InsideByOddRule(const QL::PolylineF& outline, double x, double y)
{
    bool inside = false;
    const uint32_t n = outline.GetCount();
    for (uint32_t i = 0; i < n; ++i) {
        const auto& a = outline.GetData()[i];
        const auto& b = outline.GetData()[(i + 1) % n];
        if ((a.y <= y) != (b.y <= y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

// Whether an edge passes within `tolerance` of the point along its row.
bool NearAnEdge(const QL::PolylineF& outline, double x, double y, double tolerance)
{
    const uint32_t n = outline.GetCount();
    for (uint32_t i = 0; i < n; ++i) {
        const auto& a = outline.GetData()[i];
        const auto& b = outline.GetData()[(i + 1) % n];
        if ((a.y <= y) != (b.y <= y) && std::fabs(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y) - x) < tolerance)
            return true;
    }
    return false;
}

// Outlines whose edges cross, long and short, at two drawing scales: every
// pixel whose centre lies inside by the odd rule is filled, no other.
TEST_F(GLPolygonTest, CrossingOutlinesFillExactlyTheirOddRegions)
{
    QL::PolylineF scribble;  // 400 points anywhere in the target: edges cross everywhere
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) % 10000) / 10000.0f;
    };
    for (int i = 0; i < 400; ++i)
        scribble.AddItem({1.0f + next() * (kWidth - 2), 1.0f + next() * (kHeight - 2)});
    // A five-pointed star: its middle is covered twice, so it stays empty.
    QL::PolylineF star;
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        star.AddItem({static_cast<float>(32 + 20 * std::cos(angle)), static_cast<float>(24 + 20 * std::sin(angle))});
    }
    struct Case
    {
        const char* what;
        const QL::PolylineF& outline;
        double scale;
    };
    for (const Case& c : {Case{"scribble", scribble, 1.0}, Case{"star", star, 1.0}, Case{"half-size star", star, 0.5}}) {
        glClear(GL_COLOR_BUFFER_BIT);
        glPushMatrix();
        glTranslated(3, 2, 0);
        glScaled(c.scale, c.scale, 1);
        QL::CGLPolygon().Fill(c.outline);
        glPopMatrix();
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = InsideByOddRule(c.outline, (x + 0.5 - 3) / c.scale, (y + 0.5 - 2) / c.scale);
                const double lx = (x + 0.5 - 3) / c.scale, ly = (y + 0.5 - 2) / c.scale;
                // The rasteriser snaps vertices to 1/256 pixel: a centre that
                // close to an edge may fall either way.
                if (Px(x, y) != (inside ? 0xFFFF0000u : 0u) && !NearAnEdge(c.outline, lx, ly, 0.01 / c.scale))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.what;
    }
    EXPECT_EQ(Px(32 + 3, 24 + 2), 0u) << "the star's middle";
}

TEST_F(GLPolygonTest, FillIsRecordedIntoADisplayList)
{
    const auto square = Shape({{5, 5}, {15, 5}, {15, 15}, {5, 15}});
    auto list = QL::LGLDisplayList::Create(1);
    ASSERT_EQ(list->Begin(0), S_OK);
    QL::CGLPolygon().Fill(square);
    ASSERT_EQ(list->End(), S_OK);
    EXPECT_EQ(Px(10, 10), 0u);
    ASSERT_EQ(list->Call(0, 1), S_OK);
    EXPECT_EQ(Px(10, 10), 0xFFFF0000u);
    EXPECT_EQ(Count(0xFFFF0000), 100);
}

TEST_F(GLPolygonTest, GrowingPolygonsInTurn)
{
    // Circles of more and more points (and a degenerate one) in turn: each
    // polygon's vertices stay where GLU was told they are.
    QL::CGLPolygon polygon;
    for (int n : {3, 2, 0, 17, 400, 5, 3000}) {
        QL::PolylineF circle;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            circle.AddItem({static_cast<float>(32 + 15 * std::cos(a)), static_cast<float>(24 + 15 * std::sin(a))});
        }
        glClear(GL_COLOR_BUFFER_BIT);
        polygon.Fill(circle);
        if (n >= 17) {
            EXPECT_EQ(Px(32, 24), 0xFFFF0000u) << n;
            EXPECT_EQ(Px(32, 5), 0u) << n;
        }
    }
}

} // namespace
