#pragma once
// The renderer of kind 1 (GDI+ in the original design), drawing with the
// canvas service: each render context has two off-screen surfaces, a frame
// draws into the front one, and the frame's end shows only the dirty
// rectangles in the window. Bitmaps are pre-scaled once per destination size
// and kept in a cache that is purged every five minutes; polyline shapes are
// kept as paths. Text gives the same pixel sizes at any screen resolution.
//
// Drawing operations do nothing outside a frame, except DrawBitmap, which
// throws then. UI thread only.
#include <ql/GDIRenderContextInfo.h>
#include <ql/PurgableObjectCache.h>
#include <ql/Renderer.h>

#include <platform/canvas/Path.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace platform::canvas {
class Font;
class Surface;
}

namespace QL {

class LGDIRenderer : public LRenderer
{
public:
    // The key of one pre-scaled bitmap: the bitmap and the destination size.
    // The key holds no reference: the pre-scaled copy holds its bitmap, so a
    // purge that drops the copy lets the bitmap go while the key stays. The
    // address cannot be taken by another bitmap while a copy holds it, and a
    // key found without a copy is built afresh.
    template <int HashBits>
    struct CashableBitmapDescriptor
    {
        const LBitmap* bitmap = nullptr;
        uintptr_t image = 0;  // ImageKeyOf(bitmap), taken while the bitmap lives
        int32_t width = 0;
        int32_t height = 0;

        CashableBitmapDescriptor() = default;
        CashableBitmapDescriptor(const LBitmap* b, int32_t w, int32_t h)
            : bitmap(b), image(ImageKeyOf(b)), width(w), height(h)
        {
        }
        // Bits 4 to 11 of the address of the image the bitmap draws from.
        static uint32_t GetHashBits(const CashableBitmapDescriptor& key) { return GetBits<HashBits, 4>(key.image); }
        friend bool operator==(const CashableBitmapDescriptor& a, const CashableBitmapDescriptor& b)
        {
            return a.bitmap == b.bitmap && a.image == b.image && a.width == b.width && a.height == b.height;
        }
    };
    using BitmapKey = CashableBitmapDescriptor<8>;

    // One pre-scaled bitmap, ready to be drawn at its size, made from the
    // pixels its image had at one generation.
    class LCachedBitmap : public virtual LRefCountedObject
    {
    public:
        LCachedBitmap(std::unique_ptr<platform::canvas::Surface> surface, const ConstRCPtr<LBitmap>& bitmap,
                      uint32_t generation);
        ~LCachedBitmap() override;
        const platform::canvas::Surface& GetSurface() const { return *m_surface; }
        uint32_t GetGeneration() const noexcept { return m_generation; }

    private:
        std::unique_ptr<platform::canvas::Surface> m_surface;
        ConstRCPtr<LBitmap> m_bitmap;
        uint32_t m_generation;
    };

    // One polyline's shape (alternate fill rule).
    class LGraphicsPath : public virtual LRefCountedObject
    {
    public:
        platform::canvas::Path path;
    };

    // The PurgableObjectCache of pre-scaled bitmaps (defined with DrawBitmap).
    class BitmapCache;
    // Keyed by the polyline's identity (see PathKeyOf).
    using PathCache =
        PurgableObjectCache<LGraphicsPath, CacheHandle, CacheHandle, &GetSelf<CacheHandle>, 8, &GetBits<8, 4, CacheHandle>>;

    static constexpr uint32_t kCacheCapacity = 256;
    static constexpr uint32_t kPurgePeriodMs = 300000;

    // `window` is the platform window the renderer draws for (may be null);
    // only its screen's resolution is taken from it.
    static RCPtr<LGDIRenderer> Create(WindowHandle window = nullptr);
    ~LGDIRenderer() override;

    QLRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t* height, int32_t* ascent,
                            int32_t* descent) const override;
    RectF MeasureText(const WString& text, const ConstRCPtr<LFont>& font) const override;
    int32_t GetRendererType() const override { return Kind_GDIPlus; }
    QLRESULT InitRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen,
                                   RCPtr<LRenderContextInfo>& context) override;
    QLRESULT RenderStart(const ConstRCPtr<LRenderContextInfo>& context) override;
    QLRESULT RenderFinish(const ConstRCPtr<LRenderContextInfo>& context) override;
    void DrawText(const WString& text, const ConstRCPtr<LFont>& font, const PointL& position,
                  const Color& color) override;
    void DrawRect(const RectL& rect, const Color& color, float width) override;
    void FillRect(const RectL& rect, const Color& color, bool blend) override;
    void FillColorRectList(const ColorRectListT<float>& list, const PointD& offset, bool cache) override;
    void DrawLine(const PointF& from, const PointF& to, const Color& color, float width) override;
    void DrawLineSegments(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                          const PointF& scale, bool cache) override;
    void DrawPolyline(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                      const PointF& scale, bool cache) override;
    void DrawPolygon(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                     const PointF& scale, bool cache) override;
    void FillPolygon(const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                     const PointF& scale, bool cache) override;
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectL& rect, int32_t resizeType) override;
    QLRESULT DrawRenderContextRect(const ConstRCPtr<LRenderContextInfo>& source, const PointL& position,
                                   const RectL& sourceRect) override;
    QLRESULT DrawRenderContext(const ConstRCPtr<LRenderContextInfo>& source, const PointL& offset) override;
    void SetClipRect(const RectD& clip) override;
    void Translate(const PointD& delta) override;

    // For inspection.
    float GetTextScale() const noexcept { return m_textScale; }
    int32_t GetScreenResolution() const noexcept { return m_screenDpi; }
    // Pre-scaled bitmaps held, and whether one is held for a bitmap and size.
    uint32_t GetCachedBitmapCount() const;
    bool IsBitmapCached(const ConstRCPtr<LBitmap>& bitmap, int32_t width, int32_t height) const;
    const PathCache& GetPathCache() const noexcept { return m_pathCache; }
    uint32_t GetLastPurgeTime() const noexcept { return m_purge.GetLastPurgeMs(); }
    // The path cache's key of a polyline: its address. A polyline starts out
    // changed, so a path left behind by a freed polyline at the same address
    // is rebuilt before a new one is drawn with it.
    static CacheHandle PathKeyOf(const PolylineT<float>& polyline);
    // The address of the image a bitmap draws from (the root of its parent
    // chain); 0 for null.
    static uintptr_t ImageKeyOf(const LBitmap* bitmap);

private:
    explicit LGDIRenderer(WindowHandle window);

    enum class PathKind { Segments, Polyline, Polygon, Fill };
    void DrawPath(PathKind kind, const PolylineT<float>& polyline, const Color& color, const PointF& offset,
                  const PointF& scale, bool cache);
    platform::canvas::Surface* Front() const;
    static std::unique_ptr<BitmapCache> MakeBitmapCache();
    void PurgeBitmaps();
    // A canvas font for the font at a pixel size (kept per font and size).
    const platform::canvas::Font* CanvasFont(const LFont& font, float pixelSize) const;

    float m_textScale = 1.0f;
    RCPtr<LGDIRenderContextInfo> m_current;
    int32_t m_screenDpi = 96;
    std::unique_ptr<BitmapCache> m_bitmapCache;
    PathCache m_pathCache{kCacheCapacity};
    PurgeSchedule m_purge;
    // Contexts started and not finished (the base keeps the stack itself).
    int32_t m_depth = 0;
    mutable std::map<std::pair<const LFont*, float>, std::shared_ptr<const platform::canvas::Font>> m_fonts;
};

} // namespace QL
