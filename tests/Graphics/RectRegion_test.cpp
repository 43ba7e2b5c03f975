#include <ql/RectRegion.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

using QL::RectD;
using QL::RectL;
using QL::RectRegion;

struct Edges {
    int32_t left, top, right, bottom;
    friend bool operator==(const Edges&, const Edges&) = default;
};

std::vector<Edges> ListOf(const RectRegion& region)
{
    std::vector<Edges> out;
    for (const RectRegion::Node* n = region.GetFirst(); n; n = n->next)
        out.push_back({n->left, n->top, n->right, n->bottom});
    return out;
}

// The plain model: the set of covered pixels.
using Pixels = std::set<std::pair<int32_t, int32_t>>;

Pixels Cover(const Edges& e)
{
    Pixels p;
    for (int32_t y = e.top; y < e.bottom; ++y)
        for (int32_t x = e.left; x < e.right; ++x)
            p.insert({x, y});
    return p;
}

Pixels CoverOf(const RectRegion& region)
{
    Pixels p;
    for (const Edges& e : ListOf(region))
        p.merge(Cover(e));
    return p;
}

// Total area counted with multiplicity, to see overlaps.
int64_t AreaOf(const RectRegion& region)
{
    int64_t area = 0;
    for (const Edges& e : ListOf(region))
        area += int64_t{e.right - e.left} * (e.bottom - e.top);
    return area;
}

bool NoOverlapsAndNoEmpties(const RectRegion& region)
{
    const auto list = ListOf(region);
    for (const Edges& e : list)
        if (e.left >= e.right || e.top >= e.bottom)
            return false;
    return AreaOf(region) == static_cast<int64_t>(CoverOf(region).size());
}

Pixels Union(Pixels a, const Pixels& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

Pixels Minus(const Pixels& a, const Pixels& b)
{
    Pixels out;
    for (const auto& p : a)
        if (!b.count(p))
            out.insert(p);
    return out;
}

Pixels Common(const Pixels& a, const Pixels& b)
{
    Pixels out;
    for (const auto& p : a)
        if (b.count(p))
            out.insert(p);
    return out;
}

class RandomRects
{
public:
    explicit RandomRects(uint32_t seed) : m_engine(seed) {}
    // Often empty or touching, within a small field so that overlaps are common.
    Edges Next()
    {
        std::uniform_int_distribution<int32_t> pos(-3, 16), size(0, 9);
        const int32_t l = pos(m_engine), t = pos(m_engine);
        return {l, t, l + size(m_engine), t + size(m_engine)};
    }
    int32_t Pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(m_engine); }

private:
    std::mt19937 m_engine;
};

RectRegion RegionOf(std::initializer_list<Edges> rects)
{
    RectRegion region;
    for (const Edges& e : rects)
        region.AddRect(e.left, e.top, e.right, e.bottom);
    return region;
}

TEST(RectRegion, AddingOverlappingRectanglesGivesTheUnionWithoutOverlaps)
{
    RectRegion region = RegionOf({{0, 0, 10, 10}, {5, 5, 15, 15}});
    EXPECT_EQ(region.GetRectCount(), 3u);
    EXPECT_EQ(CoverOf(region).size(), 175u);
    EXPECT_TRUE(NoOverlapsAndNoEmpties(region));
    // The new rectangle goes at the head, the cut pieces behind it.
    EXPECT_EQ(ListOf(region), (std::vector<Edges>{{5, 5, 15, 15}, {0, 5, 5, 10}, {0, 0, 10, 5}}));
}

TEST(RectRegion, EmptyRectanglesAddNothing)
{
    const Edges empties[] = {{10, 0, 10, 5}, {0, 5, 10, 5}, {10, 0, 0, 5}, {0, 10, 5, 0}};
    for (const Edges& e : empties) {
        RectRegion region = RegionOf({{0, 0, 20, 20}});
        region.AddRect(e.left, e.top, e.right, e.bottom);
        EXPECT_EQ(ListOf(region), (std::vector<Edges>{{0, 0, 20, 20}})) << e.left << "," << e.top;
    }
}

