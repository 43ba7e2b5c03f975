#pragma once
// The framework's image: a rectangle of a decoded picture. Skins name their
// pictures ("::" and a resource name, or a file path); GetBitmap loads each
// one once and shares it while anybody holds it; sprite sheets are cut into
// sub-bitmaps that share the sheet's picture; skin parts get tinted copies.
// Drawing is the renderers': they read the owning bitmap's image in place
// (GetImage, GetRect) or lock it as 32-bit ARGB (LBitmapData).
//
// Pixels are 0xAARRGGBB with straight alpha (see platform/image/Image.h).
//
// Threads: bitmaps and their shared cache are used on the user-interface
// thread only.
#include <ql/Color.h>
#include <ql/PixelBuffer.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>
#include <memory>

namespace platform::image {
class Image;
}

namespace QL {

class LBitmapData;
class LColorizer;

// What a colorizer contributes to tinting and filling: its fill kind and its
// two colours. The skin's LColorizer converts to it (see From).
struct ColorizerFill
{
    static constexpr int32_t SolidFill = 0;
    static constexpr int32_t LinearGradient = 1;
    static constexpr int32_t RadialGradient = 2;

    int32_t colorType = SolidFill;  // any value but 0 is a gradient
    Color color;                    // the fill, or the gradient's first colour
    Color gradientEndColor;

    // A gradient whose two colours are equal paints as a solid fill.
    bool IsSolid() const noexcept { return colorType == SolidFill || color == gradientEndColor; }

    // From any colorizer with the skin colorizer's fields.
    template <class C>
    static ColorizerFill From(const C& colorizer)
    {
        return ColorizerFill{colorizer.ColorType, colorizer.Color, colorizer.GradientEndColor};
    }
};

class LBitmap : public virtual LRefCountedObject
{
public:
    // Lock modes of LBitmapData.
    static constexpr uint32_t LockRead = 1;
    static constexpr uint32_t LockWrite = 2;

    // The picture of that name, loaded on first use and shared while held;
    // null when it cannot be found or decoded (nothing is cached then).
    // Resource names are shared without regard to case, file paths by their
    // exact long path name.
    static ConstRCPtr<LBitmap> GetBitmap(const WString& name);

    // Loads the picture: "::NAME" from the program's "GDIPLUS" resources
    // (NAME upper-cased, "." and " " made "_"), anything else from a file.
    // Without a picture the bitmap has neither image nor parent.
    LBitmap(const WString& name, const WString& cacheKey);

