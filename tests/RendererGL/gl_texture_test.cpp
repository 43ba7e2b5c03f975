// Textures: power-of-two sizes with the image in the corner, the texture
// coordinates that map image pixels onto it, repeating textures resampled,
// alpha textures from dark pixels, and the pixel-image helpers.
#include "GLContextFixture.h"
#include "GLTestBitmaps.h"

#include <ql/GLTexture.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace gltest;
using QL::LGLTexture;
using QL::SGLPixelImage;

TEST(GLTextureSizes, RoundToPowerOfTwo)
{
    const std::pair<int32_t, int32_t> cases[] = {{-5, 0},     {0, 0},       {1, 1},       {2, 2},
                                                 {3, 4},      {64, 64},     {65, 128},    {16384, 16384},
                                                 {16385, 16384}, {20000, 16384}, {INT32_MAX, 16384}};
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(LGLTexture::RoundToPowerOfTwo(n), expected) << n;
}

TEST(GLPixelImage, ConvertToAlphaMakesDarkPixelsOpaque)
{
    struct Case
    {
        uint32_t pixel;
        unsigned char alpha;
    };
    const Case cases[] = {
        {0x00000000, 0},   {0xFF000000, 255}, {0xFFFFFFFF, 0},   {0x00FFFFFF, 0},
        {0xFF808080, 128}, {0xFFFF0000, 179}, {0xFF00FF00, 105}, {0xFF0000FF, 227},
        {0x00000001, 255},  // any non-zero value counts, even without alpha
    };
    const int n = static_cast<int>(std::size(cases));
    std::vector<uint32_t> pixels;
    for (const Case& c : cases)
        pixels.push_back(c.pixel);
    SGLPixelImage image;
    image.Wrap(pixels.data(), n * 4, 4, n, 1, 0x80E1, GL_UNSIGNED_BYTE);
    image.ConvertToAlpha();
    EXPECT_EQ(image.format, static_cast<GLenum>(GL_ALPHA));
    EXPECT_EQ(image.bytesPerPixel, 1);
    EXPECT_EQ(image.stride, 12) << "9 bytes rounded up to a multiple of 4";
    EXPECT_TRUE(image.ownsData);
    const auto* alpha = static_cast<const unsigned char*>(image.data);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(alpha[i], cases[i].alpha) << std::hex << cases[i].pixel;
}

TEST(GLPixelImage, TakeMovesAndWrapDescribesForeignPixels)
{
    unsigned char bytes[16] = {};
    SGLPixelImage a;
    a.Wrap(bytes, 8, 2, 4, 2, GL_ALPHA, GL_UNSIGNED_BYTE);
    SGLPixelImage b;
    b.Take(a);
    EXPECT_EQ(b.data, bytes);
    EXPECT_EQ(b.stride, 8);
    EXPECT_FALSE(b.ownsData);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.width, 0);
    // Converting a non-32-bit image would read past its rows: it is left alone.
    b.ConvertToAlpha();
    EXPECT_EQ(b.data, bytes);
}

class GLTextureTest : public GLContextTest
{
};

TEST_F(GLTextureTest, BitmapGoesIntoTheCornerOfAPowerOfTwoTexture)
{
    auto bitmap = MakeBitmap(300, 100, Pattern);
    {
        QL::RCPtr<LGLTexture> texture(new LGLTexture);
        texture->CreateFromBitmap(bitmap);
        EXPECT_EQ(texture->GetTextureWidth(), 512.0f);
        EXPECT_EQ(texture->GetTextureHeight(), 128.0f);
        EXPECT_EQ(texture->GetImageWidth(), 300.0f);
        EXPECT_EQ(texture->GetImageHeight(), 100.0f);
        EXPECT_EQ(texture->GetSourceBitmap().Get(), bitmap.Get());
        ASSERT_TRUE(glIsTexture(texture->GetName()));

        // The texture's own pixels: the image in the top left, zero beyond it.
        std::vector<uint32_t> texels(512 * 128, 0xDEADBEEF);
        glBindTexture(GL_TEXTURE_2D, texture->GetName());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, 0x80E1, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels[0], Pattern(0, 0));
        EXPECT_EQ(texels[99 * 512 + 299], Pattern(299, 99));
        EXPECT_EQ(texels[37 * 512 + 211], Pattern(211, 37));

        // Source pixels 250..290 x 20..60 drawn 1:1 at (4, 2): texture
        // coordinates are image pixels over the texture's size.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        texture->DrawRect({250, 20, 290, 60}, {4, 2, 44, 42});
        EXPECT_EQ(Px(4, 2), Pattern(250, 20));
        EXPECT_EQ(Px(43, 41), Pattern(289, 59));
        EXPECT_EQ(Px(20, 30), Pattern(266, 48));
        EXPECT_EQ(Px(44, 30), 0u) << "nothing right of the destination";
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "the target is disabled after drawing";
        texture = nullptr;  // deletes the GL texture while the context is current
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    EXPECT_NE(name, 0u);
}

