#include <ql/GLPolygon.h>

#include <ql/ArrayBuffer.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

namespace QL {

namespace {

GLUtesselator* g_tessellator = nullptr;

// The polygon's vertices, three doubles each. GLU keeps pointers into it
// from gluTessVertex until the polygon ends, so it is sized before the
// polygon begins and never grows while GLU holds them.
ArrayBuffer<double>& VertexStore()
{
    static ArrayBuffer<double> store;
    return store;
}

// Vertices GLU makes where edges cross, kept until the polygon ends; a
// deque never moves what it already holds.
std::deque<std::array<double, 3>>& CrossingStore()
{
    static std::deque<std::array<double, 3>> store;
    return store;
}

void CombineCallback(GLdouble coords[3], void* /*data*/[4], GLfloat /*weight*/[4], void** out)
{
    CrossingStore().push_back({coords[0], coords[1], coords[2]});
    *out = CrossingStore().back().data();
}

using TessFunction = void (*)();

// An edge of the outline, from (x0, y0) to (x1, y1).
struct Edge
{
    double x0, y0, x1, y1;
    double MinX() const { return std::min(x0, x1); }
    double MaxX() const { return std::max(x0, x1); }
    double MinY() const { return std::min(y0, y1); }
    double MaxY() const { return std::max(y0, y1); }
};

std::vector<Edge> EdgesOf(const PointT<float>* points, uint32_t count)
{
    std::vector<Edge> edges;
    edges.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const PointT<float>& a = points[i];
        const PointT<float>& b = points[(i + 1) % count];
        edges.push_back({a.x, a.y, b.x, b.y});
    }
    return edges;
}

// Which side of the line through a and b the point lies on: -1, 0 or 1.
int Side(double ax, double ay, double bx, double by, double px, double py)
{
    const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

// Whether the edges cross at a point inside both (touching does not count).
bool CrossProperly(const Edge& a, const Edge& b)
{
    const int s1 = Side(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0);
    const int s2 = Side(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1);
    const int s3 = Side(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0);
    const int s4 = Side(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1);
    return s1 * s2 < 0 && s3 * s4 < 0;
}

// Whether two edges of the outline cross: a sweep from left to right that
// compares only edges whose x ranges overlap, and stops at the first crossing.
bool CrossesItself(const std::vector<Edge>& edges)
{
    const size_t count = edges.size();
    if (count < 4)
        return false;
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return edges[a].MinX() < edges[b].MinX(); });
    std::vector<size_t> active;
    for (const size_t i : order) {
        const Edge& e = edges[i];
        std::erase_if(active, [&](size_t j) { return edges[j].MaxX() < e.MinX(); });
        for (const size_t j : active) {
            const size_t gap = i > j ? i - j : j - i;
            if (gap == 1 || gap == count - 1)
                continue;  // neighbours share a corner
            const Edge& other = edges[j];
            if (other.MaxY() >= e.MinY() && other.MinY() <= e.MaxY() && CrossProperly(e, other))
                return true;
        }
        active.push_back(i);
    }
    return false;
}

// Device rows a fill by spans may cover; a shape taller is left to GLU.
constexpr double kMaxSpanRows = 65536.0;

