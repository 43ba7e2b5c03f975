#include <ql/GLTexture.h>

#include <ql/Bitmap.h>

#include <platform/image/Image.h>

#include <GL/glu.h>

#include <cstdlib>
#include <cstring>
#include <new>

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace QL {

namespace {

// The most bytes a resampled or converted image may take.
constexpr int64_t kMaxImageBytes = int64_t{1} << 31;

int32_t RoundUpTo4(int64_t n)
{
    return static_cast<int32_t>((n + 3) / 4 * 4);
}

// The unpack alignment for a stride: the smallest power of two above the
// bytes the stride runs past a whole number of pixels.
GLint UnpackAlignment(int32_t stride, int32_t bytesPerPixel)
{
    const int32_t rest = bytesPerPixel > 0 ? stride % bytesPerPixel : 0;
    GLint alignment = 1;
    while (alignment <= rest)
        alignment *= 2;
    return alignment;
}

} // namespace

void DiscardGLErrors()
{
    // A lost context answers GL_CONTEXT_LOST forever; stop after a few.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

void SGLPixelImage::Clear()
{
    format = 0;
    type = 0;
    ownsData = false;
    data = nullptr;
    width = 0;
    height = 0;
    stride = 0;
    bytesPerPixel = 0;
}

void SGLPixelImage::Free()
{
    if (ownsData)
        std::free(data);
    Clear();
}

void SGLPixelImage::Take(SGLPixelImage& other)
{
    if (&other == this)
        return;
    Free();
    format = other.format;
    type = other.type;
    ownsData = other.ownsData;
    data = other.data;
    width = other.width;
    height = other.height;
    stride = other.stride;
    bytesPerPixel = other.bytesPerPixel;
    other.Clear();
}

void SGLPixelImage::Wrap(void* pixels, int32_t rowStride, int32_t pixelBytes, int32_t pixelsWide, int32_t pixelsHigh,
                         GLenum pixelFormat, GLenum pixelType)
{
    Free();
    data = pixels;
    stride = rowStride;
    bytesPerPixel = pixelBytes;
    width = pixelsWide;
    height = pixelsHigh;
    format = pixelFormat;
    type = pixelType;
    ownsData = false;
}

void SGLPixelImage::ConvertToAlpha()
{
    if (bytesPerPixel != 4 || !data || width <= 0 || height <= 0)
        return;
    const int32_t alphaStride = RoundUpTo4(width);
    if (int64_t{alphaStride} * height > kMaxImageBytes)
        return;
    auto* out = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(alphaStride) * height, 1));
    if (!out)
        ThrowBadAlloc();
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = static_cast<const unsigned char*>(data) + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
            if (v == 0) {
                out[static_cast<size_t>(y) * alphaStride + x] = 0;
                continue;
            }
            const double r = (v >> 16) & 0xFF;
            const double g = (v >> 8) & 0xFF;
            const double b = v & 0xFF;
            const double grey = (0.59 * g + 0.30 * r) + 0.11 * b;
            out[static_cast<size_t>(y) * alphaStride + x] = static_cast<unsigned char>(255 - static_cast<int>(grey));
        }
    }
    const int32_t w = width;
    const int32_t h = height;
    Free();
    format = GL_ALPHA;
    type = GL_UNSIGNED_BYTE;
    ownsData = true;
    data = out;
    width = w;
    height = h;
    stride = alphaStride;
    bytesPerPixel = 1;
}

bool SGLPixelImage::ScaleTo(int32_t newWidth, int32_t newHeight)
{
    if (!data || width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0 || bytesPerPixel <= 0)
        return false;
    const int32_t newStride = RoundUpTo4(int64_t{newWidth} * bytesPerPixel);
    if (int64_t{newStride} * newHeight > kMaxImageBytes)
        return false;
    void* out = std::calloc(static_cast<size_t>(newStride) * newHeight, 1);
    if (!out)
        ThrowBadAlloc();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerPixel);
    glPixelStorei(GL_UNPACK_ALIGNMENT, UnpackAlignment(stride, bytesPerPixel));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    const GLint result = gluScaleImage(format, width, height, type, data, newWidth, newHeight, type, out);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    DiscardGLErrors();
    if (result != 0) {
        std::free(out);
        return false;
    }
    const GLenum f = format;
    const GLenum t = type;
    const int32_t bpp = bytesPerPixel;
    Free();
    format = f;
    type = t;
    bytesPerPixel = bpp;
    ownsData = true;
    data = out;
    width = newWidth;
    height = newHeight;
    stride = newStride;
    return true;
}