TEST(RectRegion, MergedAddKeepsTheExactUnionWhileTheCountAllows)
{
    RandomRects random(7);
    RectRegion merged, exact;
    Pixels model;
    for (int i = 0; i < 200; ++i) {
        const Edges e = random.Next();
        merged.AddRectMerged(e.left, e.top, e.right, e.bottom, 1000);
        exact.AddRect(e.left, e.top, e.right, e.bottom);
        model = Union(model, Cover(e));
    }
    EXPECT_EQ(CoverOf(merged), model);
    EXPECT_TRUE(NoOverlapsAndNoEmpties(merged));
    EXPECT_LE(merged.GetRectCount(), exact.GetRectCount());
}

TEST(RectRegion, MergedAddInsideARectangleLeavesItWhole)
{
    RectRegion region = RegionOf({{0, 0, 100, 100}});
    for (int32_t i = 0; i < 20; ++i)
        region.AddRectMerged(i * 4, i * 3, i * 4 + 5, i * 3 + 5, 1000);
    region.AddRectMerged(0, 0, 100, 100, 1000);
    EXPECT_EQ(ListOf(region), (std::vector<Edges>{{0, 0, 100, 100}}));
}

TEST(RectRegion, MergedAddPastTheCountBecomesTheBoundingRectangle)
{
    RectRegion region;
    for (int32_t i = 0; i < 4; ++i)
        region.AddRectMerged(i * 10, 0, i * 10 + 5, 5, 4);
    EXPECT_EQ(region.GetRectCount(), 4u);  // four apart: kept as they are
    region.AddRectMerged(-20, 30, -10, 40, 4);
    EXPECT_EQ(ListOf(region), (std::vector<Edges>{{-20, 0, 35, 40}}));
    // The bound holds however many follow, and covers every one of them.
    for (int32_t i = 0; i < 50; ++i)
        region.AddRectMerged(i * 7, 50 + i, i * 7 + 3, 52 + i, 4);
    EXPECT_LE(region.GetRectCount(), 4u);
    const Pixels cover = CoverOf(region);
    for (int32_t i = 0; i < 50; ++i)
        EXPECT_TRUE(cover.count({i * 7 + 2, 51 + i})) << i;
    // At the ends of the range the bounds do not wrap.
    RectRegion far;
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    far.AddRectMerged(lo, lo, lo + 1, lo + 1, 1);
    far.AddRectMerged(hi - 1, hi - 1, hi, hi, 1);
    EXPECT_EQ(ListOf(far), (std::vector<Edges>{{lo, lo, hi, hi}}));
    far.AddRectMerged(5, 5, 4, 9, 0);  // empty: nothing
    EXPECT_EQ(far.GetRectCount(), 1u);
}

TEST(RectRegion, SubtractCutsAroundTheHoleAndCollectsTheRemovedPart)
{
    RectRegion region = RegionOf({{0, 0, 10, 10}});
    RectRegion removed;
    region.SubtractRect(3, 4, 6, 8, &removed);
    EXPECT_EQ(ListOf(removed), (std::vector<Edges>{{3, 4, 6, 8}}));
    // Above, below, left, right: each pushed at the head in that order.
    EXPECT_EQ(ListOf(region), (std::vector<Edges>{{6, 4, 10, 8}, {0, 4, 3, 8}, {0, 8, 10, 10}, {0, 0, 10, 4}}));
    EXPECT_EQ(CoverOf(region), Minus(Cover({0, 0, 10, 10}), Cover({3, 4, 6, 8})));
}

TEST(RectRegion, SubtractInTheMiddleOfTheListKeepsTheOtherNodes)
{
    RectRegion region;
    region.AddRect(0, 0, 5, 5);
    region.AddRect(10, 0, 15, 5);
    region.AddRect(20, 0, 25, 5);
    region.SubtractRect(10, 0, 15, 5);
    EXPECT_EQ(ListOf(region), (std::vector<Edges>{{20, 0, 25, 5}, {0, 0, 5, 5}}));
    region.SubtractRect(-100, -100, 100, 100);
    EXPECT_TRUE(region.IsEmpty());
}

TEST(RectRegion, IntersectKeepsOnlyTheCommonPart)
{
    RectRegion region = RegionOf({{0, 0, 10, 10}});
    region.Intersect(RegionOf({{5, 5, 15, 15}}));
    EXPECT_EQ(ListOf(region), (std::vector<Edges>{{5, 5, 10, 10}}));

    RectRegion apart = RegionOf({{0, 0, 10, 10}});
    apart.Intersect(RegionOf({{10, 0, 20, 10}}));
    EXPECT_TRUE(apart.IsEmpty());

    RectRegion self = RegionOf({{0, 0, 10, 10}, {5, 5, 15, 15}});
    const Pixels before = CoverOf(self);
    self.Intersect(self);
    EXPECT_EQ(CoverOf(self), before);
}

