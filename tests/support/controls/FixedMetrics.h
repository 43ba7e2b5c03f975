#pragma once
// Text metrics that are exact numbers: every glyph is round(0.6 x size)
// pixels wide and a line round(1.2 x size) pixels high, so layout results can
// be written down in a test.
#include <ql/Font.h>
#include <ql/MeasurementRenderer.h>
#include <ql/Rect.h>
#include <ql/StringT.h>

namespace qlharness {

struct FixedMetrics
{
    static int32_t Advance(float size);
    static int32_t LineHeight(float size);
    static int32_t Ascent(float size);  // negative, upward from the baseline
    static QLRESULT GetFontMetrics(const QL::ConstRCPtr<QL::LFont>& font, int32_t* height, int32_t* ascent,
                                   int32_t* descent);
    // Width = characters x advance; the box runs from the ascent down one line.
    static QL::RectF MeasureText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>& font);
};

// A measurement renderer with those metrics, for fonts and laid-out text.
class FixedMeasurementRenderer : public QL::LMeasurementRenderer
{
public:
    static QL::RCPtr<FixedMeasurementRenderer> Create();

    QLRESULT GetFontMetrics(const QL::ConstRCPtr<QL::LFont>& font, int32_t* height, int32_t* ascent,
                            int32_t* descent) const override;
    QL::RectF MeasureText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>& font) const override;
};

} // namespace qlharness
