#include <ql/GLRenderer.h>

#include <ql/Bitmap.h>
#include <ql/Exception.h>

#include <platform/image/Image.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

constexpr const char* kSourceText = "Renderer\\OpenGL\\GLRenderer";
constexpr double kMaxCoordinate = 4503599627370496.0;  // 2^52

static_assert(sizeof(PointT<float>) == 2 * sizeof(float), "polyline points are drawn as a packed vertex array");

void SetColor(const Color& color)
{
    glColor4f(color.r, color.g, color.b, color.a);
}

// The rectangle as whole pixels in doubles: widened, clamped, normalised and
// snapped as clip rectangles are.
RectD Prepare(const RectL& rect)
{
    auto clamp = [](double v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); };
    RectD r{clamp(rect.x), clamp(rect.y), clamp(rect.width), clamp(rect.height)};
    r.NormalizeAndFloor();
    return r;
}

// The shape's changed mark; a cached shape is recorded now, so its mark is cleared.
template <class Shape>
bool TakeChanged(const Shape& shape, bool cache)
{
    const bool changed = shape.IsChanged();
    if (cache)
        shape.SetChanged(false);
    return changed;
}

// Places a shape at its offset and scale; the caller pops the matrix.
void PushShapeMatrix(const PointF& offset, const PointF& scale)
{
    glPushMatrix();
    glTranslatef(offset.x, offset.y, 0.0f);
    glScalef(scale.x, scale.y, 1.0f);
}

} // namespace

CacheHandle LGLRenderer::TextureKeyOf(const LBitmap* bitmap)
{
    while (bitmap && bitmap->GetParent())
        bitmap = bitmap->GetParent().Get();
    return reinterpret_cast<CacheHandle>(bitmap);
}

bool LGLRenderer::BeginCachedShape(ListCache& cache, CacheHandle key, bool cacheFlag, bool changed,
                                   RCPtr<LGLDisplayList>& recording)
{
    recording = nullptr;
    if (!cacheFlag) {
        cache.ReleaseCachedObject(key);
        return true;
    }
    RCPtr<LGLDisplayList>& entry = cache.GetCachedObject(key, changed);
    if (entry) {
        entry->Call(0, 1);
        return false;
    }
    RCPtr<LGLDisplayList> list = LGLDisplayList::Create(1);
    if (list && list->Begin(0) == S_OK) {
        entry = list;
        recording = list;
    }
    // Without a list the shape is drawn directly (and tried again next time).
    return true;
}

void LGLRenderer::EndCachedShape(const RCPtr<LGLDisplayList>& recording)
{
    if (!recording)
        return;
    recording->End();
    recording->Call(0, 1);
}

void LGLRenderer::DrawText(const WString& text, const ConstRCPtr<LFont>& font, const PointL& position,
                           const Color& color)
{
    if (!GetCurrentContext() || !m_fontRenderer || text.GetLength() == 0)
        return;
    SetColor(color);
    Translate(PointD{static_cast<double>(position.x), static_cast<double>(position.y)});
    m_fontRenderer->RenderText(text, font, m_fontRenderer->GetSecondProcessor(), 0, 0.0f,
                               LGlyphProcessor::flagsDraw);
    Translate(PointD{-static_cast<double>(position.x), -static_cast<double>(position.y)});
}

void LGLRenderer::DrawRect(const RectL& rect, const Color& color, float width)
{
    if (!GetCurrentContext())
        return;
    glLineWidth(width);
    SetColor(color);
    const RectD r = Prepare(rect);
    glBegin(GL_LINE_STRIP);
    glVertex2d(r.x, r.y);
    glVertex2d(r.x + r.width, r.y);
    glVertex2d(r.x + r.width, r.y + r.height);
    glVertex2d(r.x, r.y + r.height);
    glVertex2d(r.x, r.y);
    glEnd();
}

