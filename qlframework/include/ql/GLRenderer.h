#pragma once
// The renderer of kind 0: the renderer interface drawn with OpenGL 1.x, text
// through the FreeType font renderer and the OpenGL glyph renderer. Bitmaps
// become textures (one per source image) and shapes drawn with caching become
// display lists, both in bounded caches purged every five minutes.
//
// Set-up chooses a pixel format for the window (trying a hidden probe target
// first, and the extended choice of swap-copy formats where the binding layer
// offers it) and makes one rendering context for all of the renderer's render
// contexts. Set-up failures are shown in a message box with the framework
// string table's GL_ERROR_* texts and then thrown.
//
// The rendering context is made current on a render context's drawing target
// whenever GL is called: while the state is set up, from RenderStart to
// RenderFinish, and while caches are purged or destroyed; between frames no
// context is current. UI thread only.
#include <ql/FontRenderer.h>
#include <ql/GLDisplayList.h>
#include <ql/GLPolygon.h>
#include <ql/GLRenderContextInfo.h>
#include <ql/GLTexture.h>
#include <ql/PurgableObjectCache.h>
#include <ql/Renderer.h>

#include <platform/gl/Gl.h>

#include <map>
#include <memory>

namespace QL {

class LGLRenderer : public LRenderer
{
public:
    using ListCache =
        PurgableObjectCache<LGLDisplayList, CacheHandle, CacheHandle, &GetSelf<CacheHandle>, 8, &GetBits<8, 4, CacheHandle>>;
    using TextureCache =
        PurgableObjectCache<LGLTexture, CacheHandle, CacheHandle, &GetSelf<CacheHandle>, 8, &GetBits<8, 4, CacheHandle>>;

    static constexpr uint32_t ListCacheSize = 256;
    static constexpr uint32_t TextureCacheSize = 64;

    // The framework string table's keys of the set-up messages.
    static constexpr const char16_t* KeyCaption = u"GL_ERROR_CAPTION";
    static constexpr const char16_t* KeyChoosePixelFormat = u"GL_ERROR_MESSAGE_CHOOSE_PIXEL_FORMAT";
    static constexpr const char16_t* KeySetPixelFormat = u"GL_ERROR_MESSAGE_SET_PIXEL_FORMAT";
    static constexpr const char16_t* KeyCreateContext = u"GL_ERROR_MESSAGE_CREATE_CONTEXT";
    static constexpr const char16_t* KeyGetProcAddress = u"GL_ERROR_MESSAGE_GET_PROC_ADDRESS";
    static constexpr const char16_t* KeyUpdateDriver = u"GL_ERROR_UPDATE_DRIVER";

    // A renderer for the window (a platform window handle) with the gl
    // service's system for it. Throws when set-up fails.
    LGLRenderer(const RCPtr<LFontRenderer>& fontRenderer, WindowHandle window);
    // The same on a given GL system.
    LGLRenderer(const RCPtr<LFontRenderer>& fontRenderer, WindowHandle window, platform::gl::IGLSystem& system);
    ~LGLRenderer() override;

    // The renderer of kind 0 with its FreeType font renderer and glyph renderer.
    static RCPtr<LGLRenderer> Create(WindowHandle window);

    QLRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t* height, int32_t* ascent,
                            int32_t* descent) const override;
    RectF MeasureText(const WString& text, const ConstRCPtr<LFont>& font) const override;
    int32_t GetRendererType() const override { return Kind_OpenGL; }
    QLRESULT InitRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen,
                                   RCPtr<LRenderContextInfo>& context) override;
    QLRESULT SetViewport(const RectL& viewport) override;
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

    // Whether the name is among the binding layer's extensions; a failing
    // query is shown in a message box (and answers false).
    bool IsExtensionSupported(const char* name);

    // For inspection.
    bool IsDoubleBuffered() const noexcept { return m_doubleBuffered; }
    bool IsSwapCopy() const noexcept { return m_swapCopy; }
    int32_t GetPixelFormat() const noexcept { return m_pixelFormat; }
    const platform::gl::PixelFormatDescriptor& GetPixelFormatDescriptor() const noexcept { return m_descriptor; }
    uint32_t GetLastPurgeTime() const noexcept { return m_purge.GetLastPurgeMs(); }
    const ListCache& GetFillCache() const noexcept { return m_fillCache; }
    const ListCache& GetOutlineCache() const noexcept { return m_outlineCache; }
    const ListCache& GetSegmentsCache() const noexcept { return m_segmentsCache; }
    const ListCache& GetPolylineCache() const noexcept { return m_polylineCache; }
    const ListCache& GetRectListCache() const noexcept { return m_rectListCache; }
    const TextureCache& GetTextureCache() const noexcept { return m_textureCache; }
    const RCPtr<LFontRenderer>& GetFontRenderer() const noexcept { return m_fontRenderer; }
    // The scissor box (x, y, width, height in GL's bottom-up pixels) for a
    // rectangle in drawing coordinates on a viewport of that size.
    static void ScissorBox(const RectD& rect, int32_t viewportWidth, int32_t viewportHeight, int32_t box[4]);
    // The cache key of a bitmap's texture: its root image's bitmap.
    static CacheHandle TextureKeyOf(const LBitmap* bitmap);

private:
    void Setup(platform::gl::IGLSystem& system);
    // The message box for a set-up failure (message text followed by the
    // driver advice), then the runtime error of that line.
    [[noreturn]] void Fail(const char16_t* messageKey, int line);
    void ShowMessage(const WString& text, uint32_t flags);
    WString Text(const char16_t* key) const;
    std::shared_ptr<platform::gl::DeviceContext> SharedDC(WindowHandle window);
    void SetupState();
    void ApplyScissor(const RectD& rect);
    void BackToFront();
    void PurgeCaches();
    LGLRenderContextInfo* Current() const;

    // The display-list step around a cached shape's drawing: true when the
    // shape is to be drawn (recording it when `recording` is set).
    bool BeginCachedShape(ListCache& cache, CacheHandle key, bool cacheFlag, bool changed,
                          RCPtr<LGLDisplayList>& recording);
    static void EndCachedShape(const RCPtr<LGLDisplayList>& recording);
    void DrawVertexArray(const PolylineT<float>& polyline, GLenum mode, const Color& color, const PointF& offset,
                         const PointF& scale, bool cache, ListCache& listCache);

    RCPtr<LFontRenderer> m_fontRenderer;
    WindowHandle m_window = nullptr;
    bool m_doubleBuffered = true;
    bool m_swapCopy = true;
    PurgeSchedule m_purge;
    ListCache m_fillCache{ListCacheSize};
    ListCache m_outlineCache{ListCacheSize};
    ListCache m_segmentsCache{ListCacheSize};
    ListCache m_polylineCache{ListCacheSize};
    ListCache m_rectListCache{ListCacheSize};
    TextureCache m_textureCache{TextureCacheSize};
    platform::gl::IGLSystem* m_system = nullptr;
    std::unique_ptr<platform::gl::RenderingContext> m_context;
    platform::gl::PixelFormatDescriptor m_descriptor;
    int32_t m_pixelFormat = 0;
    WString m_caption;
    WString m_updateDriver;
    // The drawing target of each window drawn to, shared by its contexts.
    std::map<WindowHandle, std::weak_ptr<platform::gl::DeviceContext>> m_dcs;
    // The target made current last; kept for the purge and destruction.
    std::shared_ptr<platform::gl::DeviceContext> m_lastDC;
    CGLPolygon m_polygon;
};

} // namespace QL
