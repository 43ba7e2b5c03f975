#include <ql/RectRegion.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace QL {

namespace {

using Node = RectRegion::Node;

int32_t Saturate(int64_t v) noexcept
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool SpansOverlap(int32_t aFrom, int32_t aTo, int32_t bFrom, int32_t bTo) noexcept
{
    return aFrom < bFrom ? bFrom < aTo : aFrom < bTo;
}

bool Overlap(const Node& a, int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept
{
    return SpansOverlap(a.left, a.right, left, right) && SpansOverlap(a.top, a.bottom, top, bottom);
}

// x + 0.5 truncated toward zero, saturated to 32 bits (NaN gives the minimum).
int32_t SnapToPixel(double v) noexcept
{
    return Saturate(Geometry::TruncateToInt64(v + 0.5));
}

} // namespace

// ---------------------------------------------------------------------------
// Pool

RectRegion::Pool::Pool()
{
    for (uint32_t i = 0; i < BlockCount; ++i) {
        m_blocks[i].node = Node{};
        m_blocks[i].ring = static_cast<int32_t>(i);
    }
}

RectRegion::Pool& RectRegion::Pool::Get()
{
    // A function-local static is built once even when several threads ask
    // at the same time; it is never destroyed (see the header).
    static Pool* const pool = new Pool;
    return *pool;
}

RectRegion::Node* RectRegion::Pool::Allocate()
{
    Node* node = nullptr;
    {
        MutexLock lock(m_lock);
        if (m_freeCount > 0) {
            node = &m_blocks[m_blocks[m_head].ring].node;
            m_head = (m_head + 1) % BlockCount;
            --m_freeCount;
        }
        ++m_used;
        m_peakUsed = std::max(m_peakUsed, m_used);
    }
    if (!node) {
        node = new (std::nothrow) Node;
        if (!node) {
            MutexLock lock(m_lock);
            --m_used;
            throw std::bad_alloc();
        }
    }
    *node = Node{};
    return node;
}

bool RectRegion::Pool::IsBlock(const Node* node) const noexcept
{
    // Compared as addresses: a heap node lies outside the array, where
    // pointer comparison would be unspecified.
    const auto address = reinterpret_cast<uintptr_t>(node);
    const auto first = reinterpret_cast<uintptr_t>(&m_blocks[0]);
    const auto end = reinterpret_cast<uintptr_t>(&m_blocks[BlockCount]);
    return address >= first && address < end && (address - first) % sizeof(Block) == 0;
}

void RectRegion::Pool::Release(Node* node)
{
    if (!node)
        return;
    if (!IsBlock(node)) {
        delete node;
        MutexLock lock(m_lock);
        --m_used;
        return;
    }
    const auto index = static_cast<int32_t>((reinterpret_cast<uintptr_t>(node) - reinterpret_cast<uintptr_t>(&m_blocks[0])) /
                                            sizeof(Block));
    MutexLock lock(m_lock);
    m_blocks[(m_head + m_freeCount) % BlockCount].ring = index;
    ++m_freeCount;
    --m_used;
}

uint32_t RectRegion::Pool::GetUsedCount() const
{
    MutexLock lock(m_lock);
    return m_used;
}

uint32_t RectRegion::Pool::GetPeakUsedCount() const
{
    MutexLock lock(m_lock);
    return m_peakUsed;
}

uint32_t RectRegion::Pool::GetFreeBlockCount() const
{
    MutexLock lock(m_lock);
    return m_freeCount;
}

// ---------------------------------------------------------------------------
// Region

RectRegion::RectRegion(const RectRegion& other)
{
    *this = other;
}

RectRegion& RectRegion::operator=(const RectRegion& other)
{
    if (this == &other)
        return *this;
    Clear();
    Node** tail = &m_first;
    for (const Node* n = other.m_first; n; n = n->next) {
        Node* copy = Pool::Get().Allocate();
        copy->left = n->left;
        copy->top = n->top;
        copy->right = n->right;
        copy->bottom = n->bottom;
        *tail = copy;
        tail = &copy->next;
    }
    return *this;
}

RectRegion& RectRegion::operator=(RectRegion&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_first = other.m_first;
        other.m_first = nullptr;
    }
    return *this;
}

void RectRegion::Push(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Node* node = Pool::Get().Allocate();
    node->left = left;
    node->top = top;
    node->right = right;
    node->bottom = bottom;
    node->next = m_first;
    m_first = node;
}

void RectRegion::AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (left >= right || top >= bottom)
        return;
    SubtractRect(left, top, right, bottom);
    Push(left, top, right, bottom);
}

