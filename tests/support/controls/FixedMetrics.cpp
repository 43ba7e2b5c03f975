#include "FixedMetrics.h"

#include <ql/Point.h>

namespace qlharness {

int32_t FixedMetrics::Advance(float size)
{
    return QL::Geometry::DoubleToInt(0.6 * size);
}

int32_t FixedMetrics::LineHeight(float size)
{
    return QL::Geometry::DoubleToInt(1.2 * size);
}

int32_t FixedMetrics::Ascent(float size)
{
    return -QL::Geometry::DoubleToInt(size);
}

QLRESULT FixedMetrics::GetFontMetrics(const QL::ConstRCPtr<QL::LFont>& font, int32_t* height, int32_t* ascent,
                                      int32_t* descent)
{
    if (!font)
        return E_INVALIDARG;
    const float size = font->GetSize();
    if (height)
        *height = LineHeight(size);
    if (ascent)
        *ascent = Ascent(size);
    if (descent)
        *descent = LineHeight(size) + Ascent(size);
    return S_OK;
}

QL::RectF FixedMetrics::MeasureText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>& font)
{
    if (!font || text.IsEmpty())
        return QL::RectF{};
    const float size = font->GetSize();
    return QL::RectF{0.0f, static_cast<float>(Ascent(size)), static_cast<float>(text.GetLength() * Advance(size)),
                     static_cast<float>(LineHeight(size))};
}

QL::RCPtr<FixedMeasurementRenderer> FixedMeasurementRenderer::Create()
{
    return QL::RCPtr<FixedMeasurementRenderer>(new FixedMeasurementRenderer());
}

QLRESULT FixedMeasurementRenderer::GetFontMetrics(const QL::ConstRCPtr<QL::LFont>& font, int32_t* height,
                                                  int32_t* ascent, int32_t* descent) const
{
    return FixedMetrics::GetFontMetrics(font, height, ascent, descent);
}

QL::RectF FixedMeasurementRenderer::MeasureText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>& font) const
{
    return FixedMetrics::MeasureText(text, font);
}

} // namespace qlharness
