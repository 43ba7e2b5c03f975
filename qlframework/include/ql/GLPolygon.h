#pragma once
// Fills any polygon, concave ones included, through the GLU tessellator
// (odd winding rule); the triangles go straight into OpenGL, or into the
// display list being recorded. Edges that cross get new vertices at their
// crossings. One tessellator and one vertex store serve every polygon of the
// process, so Fill is not reentrant: UI thread only.
#include <ql/Polyline.h>

namespace QL {

class CGLPolygon
{
public:
    CGLPolygon();
    virtual ~CGLPolygon() = default;

    void Fill(const PolylineT<float>& polyline);
};

} // namespace QL
