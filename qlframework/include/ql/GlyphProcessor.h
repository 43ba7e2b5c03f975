#pragma once
// What a font renderer hands every glyph of a text to: a processor that keeps
// the glyphs it has seen (a texture atlas, say), draws them and measures them.
// A text is one BeginText ... EndText bracket. The processor says through
// LookupGlyph what it still needs of a glyph, so a glyph it already holds
// costs the font renderer no loading and no rasterising.
#include <ql/PixelBuffer.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>

#include <cstdint>

namespace QL {

class LFont;

class LGlyphProcessor : public virtual LRefCountedObject
{
public:
    // One glyph on its way from the font renderer to the processor.
    struct SGlyphInfo
    {
        // The start position the caller gave for the first character, the
        // character's index in the text for the later ones.
        uint32_t position = 0;
        // The UTF-16 code unit, zero-extended.
        uint32_t character = 0;
        // Pen position in pixels from the start of the baseline, y downward.
        float penX = 0.0f;
        float penY = 0.0f;
        // The glyph's pixel box relative to the pen, y downward (top is minus
        // the height of the box above the baseline). Full integers, so that
        // large glyphs keep their true boxes.
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        // Advance in 1/64 pixel.
        int32_t advanceX = 0;
        int32_t advanceY = 0;
        // The face's glyph index; 0 for none.
        uint32_t glyphIndex = 0;
        // Coverage, one byte a pixel (0 empty to 255 full), the size of the
        // glyph's bitmap; null unless the processor asked for it.
        ConstRCPtr<LPixelBuffer<unsigned char>> bitmap;
    };

    // What a processor keeps of a glyph it has placed (a texture atlas's
    // record). Boxes, advances and atlas positions are full integers: a
    // large glyph or a tall atlas never wraps them.
    struct SCachedGlyph
    {
        // The UTF-16 code unit; 0 marks an empty record. The record's key.
        uint32_t character = 0;
        uint32_t glyphIndex = 0;
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        int32_t advanceX = 0;  // 1/64 pixel
        int32_t advanceY = 0;
        // Where the glyph's bitmap starts in the atlas.
        uint32_t atlasX = 0;
        uint32_t atlasY = 0;

        static uint32_t GetUniqueID(const SCachedGlyph& glyph) { return glyph.character; }
        bool IsEmpty() const noexcept { return character == 0; }
    };

    // LookupGlyph's answer: what the font renderer must still supply.
    static constexpr uint16_t needLoad = 1;
    static constexpr uint16_t needBox = 2;
    static constexpr uint16_t needBitmap = 4;

    // Flags of BeginText and of the font renderer's RenderText. Bit 0 is set
    // by every caller and read by nobody.
    static constexpr int32_t flagAlways = 1;
    static constexpr int32_t flagBounds = 2;  // accumulate bounds
    static constexpr int32_t flagUpload = 4;  // upload new glyphs at once
    static constexpr int32_t flagDraw = 8;
    static constexpr int32_t flagsDraw = 15;
    static constexpr int32_t flagsMeasure = 3;

    virtual void BeginText(const ConstRCPtr<LFont>& font, int32_t flags) = 0;
    virtual void EndText() = 0;
    // 0 when the processor knows the glyph and has filled in its box,
    // advances and glyph index; otherwise the needs above.
    virtual uint16_t LookupGlyph(SGlyphInfo& glyph) = 0;
    virtual void ProcessGlyph(const SGlyphInfo& glyph) = 0;
    // What was measured since BeginText, as left (x), top (y), right (width
    // field) and bottom (height field).
    virtual RectT<float> GetBounds() = 0;
};

} // namespace QL