void SGLPixelImage::Upload(GLenum target, GLenum internalFormat, bool mipmaps) const
{
    if (!data || width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerPixel);
    glPixelStorei(GL_UNPACK_ALIGNMENT, UnpackAlignment(stride, bytesPerPixel));
    if (mipmaps)
        gluBuild2DMipmaps(target, static_cast<GLint>(internalFormat), width, height, format, type, data);
    else
        glTexSubImage2D(target, 0, 0, 0, width, height, format, type, data);
    // Later uploads of tightly packed rows must not inherit this row length.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    DiscardGLErrors();
}

LGLTexture::~LGLTexture()
{
    if (m_name != NoName && glIsTexture(m_name))
        glDeleteTextures(1, &m_name);
    m_name = NoName;
    m_sourceBitmap = nullptr;
}

int32_t LGLTexture::RoundToPowerOfTwo(int32_t n)
{
    if (n <= 0)
        return 0;
    int32_t p = 1;
    while (p < n && p < MaxSide)
        p *= 2;
    return p;
}

void LGLTexture::CreateFromBitmap(const ConstRCPtr<LBitmap>& bitmap)
{
    m_sourceBitmap = bitmap;
    platform::image::Image* image = bitmap ? bitmap->GetImage() : nullptr;
    if (!image)
        return;
    m_generation = image->GetGeneration();
    SGLPixelImage pixels;
    pixels.Wrap(image->GetPixels(), image->GetStride(), 4, image->GetWidth(), image->GetHeight(), GL_BGRA_EXT,
                GL_UNSIGNED_BYTE);
    Upload(pixels, GL_RGBA8, 0, 1.0f);
}

int32_t LGLTexture::FitTest(GLenum internalFormat, GLenum format, GLenum type)
{
    if (!glIsTexture(m_name)) {
        glGenTextures(1, &m_name);
        glBindTexture(m_target, m_name);
    }
    int32_t factor = 1;
    DiscardGLErrors();
    GLint width = static_cast<GLint>(m_textureWidth);
    GLint height = static_cast<GLint>(m_textureHeight);
    GLint tried = static_cast<GLint>(internalFormat);
    if (width > 1) {
        while (height > 1) {
            glTexImage2D(GL_PROXY_TEXTURE_2D, 0, tried, width, height, 0, format, type, nullptr);
            DiscardGLErrors();
            // A proxy the driver cannot hold reads back as 0 x 0 (without any
            // error being raised), so the size read back decides.
            GLint proxyWidth = 0, proxyHeight = 0, proxyFormat = 0;
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &proxyHeight);
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &proxyFormat);
            if (proxyFormat != 0)
                tried = proxyFormat;
            if (proxyWidth == width && proxyHeight == height)
                break;
            width /= 2;
            height /= 2;
            factor *= 2;
            if (width <= 1)
                break;
        }
    }
    m_textureWidth = static_cast<float>(width);
    m_textureHeight = static_cast<float>(height);
    DiscardGLErrors();
    return factor;
}