void LGLRenderer::FillRect(const RectL& rect, const Color& color, bool blend)
{
    LRenderContextInfo* context = GetCurrentContext();
    if (!context)
        return;
    if (blend) {
        SetColor(color);
        glDisable(GL_TEXTURE_2D);
        const RectD r = Prepare(rect);
        glBegin(GL_QUADS);
        glVertex2d(r.x, r.y);
        glVertex2d(r.x + r.width, r.y);
        glVertex2d(r.x + r.width, r.y + r.height);
        glVertex2d(r.x, r.y + r.height);
        glEnd();
        return;
    }
    // Replacing the pixels: the rectangle is cleared to transparent black.
    ApplyScissor(RectD{static_cast<double>(rect.x), static_cast<double>(rect.y), static_cast<double>(rect.width),
                       static_cast<double>(rect.height)});
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ApplyScissor(context->state.clip);
}

void LGLRenderer::FillColorRectList(const ColorRectListT<float>& list, const PointD& offset, bool cache)
{
    if (!GetCurrentContext())
        return;
    glPushMatrix();
    glTranslatef(static_cast<float>(offset.x), static_cast<float>(offset.y), 0.0f);
    const bool changed = TakeChanged(list, cache);
    RCPtr<LGLDisplayList> recording;
    if (BeginCachedShape(m_rectListCache, list.GetHandle(), cache, changed, recording)) {
        const RectT<float>* rects = list.GetData();
        for (uint32_t i = list.GetCount(); i-- > 0;) {
            const RectT<float>& f = rects[i];
            const RectL r{Geometry::DoubleToInt(static_cast<double>(f.x) * list.GetScaleX()),
                          Geometry::DoubleToInt(static_cast<double>(f.y) * list.GetScaleY()),
                          Geometry::DoubleToInt(static_cast<double>(f.width) * list.GetScaleX()),
                          Geometry::DoubleToInt(static_cast<double>(f.height) * list.GetScaleY())};
            FillRect(r, Color::FromARGB(list.GetColor(i)), true);
        }
        EndCachedShape(recording);
    }
    glPopMatrix();
}

void LGLRenderer::DrawLine(const PointF& from, const PointF& to, const Color& color, float width)
{
    if (!GetCurrentContext())
        return;
    glLineWidth(width);
    SetColor(color);
    glBegin(GL_LINES);
    glVertex2f(from.x, from.y);
    glVertex2f(to.x, to.y);
    glEnd();
}

void LGLRenderer::DrawVertexArray(const PolylineT<float>& polyline, GLenum mode, const Color& color,
                                  const PointF& offset, const PointF& scale, bool cache, ListCache& listCache)
{
    if (!GetCurrentContext())
        return;
    PushShapeMatrix(offset, scale);
    glDisable(GL_TEXTURE_2D);
    SetColor(color);
    const bool changed = TakeChanged(polyline, cache);
    RCPtr<LGLDisplayList> recording;
    if (BeginCachedShape(listCache, polyline.GetHandle(), cache, changed, recording)) {
        glLineWidth(polyline.GetLineWidth());
        if (polyline.GetCount() > 0) {
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(2, GL_FLOAT, 0, polyline.GetData());
            glDrawArrays(mode, 0, static_cast<GLsizei>(polyline.GetCount()));
            glDisableClientState(GL_VERTEX_ARRAY);
        }
        EndCachedShape(recording);
    }
    glPopMatrix();
}

void LGLRenderer::DrawLineSegments(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                                   const PointF& scale, bool cache)
{
    DrawVertexArray(polyline, GL_LINES, color, offset, scale, cache, m_segmentsCache);
}

void LGLRenderer::DrawPolyline(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                               const PointF& scale, bool cache)
{
    DrawVertexArray(polyline, GL_LINE_STRIP, color, offset, scale, cache, m_polylineCache);
}