    // A bitmap viewing (x, y, width, height) of this one; a width or height
    // of 0 or less means the whole of this bitmap. Not cut to the image: the
    // operations below clip to it instead.
    RCPtr<LBitmap> CreateSubBitmap(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // A bitmap with its own image: a copy of this rectangle of the owning
    // image (the part outside the image transparent). Null image when there
    // is nothing to copy or no memory.
    RCPtr<LBitmap> Clone() const;
    // The owning image's pixel at this rectangle's (x, y); 0, 0, 0, 0 and the
    // status stored with the image when that lies outside the image.
    Color GetPixel(int32_t x, int32_t y) const;
    // A read lock of the whole owning image (a sub-bitmap answers with its
    // parent's); null without an image.
    ConstRCPtr<LBitmapData> GetBitmapData() const;

    // Tints the bitmap's rectangle in place (the part inside the image).
    // Throws for a null bitmap or colorizer, and for a real gradient.
    static void ApplyColorizer(const ConstRCPtr<LBitmap>& bitmap, const ColorizerFill* colorizer,
                               float alphaModifier);
    static void ApplyColorizer(const ConstRCPtr<LBitmap>& bitmap, const LColorizer* colorizer, float alphaModifier);
    // Tinting with a second image is not supported: always throws.
    static void ApplyColorizer(const ConstRCPtr<LBitmap>& bitmap, const ColorizerFill* colorizer,
                               float alphaModifier, const ConstRCPtr<LBitmap>& secondImage);
    static void ApplyColorizer(const ConstRCPtr<LBitmap>& bitmap, const LColorizer* colorizer, float alphaModifier,
                               const ConstRCPtr<LBitmap>& secondImage);

    // A bitmap of that size filled by the colorizer (its colour's alpha
    // multiplied by alphaModifier). Throws for a size below 1 x 1, a null
    // colorizer and a real gradient.
    static RCPtr<LBitmap> CreateColorizedBitmap(const ColorizerFill* colorizer, float alphaModifier,
                                                const PointT<int32_t>& size);
    static RCPtr<LBitmap> CreateColorizedBitmap(const LColorizer* colorizer, float alphaModifier,
                                                const PointT<int32_t>& size);
    // A bitmap of that size filled with one colour. Throws for a size below
    // 1 x 1; a size with too many pixels throws the allocation failure.
    static RCPtr<LBitmap> CreateFilledBitmap(const PointT<int32_t>& size, const Color& color);
    // Gradients are not supported: always throws.
    static RCPtr<LBitmap> CreateGradientFilledBitmap(const PointT<int32_t>& size, const Color colors[2], bool radial);
    // The bitmap a skin part draws: the colorizer's fill when there is no
    // image, else a tinted clone of the image (or of the second image); both
    // images throw.
    static RCPtr<LBitmap> CreatePartBitmap(const ColorizerFill* colorizer, float alphaModifier,
                                           const PointT<int32_t>& size, const ConstRCPtr<LBitmap>& image,
                                           const ConstRCPtr<LBitmap>& secondImage);
    static RCPtr<LBitmap> CreatePartBitmap(const LColorizer* colorizer, float alphaModifier,
                                           const PointT<int32_t>& size, const ConstRCPtr<LBitmap>& image,
                                           const ConstRCPtr<LBitmap>& secondImage);

    // This bitmap's rectangle inside the owning image.
    const RectL& GetRect() const noexcept { return m_rect; }
    int32_t GetWidth() const noexcept { return m_rect.width; }
    int32_t GetHeight() const noexcept { return m_rect.height; }
    // The bitmap owning the image (null for an owner).
    const RCPtr<LBitmap>& GetParent() const noexcept { return m_parent; }
    // The owning image, following the parent; null for a bitmap that failed
    // to load.
    platform::image::Image* GetImage() const noexcept;
    // Whether the bitmap has a picture (an image of its own or a parent).
    bool IsValid() const noexcept { return m_image || m_parent; }
    const WString& GetName() const noexcept { return m_name; }
    const WString& GetCacheKey() const noexcept { return m_cacheKey; }

    // Leaves the shared cache when only the cache still holds it.
    QLRESULT ReleaseInternalReferences() override;

protected:
    ~LBitmap() override;

private:
    LBitmap(const RectL& rect, RCPtr<LBitmap> parent, std::unique_ptr<platform::image::Image> image);
    void Load();

    RectL m_rect;
    RCPtr<LBitmap> m_parent;
    WString m_name;
    WString m_cacheKey;
    std::unique_ptr<platform::image::Image> m_image;
};

// A lock of a bitmap's pixels as 32-bit ARGB: the part of the bitmap's
// rectangle that lies inside the owning image (GetOffsetX/Y say where that
// part starts inside the rectangle). The pixels are the image's own, not a
// copy; a write lock marks the image changed when it ends.
class LBitmapData : public IPixelBuffer<uint32_t>, public virtual LRefCountedObject
{
public:
    // Throws when given a second pixel buffer (not supported). A bitmap
    // without an image gives an empty lock (size 0, no pixels).
    LBitmapData(const ConstRCPtr<LBitmap>& bitmap, uint32_t lockMode, IPixelBuffer<uint32_t>* secondBuffer = nullptr);

    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    int32_t GetStride() const override { return m_stride; }
    using IPixelBuffer<uint32_t>::GetPixelAddress;
    // Null outside the lock.
    uint32_t* GetPixelAddress(int32_t x, int32_t y) override;

    int32_t GetOffsetX() const noexcept { return m_offsetX; }
    int32_t GetOffsetY() const noexcept { return m_offsetY; }
    const ConstRCPtr<LBitmap>& GetBitmap() const noexcept { return m_bitmap; }

protected:
    ~LBitmapData() override;

private:
    ConstRCPtr<LBitmap> m_bitmap;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
    uint32_t m_lockMode = 0;
    uint32_t* m_scan0 = nullptr;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
};

} // namespace QL