// Fills the outline by the alternate (even-odd) rule, one quad per span of
// each device row between crossings, sampled at the rows' pixel centres as
// the rasteriser samples triangles. Cost grows with rows and crossings per
// row, not with the crossings between edges that tessellating would create.
// False, with nothing drawn, when the drawing matrix turns or the rows are
// too many.
bool FillSpans(const std::vector<Edge>& edges)
{
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    const double scaleY = m[5], moveY = m[13];
    if (m[1] != 0.0 || m[4] != 0.0 || !(std::fabs(scaleY) > 0.0) || !std::isfinite(scaleY) || !std::isfinite(moveY))
        return false;
    double top = HUGE_VAL, bottom = -HUGE_VAL;
    for (const Edge& e : edges) {
        top = std::min(top, e.MinY());
        bottom = std::max(bottom, e.MaxY());
    }
    const double d0 = std::min(scaleY * top + moveY, scaleY * bottom + moveY);
    const double d1 = std::max(scaleY * top + moveY, scaleY * bottom + moveY);
    if (!std::isfinite(d0) || !std::isfinite(d1) || d1 - d0 > kMaxSpanRows)
        return false;
    // Rows whose centre k + 0.5 lies in [d0, d1), in the shape's y order.
    const auto first = static_cast<int64_t>(std::ceil(d0 - 0.5));
    const auto last = static_cast<int64_t>(std::ceil(d1 - 0.5)) - 1;
    std::vector<size_t> byTop;
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i].y0 != edges[i].y1)
            byTop.push_back(i);
    std::sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) { return edges[a].MinY() < edges[b].MinY(); });
    const double half = 0.5 / std::fabs(scaleY);
    std::vector<size_t> active;
    std::vector<double> crossings;
    size_t next = 0;
    glBegin(GL_QUADS);
    for (int64_t n = 0; n <= last - first; ++n) {
        const int64_t row = scaleY > 0 ? first + n : last - n;
        const double y = (static_cast<double>(row) + 0.5 - moveY) / scaleY;
        // Edges cover [top, bottom): a corner is counted once.
        for (; next < byTop.size() && edges[byTop[next]].MinY() <= y; ++next)
            active.push_back(byTop[next]);
        std::erase_if(active, [&](size_t i) { return edges[i].MaxY() <= y; });
        crossings.clear();
        for (const size_t i : active) {
            const Edge& e = edges[i];
            crossings.push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            glVertex2d(crossings[i], y - half);
            glVertex2d(crossings[i + 1], y - half);
            glVertex2d(crossings[i + 1], y + half);
            glVertex2d(crossings[i], y + half);
        }
    }
    glEnd();
    return true;
}

} // namespace

CGLPolygon::CGLPolygon()
{
    if (g_tessellator)
        return;
    g_tessellator = gluNewTess();  // kept for the life of the process
    if (!g_tessellator)
        return;
    gluTessNormal(g_tessellator, 0.0, 0.0, 1.0);
    gluTessProperty(g_tessellator, GLU_TESS_TOLERANCE, 1.0);
    gluTessCallback(g_tessellator, GLU_TESS_BEGIN, reinterpret_cast<TessFunction>(&glBegin));
    gluTessCallback(g_tessellator, GLU_TESS_VERTEX, reinterpret_cast<TessFunction>(&glVertex3dv));
    gluTessCallback(g_tessellator, GLU_TESS_END, reinterpret_cast<TessFunction>(&glEnd));
    gluTessCallback(g_tessellator, GLU_TESS_COMBINE, reinterpret_cast<TessFunction>(&CombineCallback));
}

void CGLPolygon::Fill(const PolylineT<float>& polyline)
{
    if (!g_tessellator)
        return;
    const uint32_t count = polyline.GetCount();
    // An outline that crosses itself would make the tessellator add a vertex
    // at every crossing, which takes far too long for long outlines: such
    // outlines are filled by spans instead, by the alternate rule.
    if (count >= 4) {
        const std::vector<Edge> edges = EdgesOf(polyline.GetData(), count);
        if (CrossesItself(edges) && FillSpans(edges))
            return;
    }
    ArrayBuffer<double>& store = VertexStore();
    if (store.GetCount() < 3 * count && store.SetCount(3 * count) < 0)
        return;  // no memory for the vertices: nothing is drawn
    double* vertices = store.GetData();
    const PointT<float>* points = polyline.GetData();

    gluTessProperty(g_tessellator, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    gluTessBeginPolygon(g_tessellator, vertices);
    gluTessBeginContour(g_tessellator);
    for (uint32_t i = 0; i < count; ++i) {
        double* v = vertices + 3 * i;
        v[0] = points[i].x;
        v[1] = points[i].y;
        v[2] = 0.0;
        gluTessVertex(g_tessellator, v, v);
    }
    gluTessEndContour(g_tessellator);
    gluTessEndPolygon(g_tessellator);
    CrossingStore().clear();
}

} // namespace QL