TEST(RectRegion, AppendCopiesInReverseAndKeepsOverlaps)
{
    RectRegion region = RegionOf({{0, 0, 4, 4}});
    RectRegion other;
    other.AddRect(10, 0, 12, 2);
    other.AddRect(2, 2, 6, 6);  // head of other's list
    region.Append(other);
    EXPECT_EQ(ListOf(region), (std::vector<Edges>{{10, 0, 12, 2}, {2, 2, 6, 6}, {0, 0, 4, 4}}));
    EXPECT_EQ(ListOf(other), (std::vector<Edges>{{2, 2, 6, 6}, {10, 0, 12, 2}}));

    region.Append(region);
    EXPECT_EQ(region.GetRectCount(), 6u);
}

TEST(RectRegion, OffsetMovesAndSaturates)
{
    RectRegion region = RegionOf({{0, 0, 10, 10}, {20, 20, 30, 25}});
    region.Offset(-5, 7);
    EXPECT_EQ(ListOf(region), (std::vector<Edges>{{15, 27, 25, 32}, {-5, 7, 5, 17}}));
    region.Offset(std::numeric_limits<int32_t>::max(), 0);
    EXPECT_EQ(ListOf(region)[0].right, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ListOf(region)[1].left, std::numeric_limits<int32_t>::max() - 5);
}

TEST(RectRegion, BoundsAndRects)
{
    RectRegion region;
    RectL bounds{1, 2, 3, 4};
    EXPECT_FALSE(region.GetBounds(bounds));
    EXPECT_EQ(bounds, RectL{});

    region.AddRect(-4, 2, 6, 3);
    region.AddRect(10, -1, 11, 9);
    EXPECT_TRUE(region.GetBounds(bounds));
    EXPECT_EQ(bounds, (RectL{-4, -1, 15, 10}));

    QL::Array<RectL> rects;
    rects.AddItem(RectL{9, 9, 9, 9});
    region.GetRects(rects);
    ASSERT_EQ(rects.GetCount(), 2u);
    EXPECT_EQ(rects.GetAt(0), (RectL{10, -1, 1, 10}));
    EXPECT_EQ(rects.GetAt(1), (RectL{-4, 2, 10, 1}));
}

