#include <ql/GLPolygon.h>

#include <ql/ArrayBuffer.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <deque>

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
