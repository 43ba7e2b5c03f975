#pragma once
// A glyph processor that records what the font renderer hands it and
// measures like the texture glyph renderer: the bounds are the union of the
// glyph boxes (pen x, pen y + top, advance in pixels, bottom - top) with the
// point (0, 0).
#include <ql/GlyphProcessor.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fonttest {

class RecordingGlyphProcessor : public QL::LGlyphProcessor
{
public:
    // What LookupGlyph answers; with 0 it fills in `known` for every glyph.
    uint16_t needs = needLoad | needBox | needBitmap;
    SGlyphInfo known;

    std::vector<std::string> calls;
    std::vector<SGlyphInfo> glyphs;
    int32_t flags = 0;

    void BeginText(const QL::ConstRCPtr<QL::LFont>&, int32_t textFlags) override
    {
        calls.push_back("begin");
        flags = textFlags;
        m_left = m_top = m_right = m_bottom = 0.0f;
    }
    void EndText() override { calls.push_back("end"); }
    uint16_t LookupGlyph(SGlyphInfo& glyph) override
    {
        calls.push_back("lookup");
        if (needs == 0) {
            glyph.glyphIndex = known.glyphIndex;
            glyph.left = known.left;
            glyph.top = known.top;
            glyph.right = known.right;
            glyph.bottom = known.bottom;
            glyph.advanceX = known.advanceX;
            glyph.advanceY = known.advanceY;
        }
        return needs;
    }
    void ProcessGlyph(const SGlyphInfo& glyph) override
    {
        calls.push_back("process");
        glyphs.push_back(glyph);
        if (!(flags & flagBounds))
            return;
        m_left = std::min(m_left, glyph.penX);
        m_top = std::min(m_top, glyph.penY + static_cast<float>(glyph.top));
        m_right = std::max(m_right, glyph.penX + static_cast<float>(glyph.advanceX >> 6));
        m_bottom = std::max(m_bottom, glyph.penY + static_cast<float>(glyph.bottom));
    }
    QL::RectT<float> GetBounds() override { return {m_left, m_top, m_right, m_bottom}; }

    void Reset()
    {
        calls.clear();
        glyphs.clear();
    }

private:
    float m_left = 0.0f, m_top = 0.0f, m_right = 0.0f, m_bottom = 0.0f;
};

} // namespace fonttest