TEST(RectRegion, IntersectsRect)
{
    const RectRegion region = RegionOf({{0, 0, 10, 10}});
    struct Case {
        Edges probe;
        bool expected;
    };
    const Case cases[] = {
        {{5, 5, 6, 6}, true},
        {{-5, -5, 1, 1}, true},
        {{10, 0, 20, 10}, false},  // touches the right edge only
        {{0, 10, 10, 20}, false},  // touches the bottom edge only
        {{-5, 0, 0, 10}, false},
        {{2, 2, 2, 8}, false},  // empty
        {{-100, -100, 100, 100}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(region.IntersectsRect(c.probe.left, c.probe.top, c.probe.right, c.probe.bottom), c.expected)
            << c.probe.left << "," << c.probe.top << "," << c.probe.right << "," << c.probe.bottom;
    EXPECT_FALSE(RectRegion().IntersectsRect(0, 0, 10, 10));
}

TEST(RectRegion, IntersectsRectAt)
{
    const RectRegion region = RegionOf({{0, 0, 10, 10}, {100, 0, 2147483647, 10}});
    struct Case {
        RectD rect;
        double ox, oy;
        bool expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{-5, 0, 5, 5}, 0, 0, false},   // right edge clipped to 0: nothing left
        {{-5, 0, 5.6, 5}, 0, 0, true},  // 0.6 wide; rounds to (0, 1)
        {{2, 2, 1, 1}, 3, 3, true},
        {{2, 2, 1, 1}, 8, 0, false},     // (10, 11) lies beyond the first rectangle
        {{9.4, 0, 0.05, 1}, 0, 0, false},  // rounds to an empty (9, 9)
        {{9.6, 0, 0.3, 1}, 0, 0, false},   // rounds to (10, 10)
        {{9.4, 0, 0.2, 1}, 0, 0, true},    // rounds to (9, 10)
        {{1e12, 0, 5, 5}, 0, 0, false},    // left beyond the range
        {{200, 0, 1e12, 5}, 0, 0, true},   // right clipped to the range
        {{0, 0, nan, 5}, 0, 0, false},
        {{0, 0, 5, 5}, nan, 0, false},
        {{5, 5, 0, 5}, 0, 0, false},
        {{2, 2, 5, 5}, -5, -5, true},   // (-3, -3) to (2, 2): the part from (0, 0) meets
        {{2, 2, 1, 1}, -5, -5, false},  // wholly left of and above (0, 0)
    };
    for (const Case& c : cases)
        EXPECT_EQ(region.IntersectsRectAt(c.rect, c.ox, c.oy), c.expected)
            << c.rect.x << "," << c.rect.y << "," << c.rect.width << "," << c.rect.height << " at " << c.ox;
}

// Nothing left of or above (0, 0) counts, even where the region has rectangles.
TEST(RectRegion, IntersectsRectAtNeverLooksAboveOrLeftOfTheOrigin)
{
    const RectRegion region = RegionOf({{-20, -20, -10, -10}, {-20, 5, -10, 8}});
    EXPECT_FALSE(region.IntersectsRectAt({-15, -15, 2, 2}, 0, 0));
    EXPECT_FALSE(region.IntersectsRectAt({5, 5, 2, 2}, -20, -20));
    EXPECT_FALSE(region.IntersectsRectAt({-18, 0, 4, 6}, 0, 0)) << "the part right of x = 0 is empty";
}

TEST(RectRegion, AddRectFromDoublesSnapsAndSaturates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        RectD in;
        Edges out;
    };
    const Case cases[] = {
        {{0.4, 0.5, 2.4, 2.5}, {0, 1, 2, 4}},
        {{-0.7, -1.2, 3.0, 3.0}, {0, 0, 3, 3}},      // -0.2 truncates to 0, -0.7 to 0
        {{-1.6, -2.5, 3.0, 3.0}, {-1, -2, 2, 1}},    // truncation, not flooring
        {{1e20, 0, 5, 5}, {2147483647, 0, 2147483647, 5}},  // saturated: empty, nothing added
        {{-1e20, 0, 1e20, 5}, {-2147483647 - 1, 0, -1, 5}},
        {{10, 0, 1e20, 5}, {10, 0, 2147483647, 5}},
        // NaN snaps to the minimum: a NaN edge lies at the far left or top,
        // a NaN size leaves nothing.
        {{nan, 0, 5, 5}, {-2147483647 - 1, 0, -2147483647 + 4, 5}},
        {{0, nan, 5, 5}, {0, -2147483647 - 1, 5, -2147483647 + 4}},
        {{0, 0, nan, 5}, {0, 0, -2147483647 - 1, 5}},
    };
    for (const Case& c : cases) {
        RectRegion region;
        region.AddRect(c.in);
        const bool empty = c.out.left >= c.out.right || c.out.top >= c.out.bottom;
        if (empty) {
            EXPECT_TRUE(region.IsEmpty()) << c.in.x;
        } else {
            EXPECT_EQ(ListOf(region), (std::vector<Edges>{c.out})) << c.in.x << "," << c.in.y;
        }
    }
}

TEST(RectRegion, CopiesAndMovesOwnTheirNodes)
{
    RectRegion a = RegionOf({{0, 0, 10, 10}, {5, 5, 15, 15}});
    RectRegion copy(a);
    EXPECT_EQ(ListOf(copy), ListOf(a));
    a.Offset(100, 0);
    EXPECT_NE(ListOf(copy), ListOf(a));
    RectRegion moved(std::move(copy));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(moved.GetRectCount(), 3u);
    moved = a;
    EXPECT_EQ(ListOf(moved), ListOf(a));
}

struct CoalesceCase {
    const char* what;
    std::vector<Edges> appended;  // in the order they should end up before Coalesce
    std::vector<Edges> expected;
};

RectRegion ListRegion(const std::vector<Edges>& list)
{
    // Append reverses the order, so going through it twice keeps it.
    RectRegion helper;
    for (const Edges& e : list)
        helper.Append(RegionOf({e}));
    RectRegion out;
    out.Append(helper);
    return out;
}