void RectRegion::AddRectMerged(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t maxRects)
{
    if (left >= right || top >= bottom)
        return;
    // Small rectangles inside a large one (a layout moving children inside
    // an area already invalid) would otherwise cut it into ever more pieces.
    for (const Node* n = m_first; n; n = n->next)
        if (n->left <= left && n->top <= top && right <= n->right && bottom <= n->bottom)
            return;
    AddRect(left, top, right, bottom);
    if (GetRectCount() <= std::max<uint32_t>(maxRects, 1))
        return;
    Node bounds = *m_first;
    for (const Node* n = m_first->next; n; n = n->next) {
        bounds.left = std::min(bounds.left, n->left);
        bounds.top = std::min(bounds.top, n->top);
        bounds.right = std::max(bounds.right, n->right);
        bounds.bottom = std::max(bounds.bottom, n->bottom);
    }
    Clear();
    Push(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

void RectRegion::AddRect(const RectD& rect)
{
    const int32_t left = SnapToPixel(rect.x);
    const int32_t top = SnapToPixel(rect.y);
    const int32_t right = Saturate(int64_t{left} + SnapToPixel(rect.width));
    const int32_t bottom = Saturate(int64_t{top} + SnapToPixel(rect.height));
    AddRect(left, top, right, bottom);
}

void RectRegion::SubtractRect(int32_t left, int32_t top, int32_t right, int32_t bottom, RectRegion* removed)
{
    // Pieces are pushed at the head, before the walk's position, so they are
    // never visited again.
    Node** link = &m_first;
    while (Node* r = *link) {
        Node* const next = r->next;
        if (!Overlap(*r, left, top, right, bottom)) {
            link = &r->next;
            continue;
        }
        const bool atHead = (link == &m_first);
        if (r->top < top) {
            Push(r->left, r->top, r->right, top);
            r->top = top;
        }
        if (bottom < r->bottom) {
            Push(r->left, bottom, r->right, r->bottom);
            r->bottom = bottom;
        }
        if (r->left < left) {
            Push(r->left, r->top, left, r->bottom);
            r->left = left;
        }
        if (right < r->right) {
            Push(right, r->top, r->right, r->bottom);
            r->right = right;
        }
        // Unlink r. When r was the head, the new pieces now precede it.
        if (atHead) {
            Node** p = &m_first;
            while (*p != r)
                p = &(*p)->next;
            link = p;
        }
        *link = next;
        if (removed) {
            r->next = removed->m_first;
            removed->m_first = r;
        } else {
            Pool::Get().Release(r);
        }
    }
}

void RectRegion::SubtractRegion(const RectRegion& other, RectRegion* removed)
{
    if (&other == this) {
        // Walking our own list while cutting it would lose our place.
        const RectRegion copy(other);
        SubtractRegion(copy, removed);
        return;
    }
    for (const Node* n = other.m_first; n; n = n->next)
        SubtractRect(n->left, n->top, n->right, n->bottom, removed);
}

void RectRegion::Intersect(const RectRegion& other)
{
    if (&other == this)
        return;
    RectRegion common;
    SubtractRegion(other, &common);
    *this = std::move(common);
}

void RectRegion::Append(const RectRegion& other)
{
    if (&other == this) {
        const RectRegion copy(other);
        Append(copy);
        return;
    }
    for (const Node* n = other.m_first; n; n = n->next)
        Push(n->left, n->top, n->right, n->bottom);
}

void RectRegion::Offset(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (Node* n = m_first; n; n = n->next) {
        n->left = Saturate(int64_t{n->left} + dx);
        n->right = Saturate(int64_t{n->right} + dx);
        n->top = Saturate(int64_t{n->top} + dy);
        n->bottom = Saturate(int64_t{n->bottom} + dy);
    }
}

bool RectRegion::GetBounds(RectL& out) const
{
    if (!m_first) {
        out = RectL{};
        return false;
    }
    int32_t left = m_first->left, top = m_first->top, right = m_first->right, bottom = m_first->bottom;
    for (const Node* n = m_first->next; n; n = n->next) {
        left = std::min(left, n->left);
        top = std::min(top, n->top);
        right = std::max(right, n->right);
        bottom = std::max(bottom, n->bottom);
    }
    out = RectL{left, top, Saturate(int64_t{right} - left), Saturate(int64_t{bottom} - top)};
    return true;
}

void RectRegion::GetRects(IArray<RectL>& out) const
{
    out.RemoveAll();
    for (const Node* n = m_first; n; n = n->next)
        out.AddItem(RectL{n->left, n->top, Saturate(int64_t{n->right} - n->left), Saturate(int64_t{n->bottom} - n->top)});
}

uint32_t RectRegion::GetRectCount() const noexcept
{
    uint32_t count = 0;
    for (const Node* n = m_first; n; n = n->next)
        ++count;
    return count;
}

bool RectRegion::IntersectsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    if (left >= right || top >= bottom)
        return false;
    for (const Node* n = m_first; n; n = n->next) {
        if (Overlap(*n, left, top, right, bottom))
            return true;
    }
    return false;
}

bool RectRegion::IntersectsRectAt(const RectD& rect, double offsetX, double offsetY) const
{
    double left = rect.x + offsetX;
    double top = rect.y + offsetY;
    double right = left + rect.width;
    double bottom = top + rect.height;
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, 2147483647.0);
    bottom = std::min(bottom, 2147483647.0);
    constexpr double epsilon = 2.220446049250313e-16;
    // Written as "not more than" so that NaN sizes count as empty too.
    if (!(right - left > epsilon) || !(bottom - top > epsilon))
        return false;
    return IntersectsRect(Geometry::DoubleToInt(left), Geometry::DoubleToInt(top), Geometry::DoubleToInt(right),
                          Geometry::DoubleToInt(bottom));
}

