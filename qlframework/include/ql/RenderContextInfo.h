#pragma once
// One drawing surface of a renderer: a window's client area, or an off-screen
// surface a control draws into. It carries the surface's render state and the
// states saved by the pushes of a frame; each renderer derives its own class.
#include <ql/Rect.h>
#include <ql/RectRegion.h>
#include <ql/RefCountedObject.h>
#include <ql/RenderState.h>

#include <cstdint>
#include <deque>
#include <utility>

namespace QL {

// The platform window a surface belongs to, opaque to the renderer interface
// (null for a surface without a window).
using WindowHandle = void*;

class LRenderContextInfo : public LRefCountedObject
{
public:
    LRenderContextInfo(WindowHandle window, int32_t offscreen, const RectL& viewport)
        : window(window), offscreen(offscreen), viewport(viewport)
    {
    }

    // The largest viewport the renderer can use on this surface.
    virtual SizeL GetMaxViewportSize() const = 0;

    // The fields are read and written directly by the renderers and the
    // control base (viewport of a resized off-screen surface, opacity).
    WindowHandle window = nullptr;
    // 0 for a window's own surface; non-zero for one never presented.
    int32_t offscreen = 0;
    // What must be redrawn; the control base adds to it and empties it, and
    // the GDI+ renderer presents exactly these areas at the end of a frame.
    RectRegion dirtyRegion;
    RectL viewport;
    RenderState state;
    // The most recently saved last.
    std::deque<RenderState> savedStates;
};

} // namespace QL
