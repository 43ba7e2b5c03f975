// Polyline shapes of the GDI+ renderer and their path cache.
#include "GdiFixture.h"

#include <ql/Polyline.h>

#include <new>
#include <utility>
#include <vector>

namespace {

using namespace gditest;

QL::PolylineF MakePolyline(std::initializer_list<QL::PointF> points, float width = 1.0f)
{
    QL::PolylineF polyline;
    for (const QL::PointF& p : points)
        polyline.AddItem(p);
    polyline.SetLineWidth(width);
    return polyline;
}

class GdiPathTest : public GdiTest
{
protected:
    bool HasPath(const QL::PolylineF& polyline)
    {
        const auto* entry = renderer->GetPathCache().FindEntry(QL::LGDIRenderer::PathKeyOf(polyline));
        return entry != nullptr && !entry->IsEmpty();
    }
};

TEST_F(GdiPathTest, TheFourShapesOfAPolyline)
{
    // An open "L": 3 points, and one lone point at the end for the segments.
    const QL::PointF corner[] = {{2, 2}, {2, 10}, {10, 10}};
    struct Case
    {
        const char* name;
        void (QL::LRenderer::*draw)(const QL::PolylineF&, const QL::Color&, const QL::PointF&, const QL::PointF&, bool);
        bool closingEdge;   // (10,10) back to (2,2) drawn
        bool secondEdge;    // (2,10) to (10,10) drawn
    };
    const Case cases[] = {
        {"polyline", &QL::LRenderer::DrawPolyline, false, true},
        {"polygon", &QL::LRenderer::DrawPolygon, true, true},
        {"segments", &QL::LRenderer::DrawLineSegments, false, false},
    };
    for (const Case& c : cases) {
        auto polyline = MakePolyline({corner[0], corner[1], corner[2]});
        BeginWhole();
        ClearFront();
        ((*renderer).*c.draw)(polyline, C(kRed), {0, 0}, {1, 1}, false);
        EXPECT_EQ(Px(2, 6), kRed) << c.name << ": first edge";
        EXPECT_EQ(Px(6, 10), c.secondEdge ? kRed : 0u) << c.name;
        EXPECT_EQ(Px(6, 6), c.closingEdge ? kRed : 0u) << c.name;
        End();
    }
}

TEST_F(GdiPathTest, FilledPolygonsUseTheAlternateRule)
{
    // A figure that runs round a square twice with an inner loop: the ring is
    // filled, the inner square (crossed twice) is not.
    auto polyline = MakePolyline({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}});
    BeginWhole();
    renderer->FillPolygon(polyline, C(kBlue), {0, 0}, {1, 1}, false);
    End();
    EXPECT_EQ(Px(3, 3), kBlue);
    EXPECT_EQ(Px(15, 15), 0u);
    EXPECT_EQ(Px(25, 25), kBlue);
}

TEST_F(GdiPathTest, ScaleMovesThePointsOffsetMovesTheShapeThePenStays)
{
    auto polyline = MakePolyline({{1, 1}, {5, 1}});
    BeginWhole();
    renderer->DrawPolyline(polyline, C(kRed), {10, 20}, {3, 2}, true);
    renderer->FillRect({0, 0, 1, 1}, C(kGreen), true);
    End();
    // (3, 2) .. (15, 2), moved by (10, 20): row 22, columns 13 .. 24.
    for (int x = 13; x < 25; ++x)
        EXPECT_EQ(Px(x, 22), kRed) << x;
    EXPECT_EQ(Px(12, 22), 0u);
    EXPECT_EQ(Px(13, 21), 0u);
    EXPECT_EQ(Px(13, 23), 0u);
    EXPECT_EQ(Px(0, 0), kGreen) << "the offset is taken back";
}

TEST_F(GdiPathTest, CacheKeepsOrDropsThePathAndChangesRebuildIt)
{
    auto polyline = MakePolyline({{1, 1}, {1, 8}});
    BeginWhole();
    renderer->DrawPolyline(polyline, C(kRed), {0, 0}, {1, 1}, false);
    EXPECT_FALSE(HasPath(polyline)) << "drawn without caching: no path kept";
    renderer->DrawPolyline(polyline, C(kRed), {0, 0}, {1, 1}, true);
    EXPECT_TRUE(HasPath(polyline));
    EXPECT_FALSE(polyline.IsChanged()) << "the renderer has seen the change";

    // New points without the changed flag: the kept path is drawn.
    polyline.GetData()[1] = {20, 1};
    ClearFront();
    renderer->DrawPolyline(polyline, C(kRed), {0, 0}, {1, 1}, true);
    EXPECT_EQ(Px(1, 5), kRed);
    EXPECT_EQ(Px(10, 1), 0u);

    // With the flag set the path is rebuilt from the new points.
    polyline.SetChanged(true);
    ClearFront();
    renderer->DrawPolyline(polyline, C(kRed), {0, 0}, {1, 1}, true);
    EXPECT_EQ(Px(1, 5), 0u);
    EXPECT_EQ(Px(10, 1), kRed);
    End();
}

