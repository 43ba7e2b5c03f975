#pragma once
// A scoped push of render state: the constructor pushes what the request asks
// for, the destructor pops it, so pushes always balance within a frame.
#include <ql/Point.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RenderState.h>

#include <cstdint>

namespace QL {

class LRenderer;

struct SClipRequest
{
    enum Flavor : int32_t {
        Flavor_State = 0,        // PushState
        Flavor_ClipRect = 1,     // PushClipRect (area, clip, stencil, relative)
        Flavor_Translation = 2,  // PushTranslation (offset)
    };

    int32_t flavor = Flavor_State;
    RectD area;
    RectD clip;
    RCPtr<LStencil> stencil;
    bool relative = false;
    PointD offset;

    // A clip to `clip` relative to the current state, within `area`.
    static SClipRequest ClipRect(const RectD& area, const RectD& clip)
    {
        SClipRequest request;
        request.flavor = Flavor_ClipRect;
        request.area = area;
        request.clip = clip;
        request.relative = true;
        return request;
    }
    static SClipRequest Translation(const PointD& offset)
    {
        SClipRequest request;
        request.flavor = Flavor_Translation;
        request.offset = offset;
        return request;
    }
};

class CAutoClip
{
public:
    // Throws for an unknown flavour (nothing is pushed then). A null renderer
    // pushes and pops nothing.
    CAutoClip(const RCPtr<LRenderer>& renderer, const SClipRequest& request);
    ~CAutoClip();

    CAutoClip(const CAutoClip&) = delete;
    CAutoClip& operator=(const CAutoClip&) = delete;

private:
    RCPtr<LRenderer> m_renderer;
};

} // namespace QL
