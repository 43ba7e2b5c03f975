#pragma once
// The abstract renderer every pixel is drawn through. A window makes one with
// Create, asks it for a render context for its client area, and then draws
// frames: RenderStart on a context, pushes and pops of clip, translation and
// stencil state, drawing, RenderFinish. The base keeps the stack of started
// contexts and implements the state operations once for every renderer.
//
// Every state and drawing operation acts on the current context (the
// innermost started). Without one they do nothing; a renderer that overrides
// them calls the base and touches its surface only when GetCurrentContext()
// is not null.
//
// Threads: renderers, contexts and states are used on the UI thread only.
#include <ql/Color.h>
#include <ql/ColorRectList.h>
#include <ql/MeasurementRenderer.h>
#include <ql/Point.h>
#include <ql/Polyline.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RenderContextInfo.h>
#include <ql/RenderState.h>
#include <ql/StringT.h>

#include <cstdint>
#include <vector>

namespace QL {

class LBitmap;

// How DrawBitmap fits a bitmap into a rectangle; the skins name the values
// "Stretch", "Tile" and "Center".
enum ResizeType : int32_t {
    ResizeType_Stretch = 0,  // scaled to the rectangle
    ResizeType_Tile = 1,     // repeated at its size from the top left corner
    ResizeType_Center = 2,   // at its size, centred
};

class LRenderer : public LMeasurementRenderer
{
public:
    // The renderer kinds Create takes and GetRendererType returns.
    enum Kind : int32_t {
        Kind_OpenGL = 0,
        Kind_GDIPlus = 1,
        Kind_Empty = 2,  // draws nothing (the Direct3D 9 renderer)
    };

    // A renderer of that kind for the window. The rectangle (the window's
    // client rectangle) is used by no renderer. An unknown kind throws a
    // domain error.
    static RCPtr<LRenderer> Create(int32_t type, const RectL& rectangle, WindowHandle window);

    ~LRenderer() override = default;

    // 0 GetFontMetrics and 1 MeasureText come from LMeasurementRenderer.

    // 2
    virtual int32_t GetRendererType() const = 0;
    // 3: makes this renderer's context class for the surface into `context`
    // (releasing what it held); S_OK, or E_FAIL when none was made.
    virtual QLRESULT InitRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen,
                                           RCPtr<LRenderContextInfo>& context) = 0;
    // 4: the current context's viewport.
    virtual QLRESULT SetViewport(const RectL& viewport);
    // 5: the current state's stencil.
    virtual QLRESULT SetStencil(const RCPtr<LStencil>& stencil);
    // 6: makes the context current. Throws for a null context and for one
    // already started. Renderers extend it to prepare their surface.
    virtual QLRESULT RenderStart(const ConstRCPtr<LRenderContextInfo>& context);
    // 7: ends the frame of the current context, which must be `context`
    // (throws otherwise). Renderers complete their surface first.
    virtual QLRESULT RenderFinish(const ConstRCPtr<LRenderContextInfo>& context);
    // 8: one line of text, the top left of its line box at the position.
    virtual void DrawText(const WString& text, const ConstRCPtr<LFont>& font, const PointL& position,
                          const Color& color) = 0;
    // 9: an outline of that line width.
    virtual void DrawRect(const RectL& rect, const Color& color, float width) = 0;
    // 10: blend true fills over what is there; false replaces the pixels.
    virtual void FillRect(const RectL& rect, const Color& color, bool blend) = 0;
    // 11: FillRect (blended) when the fill is not fully transparent, then
    // DrawRect when the border is not.
    virtual void DrawFilledRect(const RectL& rect, const Color& fill, const Color& border, float width);
    // 12: every rectangle scaled by the list's factors and moved by the
    // offset, filled with its colour, the last first.
    virtual void FillColorRectList(const ColorRectListT<float>& list, const PointD& offset, bool cache) = 0;
    // 13
    virtual void DrawLine(const PointF& from, const PointF& to, const Color& color, float width) = 0;
    // 14 to 17: the points scaled by `scale`, then moved by `offset`.
    // Segments 0-1, 2-3, ... (an odd last point is ignored).
    virtual void DrawLineSegments(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                                  const PointF& scale, bool cache) = 0;
    // One connected line through all points.
    virtual void DrawPolyline(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                              const PointF& scale, bool cache) = 0;
    // The outline through all points.
    virtual void DrawPolygon(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                             const PointF& scale, bool cache) = 0;
    // The interior; the line width is not used.
    virtual void FillPolygon(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                             const PointF& scale, bool cache) = 0;
    // 18: the bitmap into the rectangle by ResizeType (ignored when the sizes
    // are equal). An unknown resize type throws.
    virtual void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectL& rect, int32_t resizeType) = 0;
    // 19: a rectangle of an off-screen context of this renderer's kind copied
    // to the position; E_INVALIDARG for any other source.
    virtual QLRESULT DrawRenderContextRect(const ConstRCPtr<LRenderContextInfo>& source, const PointL& position,
                                           const RectL& sourceRect) = 0;
    // 20: an off-screen context's surface redrawn moved by the offset.
    virtual QLRESULT DrawRenderContext(const ConstRCPtr<LRenderContextInfo>& source, const PointL& offset) = 0;
    // 21: saves the state and translates by the offset rounded to whole
    // pixels, the clip staying on its pixels. Only inside a saved state:
    // with none saved it does nothing (and the matching PopState neither).
    virtual void PushTranslation(const PointD& offset);
    // 22: saves the state, clips and translates to `area`. Relative: area
    // and clip are in the current coordinates and the clip is narrowed to
    // area and the current clip; otherwise the area is in the surface's
    // absolute coordinates and the clip is taken as given. A given stencil
    // becomes the state's (a fresh one of its size when one is active).
    virtual void PushClipRect(const RectD& area, const RectD& clip, const RCPtr<LStencil>& stencil, bool relative);
    // 23
    virtual void PushState();
    // 24: restores the last saved state through Translate, SetClipRect and
    // SetStencil; nothing when none is saved.
    virtual void PopState();
    // 25
    virtual void SetClipRect(const RectD& clip);
    // 26: moves the origin; the clip is not moved.
    virtual void Translate(const PointD& delta);

    // The innermost started context; null between frames. Callers read its
    // origin and read and write its opacity directly.
    LRenderContextInfo* GetCurrentContext() const noexcept
    {
        return m_contexts.empty() ? nullptr : m_contexts.back().GetRaw();
    }

protected:
    LRenderer() = default;

private:
    // Started, not yet finished; the current one last.
    std::vector<ConstRCPtr<LRenderContextInfo>> m_contexts;
};

} // namespace QL

// The scoped state helper belongs with the renderer.
#include <ql/AutoClip.h>