TEST(RectRegion, Coalesce)
{
    const CoalesceCase cases[] = {
        {"vertical neighbours with equal sides", {{0, 0, 10, 5}, {0, 5, 10, 10}}, {{0, 0, 10, 10}}},
        {"horizontal neighbours in one band", {{5, 0, 10, 10}, {0, 0, 5, 10}}, {{0, 0, 10, 10}}},
        {"vertical gap stays", {{0, 0, 10, 5}, {0, 6, 10, 10}}, {{0, 0, 10, 5}, {0, 6, 10, 10}}},
        {"the two-square union",
         {{5, 5, 15, 15}, {0, 5, 5, 10}, {0, 0, 10, 5}},
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"band split of side-by-side rectangles",
         {{0, 0, 5, 10}, {5, 2, 10, 6}},
         {{0, 0, 5, 2}, {0, 2, 10, 6}, {0, 6, 5, 10}}},
        {"column pairing stops at the first difference",
         {{0, 0, 4, 5}, {6, 0, 8, 5}, {0, 5, 4, 10}, {6, 5, 9, 10}},
         {{0, 0, 4, 10}, {6, 0, 8, 5}, {6, 5, 9, 10}}},
        {"three bands in one column", {{0, 4, 3, 8}, {0, 0, 3, 4}, {0, 8, 3, 9}}, {{0, 0, 3, 9}}},
    };
    for (const CoalesceCase& c : cases) {
        RectRegion region = ListRegion(c.appended);
        ASSERT_EQ(ListOf(region), c.appended) << c.what;
        region.Coalesce();
        EXPECT_EQ(ListOf(region), c.expected) << c.what;
    }
}

// Every operation against the pixel model, on random rectangles.
TEST(RectRegion, RandomOperationsMatchThePixelModel)
{
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        RandomRects random(seed);
        RectRegion region;
        Pixels model;
        bool overlapsAllowed = false;
        for (int step = 0; step < 40; ++step) {
            const Edges e = random.Next();
            const int op = random.Pick(8);
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " step " << step << " op " << op);
            switch (op) {
            case 0:
            case 1:
                region.AddRect(e.left, e.top, e.right, e.bottom);
                model = Union(model, Cover(e));
                break;
            case 2: {
                RectRegion removed;
                region.SubtractRect(e.left, e.top, e.right, e.bottom, &removed);
                const Pixels gone = Common(model, Cover(e));
                model = Minus(model, Cover(e));
                EXPECT_EQ(CoverOf(removed), gone);
                break;
            }
            case 3: {
                RectRegion other = RegionOf({e, random.Next()});
                region.Intersect(other);
                model = Common(model, CoverOf(other));
                break;
            }
            case 4: {
                RectRegion other = RegionOf({e, random.Next()});
                const uint32_t before = region.GetRectCount();
                region.Append(other);
                EXPECT_EQ(region.GetRectCount(), before + other.GetRectCount());
                model = Union(model, CoverOf(other));
                overlapsAllowed = true;
                break;
            }
            case 5: {
                const int32_t dx = random.Pick(7) - 3, dy = random.Pick(7) - 3;
                region.Offset(dx, dy);
                Pixels moved;
                for (const auto& [x, y] : model)
                    moved.insert({x + dx, y + dy});
                model = moved;
                break;
            }
            case 6: {
                const int64_t areaBefore = AreaOf(region);
                region.Coalesce();
                const auto after = ListOf(region);
                EXPECT_TRUE(std::is_sorted(after.begin(), after.end(), [](const Edges& a, const Edges& b) {
                    return std::tie(a.top, a.left) < std::tie(b.top, b.left);
                }));
                if (!overlapsAllowed) {
                    EXPECT_EQ(AreaOf(region), areaBefore);
                }
                break;
            }
            case 7: {
                RectRegion other = RegionOf({e, random.Next()});
                region.SubtractRegion(other);
                model = Minus(model, CoverOf(other));
                break;
            }
            }
            ASSERT_EQ(CoverOf(region), model);
            if (!overlapsAllowed) {
                ASSERT_TRUE(NoOverlapsAndNoEmpties(region));
            }

            RectL bounds;
            const bool any = region.GetBounds(bounds);
            ASSERT_EQ(any, !model.empty());
            if (any) {
                int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
                for (const auto& [x, y] : model) {
                    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
                }
                ASSERT_EQ(bounds, (RectL{l, t, r - l, b - t}));
            }
            const Edges probe = random.Next();
            ASSERT_EQ(region.IntersectsRect(probe.left, probe.top, probe.right, probe.bottom),
                      !Common(model, Cover(probe)).empty());
        }
    }
}

