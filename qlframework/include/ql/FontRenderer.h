#pragma once
// Lays texts out glyph by glyph and passes each glyph to a glyph processor,
// which draws or measures it. Every operation works through the second
// processor; the renderer factory passes the same one twice.
#include <ql/GlyphProcessor.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LFont;

class LFontRenderer : public virtual LRefCountedObject
{
public:
    LFontRenderer(const RCPtr<LGlyphProcessor>& firstProcessor, const RCPtr<LGlyphProcessor>& secondProcessor);
    ~LFontRenderer() override;

    // The text's box (x, y, width, height) relative to the start of its
    // baseline; it always reaches from the font's ascent to its descent.
    virtual RectT<float> MeasureText(const WString& text, const ConstRCPtr<LFont>& font);
    // Line height, ascent (negative) and descent (positive) in pixels;
    // E_FAIL, with the outputs untouched, when the font cannot be had.
    virtual QLRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t* height, int32_t* ascent,
                                    int32_t* descent) = 0;
    // Walks the text's glyphs through the processor (flags: see
    // LGlyphProcessor); the number of characters walked.
    virtual int32_t RenderText(const WString& text, const ConstRCPtr<LFont>& font,
                               const RCPtr<LGlyphProcessor>& processor, int32_t startPosition, float limit,
                               int32_t flags) = 0;
    // The second processor's bounds, or all zero without one.
    virtual RectT<float> GetTextBounds();

    const RCPtr<LGlyphProcessor>& GetFirstProcessor() const noexcept { return m_firstProcessor; }
    const RCPtr<LGlyphProcessor>& GetSecondProcessor() const noexcept { return m_secondProcessor; }

protected:
    RCPtr<LGlyphProcessor> m_firstProcessor;
    RCPtr<LGlyphProcessor> m_secondProcessor;
};

} // namespace QL