void LGLRenderer::DrawPolygon(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                              const PointF& scale, bool cache)
{
    if (!GetCurrentContext())
        return;
    PushShapeMatrix(offset, scale);
    SetColor(color);
    glLineWidth(polyline.GetLineWidth());
    const bool changed = TakeChanged(polyline, cache);
    // A changed or uncached shape makes the fill's list stale as well.
    if (changed || !cache)
        m_fillCache.ReleaseCachedObject(polyline.GetHandle());
    RCPtr<LGLDisplayList> recording;
    if (BeginCachedShape(m_outlineCache, polyline.GetHandle(), cache, changed, recording)) {
        const PointT<float>* points = polyline.GetData();
        glBegin(GL_LINE_STRIP);
        for (uint32_t i = 0; i < polyline.GetCount(); ++i)
            glVertex2f(points[i].x, points[i].y);
        glEnd();
        EndCachedShape(recording);
    }
    glPopMatrix();
}

void LGLRenderer::FillPolygon(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                              const PointF& scale, bool cache)
{
    if (!GetCurrentContext())
        return;
    PushShapeMatrix(offset, scale);
    glDisable(GL_TEXTURE_2D);
    SetColor(color);
    const bool changed = TakeChanged(polyline, cache);
    if (changed || !cache)
        m_outlineCache.ReleaseCachedObject(polyline.GetHandle());
    RCPtr<LGLDisplayList> recording;
    if (BeginCachedShape(m_fillCache, polyline.GetHandle(), cache, changed, recording)) {
        m_polygon.Fill(polyline);
        EndCachedShape(recording);
    }
    glPopMatrix();
}

void LGLRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectL& rect, int32_t resizeType)
{
    if (!bitmap)
        ThrowException(ExceptionKind::FailedResult, ResultToString(E_INVALIDARG), "QL::LGLRenderer::DrawBitmap",
                       kSourceText, 1102);
    LRenderContextInfo* context = GetCurrentContext();
    if (!context)
        return;
    const RectL& source = bitmap->GetRect();
    const platform::image::Image* image = bitmap->GetImage();
    RCPtr<LGLTexture>& entry = m_textureCache.GetCachedObject(TextureKeyOf(bitmap.Get()));
    // Pixels written in place since the upload are loaded again.
    if (!entry || entry->GetName() == LGLTexture::NoName || !glIsTexture(entry->GetName()) ||
        (image && entry->GetGeneration() != image->GetGeneration())) {
        RCPtr<LGLTexture> texture(new LGLTexture);
        texture->CreateFromBitmap(bitmap);
        entry = texture;
    }
    const RCPtr<LGLTexture> texture = entry;
    glColor4f(1, 1, 1, 1);
    // Sums of rectangles near the integer limits are taken in 64 bits.
    const int64_t sx = source.x, sy = source.y, sw = source.width, sh = source.height;
    const int64_t rx = rect.x, ry = rect.y, rw = rect.width, rh = rect.height;
    const auto f = [](int64_t v) { return static_cast<float>(v); };
    if (sw == rw && sh == rh)
        resizeType = ResizeType_Stretch;
    const RectT<float> from{f(sx), f(sy), f(sx + sw), f(sy + sh)};
    switch (resizeType) {
    case ResizeType_Stretch:
        texture->DrawRect(from, RectT<float>{f(rx), f(ry), f(rx + rw), f(ry + rh)});
        break;
    case ResizeType_Tile: {
        // An empty source would never advance the tiles.
        if (rw <= 0 || rh <= 0 || sw <= 0 || sh <= 0)
            break;
        // Only the tiles that reach into the clip rectangle and the viewport.
        const PointD& origin = context->state.origin;
        const RectD& clip = context->state.clip;
        const double left = std::max({clip.x, -origin.x, static_cast<double>(rx)});
        const double top = std::max({clip.y, -origin.y, static_cast<double>(ry)});
        const double right = std::min({clip.x + clip.width, context->viewport.width - origin.x,
                                       static_cast<double>(rx + rw)});
        const double bottom = std::min({clip.y + clip.height, context->viewport.height - origin.y,
                                        static_cast<double>(ry + rh)});
        if (!(right > left) || !(bottom > top))
            break;
        const auto first = [](double edge, int64_t start, int64_t step) {
            return static_cast<int64_t>(std::floor((edge - static_cast<double>(start)) / static_cast<double>(step)));
        };
        const auto last = [](double edge, int64_t start, int64_t step) {
            return static_cast<int64_t>(std::ceil((edge - static_cast<double>(start)) / static_cast<double>(step)));
        };
        const int64_t column = first(left, rx, sw), row = first(top, ry, sh);
        texture->DrawTiles(from, static_cast<double>(rx + column * sw), static_cast<double>(ry + row * sh),
                           static_cast<double>(sw), static_cast<double>(sh), last(right, rx, sw) - column,
                           last(bottom, ry, sh) - row);
        break;
    }
    case ResizeType_Center: {
        const float x = f(rx + (rw - sw) / 2);
        const float y = f(ry + (rh - sh) / 2);
        texture->DrawRect(from, RectT<float>{x, y, x + f(sw), y + f(sh)});
        break;
    }
    default:
        ThrowException(ExceptionKind::Logic, "Invalid ResizeType passed to DrawBitmap!",
                       "QL::LGLRenderer::DrawBitmap", kSourceText, 1152);
    }
}