void RectRegion::Coalesce()
{
    if (!m_first || !m_first->next)
        return;
    Pool& pool = Pool::Get();

    std::vector<Node*> nodes;
    for (Node* n = m_first; n; n = n->next)
        nodes.push_back(n);
    const auto byTop = [](const Node* a, const Node* b) { return a->top < b->top; };
    std::stable_sort(nodes.begin(), nodes.end(), byTop);

    // Bands: cut every rectangle at each top or bottom edge that falls
    // strictly inside its vertical span, the lower pieces going to their
    // sorted place. Afterwards two rectangles either share top and bottom or
    // do not overlap vertically.
    std::vector<int32_t> edges;
    edges.reserve(nodes.size() * 2);
    for (const Node* n : nodes) {
        edges.push_back(n->top);
        edges.push_back(n->bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const size_t originals = nodes.size();
    for (size_t i = 0; i < originals; ++i) {
        Node* upper = nodes[i];
        const int32_t bottom = upper->bottom;
        for (auto cut = std::upper_bound(edges.begin(), edges.end(), upper->top); cut != edges.end() && *cut < bottom;
             ++cut) {
            upper->bottom = *cut;
            Node* lower = pool.Allocate();
            *lower = Node{upper->left, *cut, upper->right, bottom, nullptr};
            nodes.push_back(lower);
            upper = lower;
        }
    }
    std::stable_sort(nodes.begin(), nodes.end(), byTop);

    // Within each band (equal top, hence equal bottom) join touching
    // neighbours from the left.
    std::vector<Node*> joined;
    joined.reserve(nodes.size());
    for (size_t begin = 0; begin < nodes.size();) {
        size_t end = begin + 1;
        while (end < nodes.size() && nodes[end]->top == nodes[begin]->top)
            ++end;
        std::stable_sort(nodes.begin() + static_cast<ptrdiff_t>(begin), nodes.begin() + static_cast<ptrdiff_t>(end),
                         [](const Node* a, const Node* b) { return a->left < b->left; });
        Node* current = nodes[begin];
        for (size_t k = begin + 1; k < end; ++k) {
            if (current->right == nodes[k]->left) {
                current->right = nodes[k]->right;
                pool.Release(nodes[k]);
            } else {
                joined.push_back(current);
                current = nodes[k];
            }
        }
        joined.push_back(current);
        begin = end;
    }

    // Join the columns of neighbouring bands that continue each other; the
    // pairing stops at the first rectangle that does not.
    std::vector<size_t> bandStarts;
    for (size_t i = 0; i < joined.size(); ++i) {
        if (i == 0 || joined[i]->top != joined[i - 1]->top)
            bandStarts.push_back(i);
    }
    bandStarts.push_back(joined.size());
    std::vector<bool> released(joined.size(), false);
    for (size_t b = 0; b + 2 < bandStarts.size(); ++b) {
        const size_t upper = bandStarts[b], upperEnd = bandStarts[b + 1];
        const size_t lower = bandStarts[b + 1], lowerEnd = bandStarts[b + 2];
        for (size_t k = 0; upper + k < upperEnd && lower + k < lowerEnd; ++k) {
            Node* u = joined[upper + k];
            Node* l = joined[lower + k];
            if (released[upper + k] || u->left != l->left || u->right != l->right || l->top != u->bottom)
                break;
            l->top = u->top;
            pool.Release(u);
            released[upper + k] = true;
        }
    }

    std::vector<Node*> result;
    result.reserve(joined.size());
    for (size_t i = 0; i < joined.size(); ++i) {
        if (!released[i])
            result.push_back(joined[i]);
    }
    std::stable_sort(result.begin(), result.end(), [](const Node* a, const Node* b) {
        return a->top != b->top ? a->top < b->top : a->left < b->left;
    });
    m_first = nullptr;
    for (auto it = result.rbegin(); it != result.rend(); ++it) {
        (*it)->next = m_first;
        m_first = *it;
    }
}

void RectRegion::Clear() noexcept
{
    if (!m_first)
        return;
    Pool& pool = Pool::Get();
    while (Node* n = m_first) {
        m_first = n->next;
        pool.Release(n);
    }
}

} // namespace QL
