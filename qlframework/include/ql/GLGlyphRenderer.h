#pragma once
// The glyph processor of the OpenGL renderer's text. For each font it keeps
// one atlas: an 8-bit alpha image 512 pixels wide into which the glyphs
// FreeType rasterised are packed in rows (shelves), uploaded as an alpha
// texture. Drawing a text is then one textured quad per glyph; glyphs already
// in the atlas are neither loaded nor rasterised again. It measures texts by
// accumulating the glyphs' boxes.
//
// An atlas grows downward by powers of two up to the largest texture side;
// a glyph that cannot be placed (a cell wider than a row, or no room left
// below that limit) is measured but not drawn.
//
// Atlases hold GL textures: drawing, uploading and destroying them need the
// renderer's context current. Measuring needs none, so an atlas pushed out
// of the cache by a measurement leaves its texture to be deleted at the next
// drawing or upload (or with the glyph renderer). UI thread only.
#include <ql/GLTexture.h>
#include <ql/GlyphProcessor.h>
#include <ql/HashedList.h>
#include <ql/PixelBuffer.h>
#include <ql/PurgableObjectCache.h>

#include <cstdint>
#include <vector>

namespace QL {

class LFont;

class LGLGlyphRenderer : public LGlyphProcessor
{
public:
    static constexpr int32_t AtlasWidth = 512;
    // Atlases kept: more than a window's frame uses, so that drawing many
    // fonts a frame does not rebuild every atlas every frame.
    static constexpr uint32_t FontCacheSize = 64;

    // The atlas of one font.
    class LCachedFont : public LGLTexture
    {
    public:
        using GlyphTable =
            HashedList<SCachedGlyph, uint32_t, &SCachedGlyph::GetUniqueID, 8, &GetBits<8, 0, uint32_t>>;

        // An atlas 512 wide and as high as the power of two that holds the
        // font's size.
        explicit LCachedFont(const ConstRCPtr<LFont>& font);
        ~LCachedFont() override;

        // Makes room for a cell of that size at the packing cursor, starting a
        // new row or growing the atlas as needed. False, with nothing changed,
        // when the cell is wider than a row or the atlas would pass the
        // largest texture side.
        bool Reserve(int32_t width, int32_t height);
        // Copies a glyph's coverage into the atlas at (x, y) and widens the
        // dirty rectangle; rows or columns outside the atlas are not copied.
        void CopyGlyph(const IPixelBuffer<unsigned char>& bitmap, int32_t x, int32_t y);
        // Loads the whole atlas into the texture when something changed.
        void UploadAtlas();
        // Places a glyph's bitmap (null: an empty one) in a cell of its own
        // with a one-pixel border, setting the record's atlas position. False
        // when it cannot be placed.
        bool PlaceGlyph(SCachedGlyph& glyph, const IPixelBuffer<unsigned char>* bitmap, bool upload);

        const ConstRCPtr<LFont>& GetFont() const noexcept { return m_font; }
        int32_t GetRowX() const noexcept { return m_rowX; }
        int32_t GetRowY() const noexcept { return m_rowY; }
        int32_t GetRowHeight() const noexcept { return m_rowHeight; }
        // 0 before the pixels exist.
        int32_t GetAtlasHeight() const noexcept { return m_pixels ? m_pixels->GetHeight() : 0; }
        const IPixelBuffer<unsigned char>* GetAtlasPixels() const noexcept { return m_pixels.Get(); }
        // x, y, width, height.
        const RectT<float>& GetDirtyRect() const noexcept { return m_dirty; }
        GlyphTable& GetGlyphs() noexcept { return m_glyphs; }

    private:
        ConstRCPtr<LFont> m_font;
        int32_t m_rowX = 0;
        int32_t m_rowY = 0;
        int32_t m_rowHeight = 0;
        ConstRCPtr<LPixelBuffer<unsigned char>> m_pixels;
        RectT<float> m_dirty;
        GlyphTable m_glyphs;
    };

    using FontCache = PurgableObjectCache<LCachedFont, int32_t, int32_t, &GetSelf<int32_t>, 4, &GetBits<4, 0, int32_t>>;

    LGLGlyphRenderer();
    ~LGLGlyphRenderer() override;

    void BeginText(const ConstRCPtr<LFont>& font, int32_t flags) override;
    void EndText() override;
    uint16_t LookupGlyph(SGlyphInfo& glyph) override;
    void ProcessGlyph(const SGlyphInfo& glyph) override;
    RectT<float> GetBounds() override;

    const FontCache& GetFontCache() const noexcept { return m_fontCache; }
    const RCPtr<LCachedFont>& GetCurrentAtlas() const noexcept { return m_current; }
    // Textures of atlases that lost their slot, waiting for a current context.
    size_t GetRetiredTextureCount() const noexcept { return m_retired.size(); }

private:
    // The slot of the font's atlas; an atlas it takes over from gives up its
    // texture to the retired list (no context need be current when measuring).
    RCPtr<LCachedFont>& AtlasSlot(int32_t key);
    void DeleteRetiredTextures();

    FontCache m_fontCache{FontCacheSize};
    std::vector<GLuint> m_retired;
    RCPtr<LCachedFont> m_current;
    // The glyphs of the run being drawn, drawn together when it ends.
    std::vector<LGLTexture::Quad> m_batch;
    SCachedGlyph m_glyph;
    float m_left = 0;
    float m_top = 0;
    float m_right = 0;
    float m_bottom = 0;
    int32_t m_flags = 0;
};

} // namespace QL