QLRESULT LGLRenderer::DrawRenderContextRect(const ConstRCPtr<LRenderContextInfo>& source, const PointL& position,
                                            const RectL& sourceRect)
{
    const auto* gl = dynamic_cast<const LGLRenderContextInfo*>(source.Get());
    if (!gl || gl->offscreen == 0)
        return E_INVALIDARG;
    if (!GetCurrentContext())
        return S_OK;
    const float vw = static_cast<float>(gl->viewport.width);
    const float vh = static_cast<float>(gl->viewport.height);
    if (vw <= 0 || vh <= 0)
        return S_OK;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, gl->GetTextureName());
    glColor4f(1, 1, 1, 1);
    const float x = static_cast<float>(position.x);
    const float y = static_cast<float>(position.y);
    const float w = static_cast<float>(sourceRect.width);
    const float h = static_cast<float>(sourceRect.height);
    const float u0 = static_cast<float>(sourceRect.x) / vw;
    const float u1 = static_cast<float>(sourceRect.x + sourceRect.width) / vw;
    const float v0 = (vh - static_cast<float>(sourceRect.y)) / vh;
    const float v1 = (vh - static_cast<float>(sourceRect.y) - h) / vh;
    glBegin(GL_QUADS);
    glTexCoord2f(u0, v0);
    glVertex2f(x, y);
    glTexCoord2f(u0, v1);
    glVertex2f(x, y + h);
    glTexCoord2f(u1, v1);
    glVertex2f(x + w, y + h);
    glTexCoord2f(u1, v0);
    glVertex2f(x + w, y);
    glEnd();
    return S_OK;
}

QLRESULT LGLRenderer::DrawRenderContext(const ConstRCPtr<LRenderContextInfo>& source, const PointL& offset)
{
    const auto* gl = dynamic_cast<const LGLRenderContextInfo*>(source.Get());
    if (!gl || gl->offscreen == 0)
        return E_INVALIDARG;
    RenderStart(source);
    const RectL& v = gl->viewport;
    const RectD area{static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.width),
                     static_cast<double>(v.height)};
    PushClipRect(area, area, nullptr, false);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, gl->GetTextureName());
    glColor4f(1, 1, 1, 1);
    glBlendFunc(GL_ONE, GL_ZERO);
    const float vw = static_cast<float>(v.width);
    const float vh = static_cast<float>(v.height);
    const float x = static_cast<float>(offset.x);
    const float y = static_cast<float>(offset.y);
    const float u0 = vw > 0 ? static_cast<float>(v.x) / vw : 0.0f;
    const float u1 = vw > 0 ? (vw + static_cast<float>(v.x)) / vw : 0.0f;
    glBegin(GL_QUADS);
    glTexCoord2f(u0, 1);
    glVertex2f(x, y);
    glTexCoord2f(u0, 0);
    glVertex2f(x, y + vh);
    glTexCoord2f(u1, 0);
    glVertex2f(x + vw, y + vh);
    glTexCoord2f(u1, 1);
    glVertex2f(x + vw, y);
    glEnd();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    PopState();
    RenderFinish(source);
    return S_OK;
}

} // namespace QL
