#include <ql/FontText.h>

#include <ql/MeasurementRenderer.h>
#include <ql/WideCRT.h>

#include <algorithm>
#include <limits>

namespace QL {

namespace {

constexpr char16_t kLineFeed[] = u"\n";

// Truncation toward zero, saturated to the 32-bit range.
int32_t TruncateToInt(double v) noexcept
{
    const int64_t t = Geometry::TruncateToInt64(v);
    return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

// Clamped to +-8388608, then rounded half away from zero.
int32_t ExtentToInt(float v) noexcept
{
    return Geometry::FloatToInt(Geometry::DoubleToFloat(static_cast<double>(v)));
}

} // namespace

bool UnionRect(RectF& out, const RectF& a, const RectF& b) noexcept
{
    const float right = std::max(a.GetRight(), b.GetRight());
    const float bottom = std::max(a.GetBottom(), b.GetBottom());
    out.x = std::min(a.x, b.x);
    out.y = std::min(a.y, b.y);
    out.width = right - out.x;
    out.height = bottom - out.y;
    return out.width > 1.1920929e-07f && out.height > 1.1920929e-07f;
}

LFontText::LFontText(const WString& text, const ConstRCPtr<LFont>& font) : m_text(text), m_font(font) {}

RCPtr<LFontText> LFontText::Create(const WString& text, const ConstRCPtr<LFont>& font)
{
    return RCPtr<LFontText>(new LFontText(text, font));
}

bool LFontText::SetText(const WString& text)
{
    if (m_text.c_str() == text.c_str() || m_text == text)
        return false;
    m_text = text;
    ResetLayout();
    return true;
}

bool LFontText::SetFont(const ConstRCPtr<LFont>& font)
{
    const LFont* before = m_font.Get();
    const LFont* after = font.Get();
    const bool changed = (before == nullptr) != (after == nullptr) ||
                         (before && (before->GetName() != after->GetName() || before->GetSize() != after->GetSize() ||
                                     before->GetStyle() != after->GetStyle()));
    m_font = font;
    if (changed)
        ResetLayout();
    return changed;
}

void LFontText::SetAlignment(float horizontal, float vertical)
{
    if (m_horizontal == horizontal && m_vertical == vertical)
        return;
    m_horizontal = horizontal;
    m_vertical = vertical;
    ResetLayout();
}

void LFontText::SetWrap(bool wrap)
{
    if (m_wrap == wrap)
        return;
    m_wrap = wrap;
    ResetLayout();
}

void LFontText::SetBoxSize(int32_t width, int32_t height)
{
    if (m_boxWidth == width && m_boxHeight == height)
        return;
    m_boxWidth = width;
    m_boxHeight = height;
    ResetLayout();
}

void LFontText::ResetLayout()
{
    m_lines.RemoveAll();
    m_lineRects.RemoveAll();
}

RectF LFontText::Measure(const LMeasurementRenderer* renderer, const WString& text) const
{
    if (!renderer)
        return RectF{};
    RectF box = renderer->MeasureText(text, m_font);
    if (box.x != 0.0f) {
        box.width += box.x;
        box.x = 0.0f;
    }
    return box;
}

float LFontText::MeasureWidth(const LMeasurementRenderer* renderer, const WString& text) const
{
    return Measure(renderer, text).width;
}

int32_t LFontText::GetLineHeight() const
{
    // A font whose metrics no renderer has given yet has height -1; lines
    // must not step upwards.
    return m_font ? std::max(m_font->GetHeight(), 0) : 0;
}

int32_t LFontText::FitCount(const LMeasurementRenderer* renderer, int32_t width, const WString& text) const
{
    const float limit = static_cast<float>(width);
    const int32_t length = text.GetLength();
    if (MeasureWidth(renderer, text) < limit)
        return length;
    int32_t result = 0;
    WString candidate = text;
    for (;;) {
        const char16_t* characters = candidate.c_str();
        const char16_t* blank = StrRChr(characters, u' ');
        const int32_t blankAt = blank ? static_cast<int32_t>(blank - characters) : -1;
        if (blankAt >= 1) {
            WString head = candidate.Left(blankAt);
            if (MeasureWidth(renderer, head) <= limit) {
                const int32_t hyphenAt = candidate.ReverseFind(u'-');
                if (hyphenAt > blankAt && MeasureWidth(renderer, candidate.Left(hyphenAt + 1)) <= limit)
                    result = hyphenAt + 1;
                else
                    result = blankAt;
                break;
            }
            candidate = head;  // strictly shorter
        } else {
            const int32_t hyphenAt = candidate.Left(candidate.GetLength() - 1).ReverseFind(u'-');
            if (hyphenAt < 0) {
                result = candidate.GetLength();  // an unbreakable word stays whole
                break;
            }
            WString part = candidate.Left(hyphenAt + 1);
            if (MeasureWidth(renderer, part) <= limit) {
                result = hyphenAt + 1;
                break;
            }
            candidate = part;  // strictly shorter: the hyphen was not the last character
        }
    }
    return result < 1 ? length : result;
}

void LFontText::WrapLines(const LMeasurementRenderer* renderer, int32_t width, WStringArray& out) const
{
    out.RemoveAll();
    const WStringArray paragraphs = m_text.Split(kLineFeed);
    for (uint32_t i = 0; i < paragraphs.GetCount(); ++i) {
        WString rest = paragraphs.GetAt(i);
        int32_t k = FitCount(renderer, width, rest);
        if (k == rest.GetLength()) {
            out.AddItem(rest);
            continue;
        }
        WString pending = rest.Left(k);
        for (;;) {
            rest = rest.Mid(k).TrimLeft();
            // Only blanks left (which TrimLeft keeps): no further line.
            if (rest.TrimRight().IsEmpty())
                break;
            out.AddItem(pending);
            k = FitCount(renderer, width, rest);
            pending = rest.Left(k);
            if (k == rest.GetLength())
                break;
        }
        out.AddItem(pending);
    }
}

void LFontText::LayoutLines(const LMeasurementRenderer* renderer)
{
    m_lineRects.RemoveAll();
    if (m_lines.GetCount() == 0)
        m_lines.AddItem(WString());
    const int64_t h = GetLineHeight();
    const int64_t count = m_lines.GetCount();
    const float top = static_cast<float>(m_boxHeight - h * count) * m_vertical;
    for (uint32_t i = 0; i < m_lines.GetCount(); ++i) {
        const RectF box = Measure(renderer, m_lines.GetAt(i));
        const float x = (static_cast<float>(m_boxWidth) - box.width) * m_horizontal;
        const float y = static_cast<float>(h * i) + top;
        m_lineRects.AddItem(RectF{x, y, box.width, box.height});
    }
}

uint32_t LFontText::GetLineCount()
{
    if (m_lines.GetCount() == 0 || m_lineRects.GetCount() == 0) {
        const ConstRCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
        if (m_lines.GetCount() == 0) {
            if (m_wrap)
                WrapLines(renderer.Get(), m_boxWidth, m_lines);
            else
                m_lines = m_text.Split(kLineFeed);
        }
        if (m_lineRects.GetCount() == 0)
            LayoutLines(renderer.Get());
    }
    return m_lineRects.GetCount();
}

WString LFontText::GetLine(uint32_t index)
{
    return index < GetLineCount() && index < m_lines.GetCount() ? m_lines.GetAt(index) : WString();
}

RectF LFontText::GetLineRect(uint32_t index)
{
    return index < GetLineCount() ? m_lineRects.GetData()[index] : RectF{};
}

void LFontText::GetTextExtent(int32_t& width, int32_t& height)
{
    const uint32_t count = GetLineCount();
    RectF box{};  // the point (0, 0)
    for (uint32_t i = 0; i < count; ++i)
        UnionRect(box, box, m_lineRects.GetData()[i]);
    width = ExtentToInt(box.width);
    height = ExtentToInt(box.height);
}

int32_t LFontText::GetUnwrappedWidth() const
{
    const WStringArray paragraphs = m_text.Split(kLineFeed);
    const uint32_t count = paragraphs.GetCount();
    if (count == 0)
        return 0;
    const ConstRCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    float widest = 0.0f;
    for (uint32_t i = count; i-- > 0;)
        widest = std::max(widest, MeasureWidth(renderer.Get(), paragraphs.GetAt(i)));
    return TruncateToInt(static_cast<double>(widest) + 0.99);
}

int32_t LFontText::GetHeightForWidth(int32_t width) const
{
    int64_t lines = 0;
    if (m_wrap) {
        const ConstRCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
        WStringArray wrapped;
        WrapLines(renderer.Get(), width, wrapped);
        lines = wrapped.GetCount();
    } else {
        lines = m_text.Split(kLineFeed).GetCount();
    }
    return static_cast<int32_t>(std::clamp<int64_t>(lines * GetLineHeight(), INT32_MIN, INT32_MAX));
}

} // namespace QL
