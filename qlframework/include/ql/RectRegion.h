#pragma once
// An area of the screen as a list of integer rectangles: windows collect their
// invalid areas in it, controls compute what to repaint, the renderers present
// only the changed rectangles of a frame. Regions are made and dropped many
// times a frame, so their list nodes come from one process-wide pool of 512.
//
// Threads: a region is used on one thread at a time; the node pool is shared
// and locked, so regions on different threads may allocate at once.
#include <ql/Array.h>
#include <ql/Mutex.h>
#include <ql/Rect.h>

#include <cstdint>

namespace QL {

class RectRegion
{
public:
    // One rectangle of a region: right and bottom are exclusive; empty when
    // left >= right or top >= bottom.
    struct Node
    {
        int32_t left;
        int32_t top;
        int32_t right;
        int32_t bottom;
        Node* next;
    };

    // The process-wide node store: 512 blocks with a ring of free block
    // indices, the heap beyond them. Built on first use, never torn down, so
    // regions that outlive main() can still give their nodes back.
    class Pool
    {
    public:
        static constexpr uint32_t BlockCount = 512;

        static Pool& Get();

        // A zeroed node: the next free block, else one from the heap.
        Node* Allocate();
        // Back to the ring when it is one of the blocks, else to the heap.
        void Release(Node* node);

        bool IsBlock(const Node* node) const noexcept;
        uint32_t GetUsedCount() const;
        uint32_t GetPeakUsedCount() const;
        uint32_t GetFreeBlockCount() const;

        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;

    private:
        struct Block
        {
            Node node;
            int32_t ring;  // slot of the ring of free block indices
        };

        Pool();

        Block m_blocks[BlockCount];
        uint32_t m_head = 0;
        uint32_t m_freeCount = BlockCount;
        uint32_t m_used = 0;
        uint32_t m_peakUsed = 0;
        mutable Mutex m_lock;
    };

    RectRegion() noexcept = default;
    ~RectRegion() { Clear(); }

    // Copies keep the source's list order.
    RectRegion(const RectRegion& other);
    RectRegion& operator=(const RectRegion& other);
    RectRegion(RectRegion&& other) noexcept : m_first(other.m_first) { other.m_first = nullptr; }
    RectRegion& operator=(RectRegion&& other) noexcept;

    // Adds the area of the rectangle; the region's rectangles stay free of
    // overlaps. An empty rectangle changes nothing.
    void AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Adds the rectangle's area for a region that only collects (a window's
    // invalid area), kept to at most maxRects rectangles: a rectangle inside
    // one of the region's changes nothing, and a region that would hold more
    // becomes its bounding rectangle. The result covers at least the union,
    // and exactly the union while the count allows. maxRects 0 is taken as 1.
    void AddRectMerged(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t maxRects);
    // The rectangle (x, y, width, height) snapped to whole pixels: each of x,
    // y and the sizes has 0.5 added and is truncated toward zero. Values
    // beyond the 32-bit range saturate.
    void AddRect(const RectD& rect);

    // Removes the rectangle's area. With an output region, the removed pieces
    // are pushed onto its head instead of being released.
    void SubtractRect(int32_t left, int32_t top, int32_t right, int32_t bottom, RectRegion* removed = nullptr);
    // SubtractRect of each of the other's rectangles, in its list order.
    void SubtractRegion(const RectRegion& other, RectRegion* removed = nullptr);
    // Keeps only the area held by both.
    void Intersect(const RectRegion& other);
    // Copies of the other's rectangles pushed at this head in the other's
    // order (so they end up reversed); overlaps are kept.
    void Append(const RectRegion& other);
    // Moves every rectangle; edges saturate at the 32-bit range.
    void Offset(int32_t dx, int32_t dy);

    // The smallest rectangle holding all of the region as (x, y, width,
    // height); false and a zero rectangle for an empty region.
    bool GetBounds(RectL& out) const;
    // Empties `out`, then appends every rectangle in list order.
    void GetRects(IArray<RectL>& out) const;
    uint32_t GetRectCount() const noexcept;
    bool IsEmpty() const noexcept { return m_first == nullptr; }

    // True when a rectangle of the region overlaps the given one (touching
    // edges do not overlap); false for an empty rectangle.
    bool IntersectsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    // The rectangle (x, y, width, height) moved by (offsetX, offsetY), cut to
    // the non-negative 32-bit range and rounded half away from zero.
    bool IntersectsRectAt(const RectD& rect, double offsetX, double offsetY) const;

    // Bands of equal top and bottom, neighbours that touch joined, equal
    // columns of neighbouring bands joined; the list ends sorted by top, then
    // left. The area is unchanged.
    void Coalesce();

    // Gives every node back; the region becomes empty.
    void Clear() noexcept;

    // The first node of the list (null when empty), for walking in order.
    const Node* GetFirst() const noexcept { return m_first; }

private:
    void Push(int32_t left, int32_t top, int32_t right, int32_t bottom);

    Node* m_first = nullptr;
};

} // namespace QL
