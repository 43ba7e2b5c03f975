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

namespace QL {

namespace {

constexpr const char* kSourceText = "Renderer\\Gdi\\GDIRenderer";

// Where a bitmap's pixels come from: the straight ARGB store of the image at
// the root of its parent chain, and the bitmap's rectangle in it.
struct BitmapSource
{
    platform::canvas::PixelBlock block;
    const void* image = nullptr;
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

} // namespace

LGDIRenderer::LCachedBitmap::LCachedBitmap(std::unique_ptr<platform::canvas::Surface> surface)
    : m_surface(std::move(surface))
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
    const BitmapCache::Entry* entry = m_bitmapCache->FindEntry(BitmapKey{bitmap, width, height});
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
    const BitmapKey key{bitmap, rect.width, rect.height};
    RCPtr<LCachedBitmap>& entry = m_bitmapCache->GetCachedObject(key);
    if (!entry) {
        std::unique_ptr<platform::canvas::Surface> scaled =
            platform::canvas::Surface::Create(rect.width, rect.height, front->Dpi());
        if (!scaled)
            return;  // too large to pre-scale: drawn as nothing
        const platform::canvas::SourceRect from{ClampSource(source.rect.x), ClampSource(source.rect.y),
                                                ClampSource(source.rect.width), ClampSource(source.rect.height)};
        const float width = static_cast<float>(rect.width), height = static_cast<float>(rect.height);
        if (from.width == width && from.height == height)
            resizeType = ResizeType_Stretch;
        switch (resizeType) {
        case ResizeType_Stretch:
            scaled->DrawPixels(source.block, from, 0.0f, 0.0f, width, height);
            break;
        case ResizeType_Tile:
            if (from.width <= 0.0f || from.height <= 0.0f)
                break;  // a tile of no size would never advance
            if (width / from.width < 3.0f && height / from.height < 3.0f) {
                for (float x = 0.0f; x < width; x += from.width)
                    for (float y = 0.0f; y < height; y += from.height)
                        scaled->DrawPixels(source.block, from, x, y, from.width, from.height);
            } else {
                scaled->TilePixels(source.block, from, 0.0f, 0.0f, width, height);
            }
            break;
        case ResizeType_Center:
            scaled->DrawPixels(source.block, from, (width - from.width) / 2.0f, (height - from.height) / 2.0f,
                               from.width, from.height);
            break;
        default:
            ThrowException(ExceptionKind::InvalidArgument, "Invalid ResizeType passed to DrawBitmap.",
                           "QL::LGDIRenderer::DrawBitmap", kSourceText, 553);
        }
        // Opaque skin pictures (backgrounds, most sprites) then draw as copies.
        scaled->MakeOpaqueIfPossible();
        entry = RCPtr<LCachedBitmap>(new LCachedBitmap(std::move(scaled)));
    }
    const platform::canvas::Surface& cached = entry->GetSurface();
    front->DrawSurface(cached, rect.x, rect.y, 0, 0, cached.Width(), cached.Height());
}

LGDIRenderer::~LGDIRenderer() = default;

} // namespace QL
