// Bitmaps of the GDI+ renderer: each bitmap is pre-scaled once per destination
// size into a cached surface, which later frames draw at once.
#include <ql/GDIRenderer.h>

#include <ql/ApplicationServices.h>
#include <ql/Bitmap.h>
#include <ql/Exception.h>

#include <platform/canvas/Surface.h>
#include <platform/image/Image.h>
#include <platform/window/Screen.h>
#include <platform/window/Window.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace QL {

namespace {

constexpr const char* kSourceText = "Renderer\\Gdi\\GDIRenderer";

// Where a bitmap's pixels come from: the straight ARGB store of the image at
// the root of its parent chain, and the bitmap's rectangle in it.
struct BitmapSource
{
    platform::canvas::PixelBlock block;
    const platform::image::Image* image = nullptr;
    RectL rect;
};

bool SourceOf(const LBitmap& bitmap, BitmapSource& out)
{
    const platform::image::Image* image = bitmap.GetImage();
    if (image == nullptr || image->GetPixels() == nullptr)
        return false;
    out.block = {image->GetPixels(), image->GetWidth(), image->GetHeight(), image->GetStride()};
    out.image = image;
    out.rect = bitmap.GetRect();
    return true;
}

int32_t ScreenResolution(WindowHandle window)
{
    if (window != nullptr)
        return platform::window::FromHandle(window)->GetLogicalDpi();
    return platform::window::GetScreenLogicalDpi();
}

float ClampSource(int32_t v)
{
    return std::clamp(static_cast<float>(v), -8388608.0f, 8388608.0f);
}

// A source too large for the canvas to take: the destination's pixels are
// picked from it here instead, each the source pixel under its centre (as the
// canvas picks them), and the result is drawn one to one.
class ReducedSource
{
public:
    static bool IsNeeded(const RectL& source)
    {
        return source.width > platform::canvas::kMaxSurfaceSide - 2 ||
               source.height > platform::canvas::kMaxSurfaceSide - 2;
    }

    ReducedSource(const BitmapSource& source, int32_t resizeType, int32_t width, int32_t height)
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0u)
    {
        const RectL& r = source.rect;
        std::vector<int64_t> columns(static_cast<size_t>(width)), rows(static_cast<size_t>(height));
        for (int32_t x = 0; x < width; ++x)
            columns[static_cast<size_t>(x)] = Pick(resizeType, r.x, r.width, width, x);
        for (int32_t y = 0; y < height; ++y)
            rows[static_cast<size_t>(y)] = Pick(resizeType, r.y, r.height, height, y);
        const platform::canvas::PixelBlock& block = source.block;
        for (int32_t y = 0; y < height; ++y) {
            const int64_t sy = rows[static_cast<size_t>(y)];
            if (sy < 0 || sy >= block.height)
                continue;
            const auto* line = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(block.pixels) +
                                                                 static_cast<size_t>(sy) * static_cast<size_t>(block.stride));
            uint32_t* out = &m_pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
            for (int32_t x = 0; x < width; ++x) {
                const int64_t sx = columns[static_cast<size_t>(x)];
                if (sx >= 0 && sx < block.width)
                    out[x] = line[sx];
            }
        }
    }

    platform::canvas::PixelBlock Block() const { return {m_pixels.data(), m_width, m_height, m_width * 4}; }

private:
    // The source pixel (-1: none) that destination pixel d of a side of
    // `size` shows, for a source side starting at `start` of `length`.
    static int64_t Pick(int32_t resizeType, int64_t start, int64_t length, int64_t size, int64_t d)
    {
        if (length <= 0)
            return -1;
        switch (resizeType) {
        case ResizeType_Tile:
            return start + d % length;
        case ResizeType_Center: {
            const double offset = static_cast<double>(size - length) / 2.0;
            const auto at = static_cast<int64_t>(std::floor(static_cast<double>(d) + 0.5 - offset));
            return at >= 0 && at < length ? start + at : -1;
        }
        default: {
            const double scale = static_cast<double>(length) / static_cast<double>(size);
            const auto at = static_cast<int64_t>(std::floor((static_cast<double>(d) + 0.5) * scale));
            return start + std::clamp<int64_t>(at, 0, length - 1);
        }
        }
    }

    int32_t m_width;
    int32_t m_height;
    std::vector<uint32_t> m_pixels;
};

// The source drawn into the whole of a pre-scaled surface.
void DrawScaled(platform::canvas::Surface& scaled, const BitmapSource& source, int32_t resizeType)
{
    const platform::canvas::SourceRect from{ClampSource(source.rect.x), ClampSource(source.rect.y),
                                            ClampSource(source.rect.width), ClampSource(source.rect.height)};
    const float width = static_cast<float>(scaled.Width()), height = static_cast<float>(scaled.Height());
    if (from.width == width && from.height == height)
        resizeType = ResizeType_Stretch;
    switch (resizeType) {
    case ResizeType_Stretch:
        scaled.DrawPixels(source.block, from, 0.0f, 0.0f, width, height);
        break;
    case ResizeType_Tile:
        if (from.width <= 0.0f || from.height <= 0.0f)
            break;  // a tile of no size would never advance
        if (width / from.width < 3.0f && height / from.height < 3.0f) {
            for (float x = 0.0f; x < width; x += from.width)
                for (float y = 0.0f; y < height; y += from.height)
                    scaled.DrawPixels(source.block, from, x, y, from.width, from.height);
        } else {
            scaled.TilePixels(source.block, from, 0.0f, 0.0f, width, height);
        }
        break;
    case ResizeType_Center:
        scaled.DrawPixels(source.block, from, (width - from.width) / 2.0f, (height - from.height) / 2.0f, from.width,
                          from.height);
        break;
    default:
        ThrowException(ExceptionKind::InvalidArgument, "Invalid ResizeType passed to DrawBitmap.",
                       "QL::LGDIRenderer::DrawBitmap", kSourceText, 553);
    }
}

} // namespace

