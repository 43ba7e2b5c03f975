#include <ql/FontRenderer.h>

#include <ql/Font.h>

#include <algorithm>

namespace QL {

LFontRenderer::LFontRenderer(const RCPtr<LGlyphProcessor>& firstProcessor,
                             const RCPtr<LGlyphProcessor>& secondProcessor)
    : m_firstProcessor(firstProcessor), m_secondProcessor(secondProcessor)
{
}

LFontRenderer::~LFontRenderer() = default;

RectT<float> LFontRenderer::MeasureText(const WString& text, const ConstRCPtr<LFont>& font)
{
    if (!font)
        return RectT<float>{};
    // A text of which no character was walked found no size for its font:
    // the processor's bounds are still the previous text's.
    if (RenderText(text, font, m_secondProcessor, 0, 0.0f, LGlyphProcessor::flagsMeasure) == 0 && !text.IsEmpty())
        return RectT<float>{};
    const RectT<float> bounds = GetTextBounds();  // left, top, right, bottom
    const float ascent = static_cast<float>(font->GetAscent());
    const float descent = static_cast<float>(font->GetDescent());
    const float top = std::min(bounds.y, ascent);
    return RectT<float>{bounds.x, top, bounds.width + 1.0f - bounds.x, std::max(bounds.height, descent) - top};
}

RectT<float> LFontRenderer::GetTextBounds()
{
    if (!m_secondProcessor)
        return RectT<float>{};
    return m_secondProcessor->GetBounds();
}

} // namespace QL