TEST_F(GdiPathTest, ANewPolylineAtAFreedAddressNeverDrawsTheOldPath)
{
    alignas(QL::PolylineF) unsigned char storage[sizeof(QL::PolylineF)];
    auto* first = new (storage) QL::PolylineF(MakePolyline({{1, 1}, {1, 8}}));
    BeginWhole();
    renderer->DrawPolyline(*first, C(kRed), {0, 0}, {1, 1}, true);
    first->~PolylineT();
    auto* second = new (storage) QL::PolylineF(MakePolyline({{5, 20}, {15, 20}}));
    ASSERT_EQ(QL::LGDIRenderer::PathKeyOf(*second), reinterpret_cast<uintptr_t>(storage));
    ClearFront();
    renderer->DrawPolyline(*second, C(kBlue), {0, 0}, {1, 1}, true);
    End();
    EXPECT_EQ(Px(10, 20), kBlue);
    EXPECT_EQ(Px(1, 5), 0u);
    second->~PolylineT();
}

// A copy or a move carries the points of a polyline that was already drawn
// (and so is marked unchanged); landing where a freed drawn polyline lived,
// it must still be drawn from its own points.
TEST_F(GdiPathTest, APolylineCopiedOrMovedToAFreedAddressDrawsItsOwnPoints)
{
    struct Case
    {
        const char* name;
        QL::PolylineF* (*place)(void* storage, QL::PolylineF& drawn);
    };
    const Case cases[] = {
        {"copy-constructed", [](void* storage, QL::PolylineF& drawn) { return new (storage) QL::PolylineF(drawn); }},
        {"move-constructed",
         [](void* storage, QL::PolylineF& drawn) { return new (storage) QL::PolylineF(std::move(drawn)); }},
        {"copy-assigned",
         [](void* storage, QL::PolylineF& drawn) {
             auto* p = new (storage) QL::PolylineF();
             *p = drawn;
             return p;
         }},
        {"move-assigned",
         [](void* storage, QL::PolylineF& drawn) {
             auto* p = new (storage) QL::PolylineF();
             *p = std::move(drawn);
             return p;
         }},
    };
    for (const Case& c : cases) {
        alignas(QL::PolylineF) unsigned char storage[sizeof(QL::PolylineF)];
        auto* first = new (storage) QL::PolylineF(MakePolyline({{1, 1}, {1, 8}}));
        auto drawn = MakePolyline({{5, 20}, {15, 20}});
        BeginWhole();
        renderer->DrawPolyline(*first, C(kRed), {0, 0}, {1, 1}, true);
        renderer->DrawPolyline(drawn, C(kRed), {0, 0}, {1, 1}, true);
        ASSERT_FALSE(drawn.IsChanged()) << c.name;
        first->~PolylineT();
        QL::PolylineF* second = c.place(storage, drawn);
        ASSERT_EQ(QL::LGDIRenderer::PathKeyOf(*second), reinterpret_cast<uintptr_t>(storage));
        EXPECT_TRUE(second->IsChanged()) << c.name;
        ClearFront();
        renderer->DrawPolyline(*second, C(kBlue), {0, 0}, {1, 1}, true);
        End();
        EXPECT_EQ(Px(10, 20), kBlue) << c.name;
        EXPECT_EQ(Px(1, 5), 0u) << c.name << ": the freed polyline's path";
        second->~PolylineT();
    }
}

TEST_F(GdiPathTest, PolylinesMovedByAGrowingVectorAreRedrawnFromTheirPoints)
{
    // The vector's new storage may reuse the address of a list drawn earlier.
    std::vector<QL::PolylineF> lines;
    lines.push_back(MakePolyline({{1, 1}, {1, 8}}));
    BeginWhole();
    renderer->DrawPolyline(lines[0], C(kRed), {0, 0}, {1, 1}, true);
    lines.push_back(MakePolyline({{5, 20}, {15, 20}}));
    EXPECT_TRUE(lines[0].IsChanged()) << "moved into new storage";
    ClearFront();
    for (const auto& line : lines)
        renderer->DrawPolyline(line, C(kBlue), {0, 0}, {1, 1}, true);
    End();
    EXPECT_EQ(Px(1, 5), kBlue);
    EXPECT_EQ(Px(10, 20), kBlue);
}

TEST_F(GdiPathTest, EmptyAndOddPolylinesAreHarmless)
{
    auto empty = MakePolyline({});
    auto one = MakePolyline({{3, 3}});
    auto odd = MakePolyline({{0, 40}, {10, 40}, {30, 30}});
    BeginWhole();
    renderer->DrawPolyline(empty, C(kRed), {0, 0}, {1, 1}, true);
    renderer->FillPolygon(empty, C(kRed), {0, 0}, {1, 1}, true);
    renderer->DrawLineSegments(one, C(kRed), {0, 0}, {1, 1}, true);
    renderer->DrawLineSegments(odd, C(kRed), {0, 0}, {1, 1}, false);
    renderer->DrawPolygon(one, C(kRed), {1e30f, -1e30f}, {1, 1}, false);
    End();
    EXPECT_EQ(CountOf(kRed), 10) << "only the one whole segment; the odd point is ignored";
}

} // namespace