LGDIRenderer::LCachedBitmap::LCachedBitmap(std::unique_ptr<platform::canvas::Surface> surface,
                                           const ConstRCPtr<LBitmap>& bitmap, uint32_t generation)
    : m_surface(std::move(surface)), m_bitmap(bitmap), m_generation(generation)
{
}

LGDIRenderer::LCachedBitmap::~LCachedBitmap() = default;

// Defined here, where the bitmap key is complete.
class LGDIRenderer::BitmapCache
    : public PurgableObjectCache<LCachedBitmap, BitmapKey, BitmapKey, &GetSelf<BitmapKey>, 8, &BitmapKey::GetHashBits>
{
public:
    using PurgableObjectCache::PurgableObjectCache;
};

LGDIRenderer::LGDIRenderer(WindowHandle window)
    : m_bitmapCache(MakeBitmapCache()),
      m_purge(GetApplicationServices().GetTimeMilliseconds(), kPurgePeriodMs)
{
    m_screenDpi = ScreenResolution(window);
}

RCPtr<LGDIRenderer> LGDIRenderer::Create(WindowHandle window)
{
    return RCPtr<LGDIRenderer>(new LGDIRenderer(window));
}

std::unique_ptr<LGDIRenderer::BitmapCache> LGDIRenderer::MakeBitmapCache()
{
    return std::make_unique<BitmapCache>(kCacheCapacity);
}

void LGDIRenderer::PurgeBitmaps()
{
    m_bitmapCache->Purge();
}

uint32_t LGDIRenderer::GetCachedBitmapCount() const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_bitmapCache->GetCapacity(); ++i)
        count += m_bitmapCache->GetEntry(i).IsEmpty() ? 0 : 1;
    return count;
}

bool LGDIRenderer::IsBitmapCached(const ConstRCPtr<LBitmap>& bitmap, int32_t width, int32_t height) const
{
    const BitmapCache::Entry* entry = m_bitmapCache->FindEntry(BitmapKey{bitmap.Get(), width, height});
    return entry != nullptr && !entry->IsEmpty();
}

uintptr_t LGDIRenderer::ImageKeyOf(const LBitmap* bitmap)
{
    BitmapSource source;
    return bitmap != nullptr && SourceOf(*bitmap, source) ? reinterpret_cast<uintptr_t>(source.image) : 0;
}

void LGDIRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectL& rect, int32_t resizeType)
{
    platform::canvas::Surface* front = Front();
    if (front == nullptr)
        ThrowException(ExceptionKind::Runtime, "", "QL::LGDIRenderer::DrawBitmap", kSourceText, 562);
    BitmapSource source;
    if (!bitmap || !SourceOf(*bitmap, source) || rect.width <= 0 || rect.height <= 0)
        return;  // nothing to draw: a null or empty bitmap, or an empty rectangle
    const BitmapKey key{bitmap.Get(), rect.width, rect.height};
    RCPtr<LCachedBitmap>& entry = m_bitmapCache->GetCachedObject(key);
    // Pixels written in place since the copy was made: made again.
    const uint32_t generation = source.image->GetGeneration();
    if (entry && entry->GetGeneration() != generation)
        entry = nullptr;
    if (!entry) {
        std::unique_ptr<platform::canvas::Surface> scaled =
            platform::canvas::Surface::Create(rect.width, rect.height, front->Dpi());
        if (!scaled)
            return;  // too large to pre-scale: drawn as nothing
        const bool known = resizeType == ResizeType_Stretch || resizeType == ResizeType_Tile ||
                           resizeType == ResizeType_Center;
        if (known && ReducedSource::IsNeeded(source.rect)) {
            const ReducedSource reduced(source, resizeType, rect.width, rect.height);
            source.block = reduced.Block();
            source.rect = {0, 0, rect.width, rect.height};
            DrawScaled(*scaled, source, ResizeType_Stretch);
        } else {
            DrawScaled(*scaled, source, resizeType);
        }
        // Opaque skin pictures (backgrounds, most sprites) then draw as copies.
        scaled->MakeOpaqueIfPossible();
        entry = RCPtr<LCachedBitmap>(new LCachedBitmap(std::move(scaled), bitmap, generation));
    }
    const platform::canvas::Surface& cached = entry->GetSurface();
    front->DrawSurface(cached, rect.x, rect.y, 0, 0, cached.Width(), cached.Height());
}

LGDIRenderer::~LGDIRenderer() = default;

} // namespace QL
