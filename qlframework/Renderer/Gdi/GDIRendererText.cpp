// Text of the GDI+ renderer: drawn and measured so that a font gives the same
// pixel sizes at any screen resolution.
#include <ql/GDIRenderer.h>

#include <ql/Font.h>

#include <platform/canvas/Font.h>
#include <platform/canvas/Surface.h>

#include <cmath>

namespace QL {

namespace {

// Half away from zero, in single precision.
float RoundF(float v)
{
    return std::trunc(v < 0.0f ? v - 0.5f : v + 0.5f);
}

float PointsToPixels(float points, float dpi)
{
    return points * dpi / 72.0f;
}

} // namespace

const platform::canvas::Font* LGDIRenderer::CanvasFont(const LFont& font, float pixelSize) const
{
    // Fonts live for the whole program, so their address is a lasting key.
    const auto key = std::make_pair(&font, pixelSize);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        // A family that is not installed falls back to the generic sans-serif one.
        auto made = platform::canvas::Font::Create(ToUTF8String(font.GetName()), font.GetStyle(), pixelSize);
        if (!made)
            return nullptr;
        it = m_fonts.emplace(key, std::move(made)).first;
    }
    return it->second.get();
}

QLRESULT LGDIRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t* height, int32_t* ascent,
                                      int32_t* descent) const
{
    if (!font)
        return E_INVALIDARG;
    // The font's size taken as pixels, as the original measured it.
    const float size = font->GetSize();
    const platform::canvas::Font* canvasFont = CanvasFont(*font, size);
    if (canvasFont == nullptr)
        return E_FAIL;
    const platform::canvas::DesignMetrics& m = canvasFont->Metrics();
    const float h72 = m.lineSpacing * size / m.emHeight;
    const float lineHeight = RoundF(h72 * 96.0f / 72.0f + 0.499f);
    const float up = RoundF(-(m.cellAscent * size * 96.0f) / (m.emHeight * 72.0f) - 0.499f);
    const float down = RoundF(m.cellDescent * size * 96.0f / (m.emHeight * 72.0f) + 0.499f);
    if (height)
        *height = Geometry::FloatToInt(lineHeight);
    if (ascent)
        *ascent = Geometry::FloatToInt(up);
    if (descent)
        *descent = Geometry::FloatToInt(down);
    return S_OK;
}

RectF LGDIRenderer::MeasureText(const WString& text, const ConstRCPtr<LFont>& font) const
{
    if (text.IsEmpty() || !font)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    // Measured at the screen's resolution; the factor below brings the box
    // back to the size text is drawn at (size x 96/72 pixels at any resolution).
    const float dpi = m_screenDpi > 0 ? static_cast<float>(m_screenDpi) : 96.0f;
    const platform::canvas::Font* canvasFont = CanvasFont(*font, PointsToPixels(font->GetSize(), dpi));
    if (canvasFont == nullptr)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t height = 0, ascent = 0, descent = 0;
    GetFontMetrics(font, &height, &ascent, &descent);
    const platform::canvas::TextExtent extent = canvasFont->Measure(ToUTF8String(text));
    const float right = extent.lead + extent.advance;
    float width = right;
    if (m_screenDpi != 96 && m_screenDpi > 0)
        width = RoundF((9600.0f / static_cast<float>(m_screenDpi)) * right / 100.0f + 3.0f);
    return {0.0f, static_cast<float>(ascent), width, static_cast<float>(height)};
}

void LGDIRenderer::DrawText(const WString& text, const ConstRCPtr<LFont>& font, const PointL& position,
                            const Color& color)
{
    platform::canvas::Surface* front = Front();
    if (front == nullptr || !font || text.IsEmpty())
        return;
    const float points = font->GetSize() * m_textScale;
    const platform::canvas::Font* canvasFont = CanvasFont(*font, PointsToPixels(points, front->Dpi()));
    if (canvasFont == nullptr)
        return;
    front->DrawText(*canvasFont, ToUTF8String(text), static_cast<float>(position.x),
                    static_cast<float>(position.y) - 1.0f, color.ToARGB());
}

} // namespace QL