void LGLTexture::Upload(SGLPixelImage& image, GLenum internalFormat, uint32_t flags, float scale)
{
    if (!glIsTexture(m_name))
        glGenTextures(1, &m_name);
    glBindTexture(m_target, m_name);

    const bool alpha = internalFormat == GL_ALPHA8 || internalFormat == GL_ALPHA4;
    const GLenum format = alpha ? GL_ALPHA : image.format;
    const GLenum type = alpha ? GL_UNSIGNED_BYTE : image.type;

    m_imageWidth = static_cast<float>(image.width);
    m_imageHeight = static_cast<float>(image.height);
    m_sourceWidth = m_imageWidth;
    m_sourceHeight = m_imageHeight;
    m_scaledWidth = m_imageWidth / scale;
    m_scaledHeight = m_imageHeight / scale;
    m_textureWidth = static_cast<float>(RoundToPowerOfTwo(image.width));
    m_textureHeight = static_cast<float>(RoundToPowerOfTwo(image.height));

    const bool nearest = (flags & FlagNearest) != 0;
    const bool mipmaps = (flags & FlagMipmaps) != 0;
    GLint minFilter = nearest ? (mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST)
                              : (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = (flags & FlagRepeat) ? GL_REPEAT : GL_CLAMP;
    glTexParameteri(m_target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(m_target, GL_TEXTURE_WRAP_T, wrap);
    DiscardGLErrors();

    const int32_t factor = FitTest(internalFormat, format, type);
    glBindTexture(m_target, m_name);
    const auto textureWidth = static_cast<int32_t>(m_textureWidth);
    const auto textureHeight = static_cast<int32_t>(m_textureHeight);
    glTexImage2D(m_target, 0, static_cast<GLint>(internalFormat), textureWidth, textureHeight, 0, format, type,
                 nullptr);
    DiscardGLErrors();

    // An image larger than its texture (beyond the largest side) would not
    // be loaded at all; it is resampled like one the driver cannot hold.
    const bool larger = image.width > textureWidth || image.height > textureHeight;
    const bool differs = image.width != textureWidth || image.height != textureHeight;
    if ((factor > 1 || (flags & FlagRepeat) || larger) && differs) {
        if (image.ScaleTo(textureWidth, textureHeight)) {
            m_imageWidth = m_textureWidth;
            m_imageHeight = m_textureHeight;
        }
    }
    if (alpha)
        image.ConvertToAlpha();
    if (image.width <= textureWidth && image.height <= textureHeight)
        image.Upload(m_target, internalFormat, mipmaps);
}

GLuint LGLTexture::ReleaseName() noexcept
{
    const GLuint name = m_name;
    m_name = NoName;
    return name;
}

bool LGLTexture::TexelScale(float& sx, float& sy) const
{
    if (m_textureWidth <= 0 || m_textureHeight <= 0 || m_imageWidth <= 0 || m_imageHeight <= 0 ||
        m_sourceWidth <= 0 || m_sourceHeight <= 0)
        return false;
    // A resampled image keeps the source's coordinates: source pixels are
    // taken to the image's, then to the texture's.
    sx = (m_imageWidth / m_sourceWidth) / m_textureWidth;
    sy = (m_imageHeight / m_sourceHeight) / m_textureHeight;
    return true;
}

void LGLTexture::DrawRect(const RectT<float>& source, const RectT<float>& destination) const
{
    DrawTiles(source, destination.x, destination.y, static_cast<double>(destination.width) - destination.x,
              static_cast<double>(destination.height) - destination.y, 1, 1);
}

namespace {

// One textured quad; texture coordinates and corners as left, top, right, bottom.
void EmitQuad(float u0, float v0, float u1, float v1, float left, float top, float right, float bottom)
{
    glTexCoord2f(u0, v0);
    glVertex2f(left, top);
    glTexCoord2f(u0, v1);
    glVertex2f(left, bottom);
    glTexCoord2f(u1, v1);
    glVertex2f(right, bottom);
    glTexCoord2f(u1, v0);
    glVertex2f(right, top);
}

} // namespace

void LGLTexture::DrawTiles(const RectT<float>& source, double x, double y, double stepX, double stepY,
                           int64_t columns, int64_t rows) const
{
    float sx = 0, sy = 0;
    if (columns <= 0 || rows <= 0 || !TexelScale(sx, sy))
        return;
    // Fields hold left, top, right, bottom.
    const float u0 = source.x * sx;
    const float v0 = source.y * sy;
    const float u1 = source.width * sx;
    const float v1 = source.height * sy;
    glEnable(m_target);
    glBindTexture(m_target, m_name);
    glBegin(GL_QUADS);
    for (int64_t row = 0; row < rows; ++row) {
        const auto top = static_cast<float>(y + static_cast<double>(row) * stepY);
        const auto bottom = static_cast<float>(y + static_cast<double>(row + 1) * stepY);
        for (int64_t column = 0; column < columns; ++column) {
            const auto left = static_cast<float>(x + static_cast<double>(column) * stepX);
            const auto right = static_cast<float>(x + static_cast<double>(column + 1) * stepX);
            EmitQuad(u0, v0, u1, v1, left, top, right, bottom);
        }
    }
    glEnd();
    glDisable(m_target);
    m_quadsDrawn += static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows);
}

void LGLTexture::DrawRects(std::span<const Quad> quads) const
{
    float sx = 0, sy = 0;
    if (quads.empty() || !TexelScale(sx, sy))
        return;
    glEnable(m_target);
    glBindTexture(m_target, m_name);
    glBegin(GL_QUADS);
    for (const Quad& q : quads)
        EmitQuad(q.source.x * sx, q.source.y * sy, q.source.width * sx, q.source.height * sy, q.destination.x,
                 q.destination.y, q.destination.width, q.destination.height);
    glEnd();
    glDisable(m_target);
    m_quadsDrawn += quads.size();
}

} // namespace QL
