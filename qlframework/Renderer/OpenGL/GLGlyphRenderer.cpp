#include <ql/GLGlyphRenderer.h>

#include <ql/Font.h>

#include <algorithm>
#include <cstring>

namespace QL {

namespace {

constexpr float kEmptyExtent = 1.1920929e-7f;

} // namespace

LGLGlyphRenderer::LCachedFont::LCachedFont(const ConstRCPtr<LFont>& font) : m_font(font)
{
    const int32_t size = font ? static_cast<int32_t>(font->GetSize()) : 0;
    Reserve(0, std::clamp(size, 0, LGLTexture::MaxSide));
}

LGLGlyphRenderer::LCachedFont::~LCachedFont()
{
    m_glyphs.RemoveAll();
    m_pixels = nullptr;
    m_font = nullptr;
}

bool LGLGlyphRenderer::LCachedFont::Reserve(int32_t width, int32_t height)
{
    // A cell wider than a row would be copied over the next rows.
    if (width < 0 || height < 0 || width > AtlasWidth)
        return false;
    int32_t rowX = m_rowX;
    int32_t rowY = m_rowY;
    int32_t rowHeight = m_rowHeight;
    if (rowHeight < height)
        rowHeight = height;
    if (rowX + width >= AtlasWidth) {
        rowX = 0;
        rowY += rowHeight;
        rowHeight = height;
    }
    const int64_t needed = int64_t{rowY} + height;
    // The atlas is one texture: it cannot be taller than the largest side.
    if (needed > LGLTexture::MaxSide)
        return false;
    m_rowX = rowX;
    m_rowY = rowY;
    m_rowHeight = rowHeight;

    if (!m_pixels)
        m_pixels = LPixelBuffer<unsigned char>::Create(AtlasWidth, m_rowHeight, AtlasWidth);
    const int32_t atlasHeight = m_pixels->GetHeight();
    if (needed < atlasHeight)
        return true;
    int32_t newHeight = LGLTexture::RoundToPowerOfTwo(static_cast<int32_t>(needed));
    while (newHeight < needed)
        newHeight *= 2;
    if (newHeight != atlasHeight) {
        ConstRCPtr<LPixelBuffer<unsigned char>> grown = LPixelBuffer<unsigned char>::Create(AtlasWidth, newHeight,
                                                                                           AtlasWidth);
        if (atlasHeight > 0)
            std::memcpy(const_cast<unsigned char*>(grown->GetPixelAddress(0, 0)), m_pixels->GetPixelAddress(0, 0),
                        static_cast<size_t>(atlasHeight) * AtlasWidth);
        m_pixels = grown;
    }
    m_dirty = {0.0f, 0.0f, static_cast<float>(AtlasWidth), static_cast<float>(newHeight)};
    return true;
}

void LGLGlyphRenderer::LCachedFont::CopyGlyph(const IPixelBuffer<unsigned char>& bitmap, int32_t x, int32_t y)
{
    const int32_t w = bitmap.GetWidth();
    const int32_t h = bitmap.GetHeight();
    if (h <= 0 || !m_pixels)
        return;
    const int32_t atlasHeight = m_pixels->GetHeight();
    if (x >= 0 && y >= 0 && w > 0 && x + w <= AtlasWidth) {
        auto* atlas = const_cast<unsigned char*>(m_pixels->GetPixelAddress(0, 0));
        for (int32_t row = 0; row < h && y + row < atlasHeight; ++row) {
            const unsigned char* source = bitmap.GetPixelAddress(0, row);
            if (source)
                std::memcpy(atlas + static_cast<size_t>(y + row) * AtlasWidth + x, source, static_cast<size_t>(w));
        }
    }
    // The union is taken on the edges as they are, so an empty dirty
    // rectangle still contributes (0, 0).
    const float left = std::min(m_dirty.x, static_cast<float>(x - 1));
    const float top = std::min(m_dirty.y, static_cast<float>(y - 1));
    const float right = std::max(m_dirty.x + m_dirty.width, static_cast<float>(x - 1 + w + 2));
    const float bottom = std::max(m_dirty.y + m_dirty.height, static_cast<float>(y - 1 + h + 2));
    m_dirty = {left, top, right - left, bottom - top};
}

void LGLGlyphRenderer::LCachedFont::UploadAtlas()
{
    if (m_dirty.width <= kEmptyExtent || m_dirty.height <= kEmptyExtent || !m_pixels)
        return;
    SGLPixelImage image;
    image.Wrap(const_cast<unsigned char*>(m_pixels->GetPixelAddress(0, 0)), AtlasWidth, 1, AtlasWidth,
               m_pixels->GetHeight(), GL_ALPHA, GL_UNSIGNED_BYTE);
    Upload(image, GL_ALPHA, LGLTexture::FlagNearest, 1.0f);
    m_dirty = {};
}

bool LGLGlyphRenderer::LCachedFont::PlaceGlyph(SCachedGlyph& glyph, const IPixelBuffer<unsigned char>* bitmap,
                                               bool upload)
{
    const int32_t w = bitmap ? bitmap->GetWidth() : 0;
    const int32_t h = bitmap ? bitmap->GetHeight() : 0;
    if (w > AtlasWidth - 2 || !Reserve(w + 2, h + 2))
        return false;
    glyph.atlasX = static_cast<uint32_t>(m_rowX + 1);
    glyph.atlasY = static_cast<uint32_t>(m_rowY + 1);
    if (bitmap)
        CopyGlyph(*bitmap, m_rowX + 1, m_rowY + 1);
    m_rowX += w + 2;
    if (upload)
        UploadAtlas();
    return true;
}

LGLGlyphRenderer::LGLGlyphRenderer() = default;

LGLGlyphRenderer::~LGLGlyphRenderer()
{
    m_current = nullptr;
    DeleteRetiredTextures();
}

void LGLGlyphRenderer::DeleteRetiredTextures()
{
    for (GLuint name : m_retired)
        if (name != LGLTexture::NoName && glIsTexture(name))
            glDeleteTextures(1, &name);
    m_retired.clear();
}

RCPtr<LGLGlyphRenderer::LCachedFont>& LGLGlyphRenderer::AtlasSlot(int32_t key)
{
    if (m_fontCache.FindEntry(key) || m_fontCache.GetKeyCount() < m_fontCache.GetCapacity())
        return m_fontCache.GetCachedObject(key);
    // Full: one atlas is about to be released, wherever the context is.
    std::vector<RCPtr<LCachedFont>> before(m_fontCache.GetCapacity());
    for (uint32_t i = 0; i < m_fontCache.GetCapacity(); ++i)
        before[i] = m_fontCache.GetEntry(i).object;
    RCPtr<LCachedFont>& slot = m_fontCache.GetCachedObject(key);
    for (uint32_t i = 0; i < m_fontCache.GetCapacity(); ++i)
        if (before[i] && m_fontCache.GetEntry(i).object.Get() != before[i].Get())
            m_retired.push_back(before[i]->ReleaseName());
    return slot;
}

void LGLGlyphRenderer::BeginText(const ConstRCPtr<LFont>& font, int32_t flags)
{
    m_flags = flags;
    m_left = m_top = m_right = m_bottom = 0.0f;
    m_current = nullptr;
    m_batch.clear();
    if (!font)
        return;
    RCPtr<LCachedFont>& entry = AtlasSlot(LFont::GetUniqueID(font));
    if (!entry)
        entry = RCPtr<LCachedFont>(new LCachedFont(font));
    m_current = entry;
    // Drawing and uploading happen with the renderer's context current.
    if (flags & (flagUpload | flagDraw))
        DeleteRetiredTextures();
    if (flags & flagUpload)
        m_current->UploadAtlas();
}

void LGLGlyphRenderer::EndText()
{
    // Drawn with the atlas as it stands at the end of the run: glyphs placed
    // during the run only added to it.
    if (m_current && !m_batch.empty())
        m_current->DrawRects(m_batch);
    m_batch.clear();
    m_current = nullptr;
}

uint16_t LGLGlyphRenderer::LookupGlyph(SGlyphInfo& glyph)
{
    if (!m_current)
        return 0;
    const SCachedGlyph* found = m_current->GetGlyphs().Find(glyph.character);
    m_glyph = found ? *found : SCachedGlyph{};
    if (m_glyph.IsEmpty())
        return needLoad | needBox | needBitmap;
    glyph.left = m_glyph.left;
    glyph.top = m_glyph.top;
    glyph.right = m_glyph.right;
    glyph.bottom = m_glyph.bottom;
    glyph.advanceX = m_glyph.advanceX;
    glyph.advanceY = m_glyph.advanceY;
    glyph.glyphIndex = m_glyph.glyphIndex;
    return 0;
}

void LGLGlyphRenderer::ProcessGlyph(const SGlyphInfo& r)
{
    if (!m_current)
        return;
    bool placed = true;
    if (m_glyph.IsEmpty()) {
        m_glyph = SCachedGlyph{r.character, r.glyphIndex, r.left,     r.top, r.right,
                               r.bottom,    r.advanceX,   r.advanceY, 0,     0};
        placed = r.character != 0 && m_current->PlaceGlyph(m_glyph, r.bitmap.Get(), (m_flags & flagUpload) != 0);
        if (placed)
            m_current->GetGlyphs().Insert(m_glyph);
    }
    if (!(m_flags & (flagDraw | flagBounds)))
        return;
    if ((m_flags & flagDraw) && placed) {
        const float ascent = static_cast<float>(m_current->GetFont()->GetAscent());
        const auto ax = static_cast<float>(m_glyph.atlasX);
        const auto ay = static_cast<float>(m_glyph.atlasY);
        const RectT<float> source{ax, ay, ax + static_cast<float>(m_glyph.right - m_glyph.left),
                                  ay + static_cast<float>(m_glyph.bottom - m_glyph.top)};
        const RectT<float> destination{r.penX + static_cast<float>(m_glyph.left),
                                       static_cast<float>(m_glyph.top) - ascent - r.penY,
                                       r.penX + static_cast<float>(m_glyph.right),
                                       static_cast<float>(m_glyph.bottom) - ascent - r.penY};
        m_batch.push_back({source, destination});
    }
    if (m_flags & flagBounds) {
        const float gx = r.penX;
        const float gy = r.penY + static_cast<float>(m_glyph.top);
        const auto gw = static_cast<float>(m_glyph.advanceX >> 6);
        const auto gh = static_cast<float>(m_glyph.bottom - m_glyph.top);
        m_left = std::min(m_left, gx);
        m_top = std::min(m_top, gy);
        m_right = std::max(m_right, gx + gw);
        m_bottom = std::max(m_bottom, gy + gh);
    }
}

RectT<float> LGLGlyphRenderer::GetBounds()
{
    return RectT<float>{m_left, m_top, m_right, m_bottom};
}

} // namespace QL