TEST_F(GLTextureTest, DestroyingATextureDeletesItsName)
{
    auto bitmap = MakeBitmap(4, 4, Pattern);
    QL::RCPtr<LGLTexture> texture(new LGLTexture);
    texture->CreateFromBitmap(bitmap);
    const GLuint name = texture->GetName();
    ASSERT_TRUE(glIsTexture(name));
    texture = nullptr;
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(GLTextureTest, RepeatingTextureIsResampledToItsSize)
{
    // 3 x 3 white with a black centre; repeat resamples it to 4 x 4.
    std::vector<uint32_t> pixels(9, 0xFFFFFFFF);
    pixels[4] = 0xFF000000;
    SGLPixelImage image;
    image.Wrap(pixels.data(), 12, 4, 3, 3, 0x80E1, GL_UNSIGNED_BYTE);
    QL::RCPtr<LGLTexture> texture(new LGLTexture);
    texture->Upload(image, GL_RGBA8, LGLTexture::FlagRepeat | LGLTexture::FlagNearest, 1.0f);
    EXPECT_EQ(texture->GetTextureWidth(), 4.0f);
    EXPECT_EQ(texture->GetImageWidth(), 4.0f) << "the image now has the texture's size";
    EXPECT_EQ(texture->GetScaledWidth(), 3.0f) << "the scaled size keeps the original";
    EXPECT_EQ(image.width, 4);
    EXPECT_TRUE(image.ownsData);
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, texture->GetName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    std::vector<uint32_t> texels(16, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, 0x80E1, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 0xFFFFFFFFu);
    EXPECT_EQ(texels[15], 0xFFFFFFFFu);
    uint32_t darkest = 0xFF;
    for (uint32_t t : texels)
        darkest = std::min(darkest, t & 0xFF);
    EXPECT_LT(darkest, 0xC0u) << "the black centre survives the resampling (averaged)";
    EXPECT_EQ(texels[5] & 0xFF, texels[10] & 0xFF) << "resampled symmetrically";
}

TEST_F(GLTextureTest, FiltersAndWrappingFollowTheFlags)
{
    struct Case
    {
        uint32_t flags;
        GLint minFilter;
        GLint magFilter;
        GLint wrap;
    };
    const Case cases[] = {
        {0, GL_LINEAR, GL_LINEAR, GL_CLAMP},
        {LGLTexture::FlagNearest, GL_NEAREST, GL_NEAREST, GL_CLAMP},
        {LGLTexture::FlagMipmaps, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP},
        {LGLTexture::FlagNearest | LGLTexture::FlagMipmaps, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_CLAMP},
        {LGLTexture::FlagRepeat, GL_LINEAR, GL_LINEAR, GL_REPEAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::vector<uint32_t> pixels(16, 0xFF112233);
        SGLPixelImage image;
        image.Wrap(pixels.data(), 16, 4, 4, 4, 0x80E1, GL_UNSIGNED_BYTE);
        QL::RCPtr<LGLTexture> texture(new LGLTexture);
        texture->Upload(image, GL_RGBA8, c.flags, 1.0f);
        glBindTexture(GL_TEXTURE_2D, texture->GetName());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, c.minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, c.magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, c.wrap);
        std::vector<uint32_t> texels(16, 0);
        glGetTexImage(GL_TEXTURE_2D, 0, 0x80E1, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels[5], 0xFF112233u);
    }
}

TEST_F(GLTextureTest, AlphaTextureFromDarkPixelsTakesTheCurrentColour)
{
    // Black opaque left half, white right half.
    std::vector<uint32_t> pixels(8 * 2);
    for (int i = 0; i < 16; ++i)
        pixels[i] = (i % 8) < 4 ? 0xFF000000 : 0xFFFFFFFF;
    SGLPixelImage image;
    image.Wrap(pixels.data(), 32, 4, 8, 2, 0x80E1, GL_UNSIGNED_BYTE);
    QL::RCPtr<LGLTexture> texture(new LGLTexture);
    texture->Upload(image, GL_ALPHA8, LGLTexture::FlagNearest, 1.0f);
    EXPECT_EQ(image.format, static_cast<GLenum>(GL_ALPHA));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(0, 0, 1, 1);
    texture->DrawRect({0, 0, 8, 2}, {0, 0, 16, 4});
    EXPECT_EQ(Px(2, 1), 0xFF0000FFu) << "dark pixels opaque in the current colour";
    EXPECT_EQ(Px(12, 1), 0u) << "white pixels transparent";
}

TEST_F(GLTextureTest, ScaleToRoundsTheStrideAndKeepsTheFormat)
{
    unsigned char grey[3] = {0, 128, 255};
    SGLPixelImage image;
    image.Wrap(grey, 3, 1, 3, 1, GL_ALPHA, GL_UNSIGNED_BYTE);
    ASSERT_TRUE(image.ScaleTo(5, 2));
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.stride, 8);
    EXPECT_EQ(image.format, static_cast<GLenum>(GL_ALPHA));
    const auto* out = static_cast<const unsigned char*>(image.data);
    // Box-filtered: a ramp from dark to light across the row.
    EXPECT_LT(out[0], 80);
    EXPECT_LT(out[0], out[2]);
    EXPECT_LT(out[2], out[4]);
    EXPECT_GT(out[4], 180);
    EXPECT_EQ(out[8 + 4], out[4]) << "second row like the first";
    EXPECT_FALSE(image.ScaleTo(0, 4));
    EXPECT_EQ(image.width, 5) << "a failed scale leaves the image";
}

} // namespace