// ---------------------------------------------------------------------------
// The node pool

TEST(RectRegionPool, TheBlocksComeFirstThenTheHeap)
{
    RectRegion::Pool& pool = RectRegion::Pool::Get();
    ASSERT_EQ(pool.GetFreeBlockCount(), RectRegion::Pool::BlockCount);
    const uint32_t usedBefore = pool.GetUsedCount();

    std::vector<RectRegion::Node*> nodes;
    for (uint32_t i = 0; i < RectRegion::Pool::BlockCount + 1; ++i)
        nodes.push_back(pool.Allocate());
    for (uint32_t i = 0; i < RectRegion::Pool::BlockCount; ++i)
        ASSERT_TRUE(pool.IsBlock(nodes[i])) << i;
    RectRegion::Node* heapNode = nodes.back();
    EXPECT_FALSE(pool.IsBlock(heapNode));
    EXPECT_EQ(pool.GetFreeBlockCount(), 0u);
    EXPECT_EQ(pool.GetUsedCount(), usedBefore + 513);
    EXPECT_GE(pool.GetPeakUsedCount(), usedBefore + 513);

    // A freed block comes back zeroed on the next allocation.
    *nodes[7] = RectRegion::Node{1, 2, 3, 4, heapNode};
    pool.Release(nodes[7]);
    EXPECT_EQ(pool.GetFreeBlockCount(), 1u);
    RectRegion::Node* again = pool.Allocate();
    EXPECT_EQ(again, nodes[7]);
    EXPECT_EQ(again->left | again->top | again->right | again->bottom, 0);
    EXPECT_EQ(again->next, nullptr);

    pool.Release(heapNode);  // to the heap: ASan sees it freed, not kept
    EXPECT_EQ(pool.GetFreeBlockCount(), 0u);
    nodes.pop_back();
    for (RectRegion::Node* n : nodes)
        pool.Release(n);
    EXPECT_EQ(pool.GetFreeBlockCount(), RectRegion::Pool::BlockCount);
    EXPECT_EQ(pool.GetUsedCount(), usedBefore);
}

TEST(RectRegionPool, ReleasedBlocksQueueBehindTheFreeOnes)
{
    RectRegion::Pool& pool = RectRegion::Pool::Get();
    ASSERT_EQ(pool.GetFreeBlockCount(), RectRegion::Pool::BlockCount);
    RectRegion::Node* a = pool.Allocate();
    RectRegion::Node* b = pool.Allocate();
    pool.Release(a);
    // a waits behind the 510 blocks never taken, so the next ones are new.
    std::vector<RectRegion::Node*> taken;
    for (uint32_t i = 0; i < RectRegion::Pool::BlockCount - 2; ++i) {
        taken.push_back(pool.Allocate());
        ASSERT_NE(taken.back(), a);
    }
    EXPECT_EQ(pool.Allocate(), a);
    pool.Release(a);
    pool.Release(b);
    for (RectRegion::Node* n : taken)
        pool.Release(n);
    EXPECT_EQ(pool.GetFreeBlockCount(), RectRegion::Pool::BlockCount);
}

TEST(RectRegionPool, RegionsGiveEveryNodeBack)
{
    RectRegion::Pool& pool = RectRegion::Pool::Get();
    const uint32_t usedBefore = pool.GetUsedCount();
    {
        RectRegion big;
        for (int32_t i = 0; i < 600; ++i)
            big.AddRect(i * 2, 0, i * 2 + 1, 1);
        EXPECT_EQ(pool.GetUsedCount(), usedBefore + 600);
        RectRegion copy(big);
        copy.Intersect(RegionOf({{0, 0, 100, 1}}));
        copy.Coalesce();
        EXPECT_EQ(copy.GetRectCount(), 50u);
    }
    EXPECT_EQ(pool.GetUsedCount(), usedBefore);
    EXPECT_EQ(pool.GetFreeBlockCount(), RectRegion::Pool::BlockCount);
}

} // namespace
