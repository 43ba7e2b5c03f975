#pragma once
// Fills any polygon, concave ones included, through the GLU tessellator
// (odd winding rule); the triangles go straight into OpenGL, or into the
// display list being recorded. An outline whose edges cross is filled by
// spans of pixel rows instead, by the same odd rule (tessellating it would
// add a vertex at every crossing, far too slow for long outlines). One tessellator and one vertex store serve every polygon of the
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
