#pragma once
// What layout needs of a renderer: font line metrics and the size of a text set
// on one line. Every renderer is one; the application also hands one out on
// its own (GetMeasurementRenderer) so that fonts and laid-out text can measure
// before and outside any frame.
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>
#include <ql/StringFwd.h>

#include <cstdint>

namespace QL {

class LFont;

class LMeasurementRenderer : public virtual LRefCountedObject
{
public:
    // Whole pixels: line height, ascent (negative, upward from the baseline)
    // and descent (positive). A renderer that cannot tell leaves the outputs
    // unchanged.
    virtual QLRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t* height, int32_t* ascent,
                                    int32_t* descent) const = 0;
    // The box (x, y, width, height) of the text set on one line, relative to
    // the start of its baseline; all zero for an empty text.
    virtual RectF MeasureText(const WString& text, const ConstRCPtr<LFont>& font) const = 0;
};

// The running application's measurement renderer; null when it has none (no
// window yet, or no application at all). Callers measure nothing then.
ConstRCPtr<LMeasurementRenderer> GetMeasurementRenderer();

} // namespace QL
