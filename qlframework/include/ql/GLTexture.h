#pragma once
// Textures of the OpenGL renderer: SGLPixelImage carries pixels to an upload,
// LGLTexture is one 2D texture made from a bitmap or raw pixels. Textures are
// allocated at power-of-two sizes (at most 16384 on a side) and a smaller
// image is loaded into their top left corner instead of being resampled;
// repeating textures, and textures the driver cannot hold at full size, are
// resampled to the texture's size.
//
// Every operation needs a current OpenGL context; a texture belongs to the
// context that was current when it was made. OpenGL errors are read and
// discarded, never reported. UI thread only.
#include <ql/Bitmap.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>

#include <GL/gl.h>

#include <cstdint>
#include <span>

namespace QL {

// Reads and drops every pending OpenGL error.
void DiscardGLErrors();

struct SGLPixelImage
{
    GLenum format = 0;  // GL_BGRA_EXT for bitmaps, GL_ALPHA for glyph atlases
    GLenum type = 0;    // GL_UNSIGNED_BYTE
    bool ownsData = false;
    void* data = nullptr;  // the first row
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // bytes from one row to the next
    int32_t bytesPerPixel = 0;

    SGLPixelImage() = default;
    SGLPixelImage(const SGLPixelImage&) = delete;
    SGLPixelImage& operator=(const SGLPixelImage&) = delete;
    ~SGLPixelImage() { Free(); }

    void Clear();
    void Free();
    // Moves every field from other, which is left cleared.
    void Take(SGLPixelImage& other);
    // Describes foreign pixels (not owned).
    void Wrap(void* pixels, int32_t rowStride, int32_t pixelBytes, int32_t pixelsWide, int32_t pixelsHigh,
              GLenum pixelFormat, GLenum pixelType);
    // An owned 8-bit alpha image of the same size: 0 where the 32-bit pixel is
    // 0, else 255 minus its grey value (dark pixels become opaque). Nothing
    // for an image whose pixels are not 32-bit.
    void ConvertToAlpha();
    // An owned copy scaled to the size (gluScaleImage). False, unchanged, for
    // an empty image or size, or when the scaling fails.
    bool ScaleTo(int32_t newWidth, int32_t newHeight);
    // The pixels into level 0 of the bound texture at (0, 0), or all levels
    // built by GLU with mipmaps.
    void Upload(GLenum target, GLenum internalFormat, bool mipmaps) const;
};

class LGLTexture : public virtual LRefCountedObject
{
public:
    static constexpr GLuint NoName = 0xFFFFFFFFu;
    static constexpr int32_t MaxSide = 16384;

    // Upload flags.
    static constexpr uint32_t FlagNearest = 1;
    static constexpr uint32_t FlagRepeat = 2;  // also resamples the image to the texture's size
    static constexpr uint32_t FlagMipmaps = 4;

    LGLTexture() = default;
    ~LGLTexture() override;

    // The whole image of the bitmap's root (not only its rectangle) as RGBA8;
    // the bitmap is kept as the source, with its image's generation.
    void CreateFromBitmap(const ConstRCPtr<LBitmap>& bitmap);
    void Upload(SGLPixelImage& image, GLenum internalFormat, uint32_t flags, float scale);
    // One quad: the source rectangle (left, top, right, bottom as the x, y,
    // width and height fields, in pixels of the image given to Upload, even
    // when it was resampled to fit) to the destination (the same form, in
    // drawing coordinates). The current colour modulates it.
    void DrawRect(const RectT<float>& source, const RectT<float>& destination) const;
    // Many such quads in one batch (one bind, one begin and end): the glyphs
    // of a text run.
    struct Quad
    {
        RectT<float> source;
        RectT<float> destination;
    };
    void DrawRects(std::span<const Quad> quads) const;
    // The source rectangle as columns x rows quads, each step x step big,
    // the first with its top left corner at (x, y); one batch of quads.
    void DrawTiles(const RectT<float>& source, double x, double y, double stepX, double stepY, int64_t columns,
                   int64_t rows) const;

    // The smallest power of two at least n, at most MaxSide; 0 for n <= 0.
    static int32_t RoundToPowerOfTwo(int32_t n);

    GLenum GetTarget() const noexcept { return m_target; }
    GLuint GetName() const noexcept { return m_name; }
    float GetTextureWidth() const noexcept { return m_textureWidth; }
    float GetTextureHeight() const noexcept { return m_textureHeight; }
    float GetImageWidth() const noexcept { return m_imageWidth; }
    float GetImageHeight() const noexcept { return m_imageHeight; }
    float GetScaledWidth() const noexcept { return m_scaledWidth; }
    float GetScaledHeight() const noexcept { return m_scaledHeight; }
    const ConstRCPtr<LBitmap>& GetSourceBitmap() const noexcept { return m_sourceBitmap; }
    // The source image's generation when its pixels were loaded.
    uint32_t GetGeneration() const noexcept { return m_generation; }
    // Quads drawn with the texture so far (for inspection).
    uint64_t GetQuadsDrawn() const noexcept { return m_quadsDrawn; }
    // Gives up the texture name without deleting it (NoName when there is
    // none), for a caller that deletes it later under the right context.
    GLuint ReleaseName() noexcept;

private:
    // Texture coordinates per source pixel.
    bool TexelScale(float& sx, float& sy) const;

    // Halves the texture's size until the driver can hold it; the factor
    // by which it was shrunk.
    int32_t FitTest(GLenum internalFormat, GLenum format, GLenum type);

    GLenum m_target = GL_TEXTURE_2D;
    GLuint m_name = NoName;
    float m_textureWidth = 0;
    float m_textureHeight = 0;
    float m_imageWidth = 0;
    float m_imageHeight = 0;
    float m_scaledWidth = 0;
    float m_scaledHeight = 0;
    // The size of the image given to Upload, before any resampling.
    float m_sourceWidth = 0;
    float m_sourceHeight = 0;
    uint32_t m_generation = 0;
    mutable uint64_t m_quadsDrawn = 0;
    ConstRCPtr<LBitmap> m_sourceBitmap;
};

} // namespace QL
