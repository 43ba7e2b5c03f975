#include <ql/Look.h>

#include <ql/AutoClip.h>
#include <ql/ControlConventions.h>
#include <ql/DebugOutput.h>
#include <ql/RenderContextInfo.h>
#include <ql/Renderer.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

int32_t Saturate(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t Clamp(int64_t v, int64_t lo, int64_t hi)
{
    return Saturate(std::max(lo, std::min(v, hi)));
}

// Float truncated toward zero, saturating (the text position).
int32_t TruncF(float v)
{
    if (!(v >= -2147483648.0f))
        return INT32_MIN;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

RectD ToD(const RectL& r)
{
    return RectD{static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                 static_cast<double>(r.height)};
}

bool IsEmptyD(const RectD& r)
{
    return r.width <= kEmptyEps || r.height <= kEmptyEps;
}

} // namespace

RCPtr<LLook> LLook::Create(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    RCPtr<LLook> look(new LLook(nullptr, wrap));
    if (descriptor)
        look->SetDescriptor(descriptor, wrap);
    return look;
}

LLook::LLook(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap) : m_descriptor(descriptor), m_wrap(wrap) {}

LLook::~LLook() = default;

void LLook::ReportOnce(const char* what)
{
    if (m_reported)
        return;
    m_reported = true;
    LDebugOutput::Get().Narrow() << "Look \"" << (m_descriptor ? m_descriptor->Name.ToUTF8().c_str() : "")
                                 << "\": " << what << std::endl;
}

QLRESULT LLook::SetDescriptor(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    m_descriptor = descriptor;
    m_wrap = wrap;
    m_textPart = nullptr;
    m_clientPart = nullptr;
    if (!descriptor) {
        m_text = nullptr;
        m_nonClientRects.clear();
        m_nonClientParts.clear();
    } else {
        const LLookDescriptor& d = *descriptor;
        if (d.TextForegroundPart)
            m_textPart = GetVisualPart(*d.TextForegroundPart);
        if (d.HasTextProperties) {
            if (!m_text)
                m_text = LFontText::Create(WString(), nullptr);
            m_text->SetWrap(wrap);
            m_text->SetAlignment(d.TextHAlign, d.TextVAlign);
        } else {
            m_text = nullptr;
        }
        if (d.ClientPart)
            m_clientPart = GetVisualPart(*d.ClientPart);
        m_nonClientRects.assign(d.NonClientParts.GetCount(), RectL{});
        m_nonClientParts.assign(d.NonClientParts.GetCount(), nullptr);
        for (uint32_t i = 0; i < d.NonClientParts.GetCount(); ++i)
            if (d.NonClientParts[i])
                m_nonClientParts[i] = GetVisualPart(*d.NonClientParts[i]);
    }
    // Lay out again even at the same size.
    const PointL size = m_size;
    m_size = PointL{};
    m_clientRect = RectL{};
    SetSize(size.x, size.y);
    return S_OK;
}

bool LLook::SetWrap(bool wrap)
{
    if (m_wrap == wrap)
        return false;
    m_wrap = wrap;
    if (m_text)
        m_text->SetWrap(wrap);
    return true;
}

QLRESULT LLook::SetSize(int32_t width, int32_t height)
{
    if (width == m_size.x && height == m_size.y)
        return S_FALSE;
    m_size = PointL{width, height};
    const int64_t W = width;
    const int64_t H = height;
    if (!m_descriptor) {
        m_clientRect = RectL{0, 0, width, height};
        return S_FALSE;
    }
    const LLookDescriptor& d = *m_descriptor;

    // Client area: right and bottom offsets are added to the far edges.
    if (const LDockedPart* c = d.ClientPart.Get()) {
        const int32_t x = Clamp(c->OffsetLeft, 0, std::max<int64_t>(W, 0));
        const int32_t y = Clamp(c->OffsetTop, 0, std::max<int64_t>(H, 0));
        m_clientRect = RectL{x, y, Clamp(W + c->OffsetRight - x, 0, std::max<int64_t>(W - x, 0)),
                             Clamp(H + c->OffsetBottom - y, 0, std::max<int64_t>(H - y, 0))};
    } else {
        m_clientRect = RectL{0, 0, width, height};
    }

    // Docked parts: each axis from the offsets given, else the fixed size.
    for (uint32_t i = 0; i < d.NonClientParts.GetCount() && i < m_nonClientRects.size(); ++i) {
        const LDockedPart* p = d.NonClientParts[i].Get();
        if (!p)
            continue;
        const int64_t w0 = p->HasWidth ? p->Width : (p->Part ? p->Part->Width : 0);
        const int64_t h0 = p->HasHeight ? p->Height : (p->Part ? p->Part->Height : 0);
        const auto axis = [](bool nearGiven, int64_t nearOffset, bool farGiven, int64_t farOffset, int64_t extent,
                             int64_t size0, int64_t& nearEdge, int64_t& farEdge) {
            if (nearGiven && farGiven) {
                nearEdge = nearOffset;
                farEdge = extent + farOffset;
            } else if (nearGiven) {
                nearEdge = nearOffset;
                farEdge = nearEdge + size0;
            } else if (farGiven) {
                farEdge = extent + farOffset;
                nearEdge = farEdge - size0;
            } else {
                nearEdge = (extent - size0) / 2;  // truncated toward zero
                farEdge = nearEdge + size0;
            }
        };
        int64_t left = 0, right = 0, top = 0, bottom = 0;
        axis(p->OffsetMask & LDockedPart::OffsetLeftGiven, p->OffsetLeft, p->OffsetMask & LDockedPart::OffsetRightGiven,
             p->OffsetRight, W, w0, left, right);
        axis(p->OffsetMask & LDockedPart::OffsetTopGiven, p->OffsetTop,
             p->OffsetMask & LDockedPart::OffsetBottomGiven, p->OffsetBottom, H, h0, top, bottom);
        m_nonClientRects[i] = RectL{Saturate(left), Saturate(top), Saturate(right - left), Saturate(bottom - top)};
        m_nonClientParts[i] = GetVisualPart(*p);
    }

    // Text box, in single precision.
    if (m_text) {
        const float fw = static_cast<float>(width);
        const float fh = static_cast<float>(height);
        const float left = static_cast<float>(d.TextLeftAbs) + d.TextLeftRel * fw;
        const float top = static_cast<float>(d.TextTopAbs) + d.TextTopRel * fh;
        const float boxWidth = static_cast<float>(d.TextRightAbs) + d.TextRightRel * fw - left;
        const float boxHeight = static_cast<float>(d.TextBottomAbs) + d.TextBottomRel * fh - top;
        m_text->SetBoxSize(Geometry::FloatToInt(boxWidth), Geometry::FloatToInt(boxHeight));
        m_textPosition = PointL{TruncF(left), TruncF(top)};
    }
    return S_FALSE;
}

RectL LLook::GetClientRect() const
{
    return m_clientRect;
}

RectL LLook::GetNonClientRect(uint32_t index) const
{
    return index < m_nonClientRects.size() ? m_nonClientRects[index] : RectL{};
}

ConstRCPtr<LVisualPart> LLook::GetNonClientPart(uint32_t index) const
{
    return index < m_nonClientParts.size() ? m_nonClientParts[index] : nullptr;
}

bool LLook::SetText(const WString& text)
{
    return m_text ? m_text->SetText(text) : true;
}

bool LLook::SetFont(const ConstRCPtr<LFont>& font)
{
    return m_text ? m_text->SetFont(font) : true;
}

WString LLook::GetText() const
{
    return m_text ? m_text->GetText() : WString();
}

ConstRCPtr<LFont> LLook::GetFont() const
{
    return m_text ? m_text->GetFont() : nullptr;
}

RectL LLook::GetTextRect() const
{
    if (!m_text)
        return RectL{};
    return RectL{m_textPosition.x, m_textPosition.y, m_text->GetBoxWidth(), m_text->GetBoxHeight()};
}

QLRESULT LLook::SetOverlayBitmap(const ConstRCPtr<LBitmap>& bitmap, int32_t resizeType, bool replace)
{
    if (bitmap) {
        m_overlayPart = LVisualPart::CreateFromBitmap(bitmap, resizeType);
        m_overlayReplaces = replace;
        return S_OK;
    }
    if (!m_overlayPart)
        return S_FALSE;
    m_overlayPart = nullptr;
    return S_OK;
}

// The region to draw: the invalid region itself, or the look's drawing
// region (moved to root-window coordinates) within it. Each rectangle is
// taken back to the control's coordinates, cut to the area and skipped when
// empty or outside the current clip.
template <class F>
void LLook::ForEachDrawRect(const LRenderer& renderer, const RectRegion& invalid, const RectD& area, F&& draw) const
{
    const LRenderContextInfo* context = renderer.GetCurrentContext();
    if (!context)
        return;
    const PointD origin = context->state.origin;
    const RectD clip = context->state.clip;
    RectRegion restricted;
    const RectRegion* region = &invalid;
    if (!m_drawingRegion.IsEmpty()) {
        restricted = m_drawingRegion;
        restricted.Offset(Geometry::DoubleToInt(origin.x), Geometry::DoubleToInt(origin.y));
        restricted.Intersect(invalid);
        restricted.Coalesce();
        region = &restricted;
    }
    for (const RectRegion::Node* n = region->GetFirst(); n; n = n->next) {
        RectD local{n->left - origin.x, n->top - origin.y, static_cast<double>(int64_t{n->right} - n->left),
                    static_cast<double>(int64_t{n->bottom} - n->top)};
        RectD::Intersect(local, local, area);
        if (IsEmptyD(local))
            continue;
        RectD inClip;
        RectD::Intersect(inClip, local, clip);
        if (IsEmptyD(inClip))
            continue;
        draw(local);
    }
}

QLRESULT LLook::DrawClientPart(const RCPtr<LRenderer>& renderer, const RectRegion& invalid)
{
    if (!renderer)
        return S_OK;
    const RectD client = ToD(m_clientRect);
    const PointD size{client.width, client.height};
    const bool drawClient = !(m_overlayPart && m_overlayReplaces);
    if (drawClient && !m_clientPart) {
        ReportOnce("it has no client part; nothing is drawn in its client area");
    }
    QLRESULT result = S_OK;
    ForEachDrawRect(*renderer, invalid, client, [&](const RectD& rect) {
        CAutoClip clip(renderer, SClipRequest::ClipRect(client, rect));
        if (drawClient) {
            if (!m_clientPart || m_clientPart->Draw(renderer, size) != S_OK)
                result = S_FALSE;
        }
        if (m_overlayPart && m_overlayPart->Draw(renderer, size) != S_OK)
            result = S_FALSE;
    });
    return result;
}

QLRESULT LLook::DrawNonClientParts(const RCPtr<LRenderer>& renderer, const RectRegion& invalid)
{
    if (!renderer)
        return S_OK;
    QLRESULT result = S_OK;
    for (size_t i = 0; i < m_nonClientRects.size(); ++i) {
        const RectD partRect = ToD(m_nonClientRects[i]);
        const ConstRCPtr<LVisualPart>& part = m_nonClientParts[i];
        ForEachDrawRect(*renderer, invalid, partRect, [&](const RectD& rect) {
            CAutoClip clip(renderer, SClipRequest::ClipRect(partRect, rect));
            if (!part || part->Draw(renderer, PointD{partRect.width, partRect.height}) != S_OK)
                result = S_FALSE;
        });
    }
    return result;
}

QLRESULT LLook::DrawLabelText(const RCPtr<LRenderer>& renderer, const RectRegion& invalid, const PointD& textOffset)
{
    if (!m_text)
        return S_FALSE;
    if (!renderer)
        return S_OK;
    const RectD box = ToD(GetTextRect());
    const RectD lookBox{0, 0, static_cast<double>(m_size.x), static_cast<double>(m_size.y)};
    ForEachDrawRect(*renderer, invalid, box, [&](const RectD& rect) {
        CAutoClip clip(renderer, SClipRequest::ClipRect(lookBox, rect));
        if (!m_textPart)
            return;
        // Text is painted in one solid colour; a picture or gradient cannot
        // colour it, and a skin asking for one must not end the program.
        if (m_textPart->GetBitmap()) {
            ReportOnce("its text part is a picture or a gradient; the label is not drawn");
            return;
        }
        if (!m_textPart->GetColorizer()) {
            ReportOnce("its text part shows nothing; the label is not drawn");
            return;
        }
        CAutoClip textClip(renderer, SClipRequest::ClipRect(box, box));
        Color color = Color::FromARGB(m_textPart->GetColorAtPoint(PointL{0, 0}));
        if (const LRenderContextInfo* context = renderer->GetCurrentContext())
            color.a *= context->state.opacity;
        const uint32_t count = m_text->GetLineCount();
        for (uint32_t i = 0; i < count; ++i) {
            const RectF line = m_text->GetLineRect(i);
            const PointL position{Geometry::DoubleToInt(static_cast<double>(line.x) - textOffset.x),
                                  Geometry::DoubleToInt(static_cast<double>(line.y) - textOffset.y)};
            renderer->DrawText(m_text->GetLine(i), m_text->GetFont(), position, color);
        }
    });
    return S_OK;
}

uint32_t LLook::GetColorAtPoint(const PointL& p) const
{
    for (size_t i = 0; i < m_nonClientRects.size(); ++i) {
        const RectL& r = m_nonClientRects[i];
        if (!m_nonClientParts[i])
            continue;
        const uint32_t c = m_nonClientParts[i]->GetColorAtPoint(
            PointD{static_cast<double>(int64_t{p.x} - r.x), static_cast<double>(int64_t{p.y} - r.y)},
            PointD{static_cast<double>(r.width), static_cast<double>(r.height)});
        if ((c >> 24) != 0)
            return c;
    }
    const PointD inClient{static_cast<double>(int64_t{p.x} - m_clientRect.x),
                          static_cast<double>(int64_t{p.y} - m_clientRect.y)};
    const PointD clientSize{static_cast<double>(m_clientRect.width), static_cast<double>(m_clientRect.height)};
    if (m_overlayPart) {
        const uint32_t c = m_overlayPart->GetColorAtPoint(inClient, clientSize);
        if ((c >> 24) != 0)
            return c;
    }
    return m_clientPart ? m_clientPart->GetColorAtPoint(inClient, clientSize) : kTransparentWhite;
}

} // namespace QL
