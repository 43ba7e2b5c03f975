#include <ql/GLRenderer.h>

#include <ql/ApplicationServices.h>
#include <ql/Exception.h>
#include <ql/Format.h>
#include <ql/FreetypeFontRenderer.h>
#include <ql/GLGlyphRenderer.h>

#include <platform/dialogs/Dialogs.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

constexpr const char* kSourceText = "Renderer\\OpenGL\\GLRenderer";
constexpr const char* kConstructor = "QL::LGLRenderer::LGLRenderer";

// What the message boxes say when the application has no framework strings.
struct DefaultText
{
    const char16_t* key;
    const char16_t* text;
};
constexpr DefaultText kDefaultTexts[] = {
    {LGLRenderer::KeyCaption, u"OpenGL Error"},
    {LGLRenderer::KeyChoosePixelFormat, u"ChoosePixelFormat failed."},
    {LGLRenderer::KeySetPixelFormat, u"SetPixelFormat failed."},
    {LGLRenderer::KeyCreateContext, u"wglCreateContext failed."},
    {LGLRenderer::KeyGetProcAddress, u"wglGetProcAddress(\"wglGetExtensionsStringARB\") failed with error %d: %s."},
    {LGLRenderer::KeyUpdateDriver, u"Updating your video card driver, with the latest driver from the manufacturer "
                                   u"of your video card, may solve this issue."},
};

// The longest extension-query message, in UTF-16 units.
constexpr size_t kMaxQueryMessage = 180;

// Halves away from zero, for any finite value.
double RoundHalf(double v)
{
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

} // namespace

LGLRenderer::LGLRenderer(const RCPtr<LFontRenderer>& fontRenderer, WindowHandle window)
    : LGLRenderer(fontRenderer, window, platform::gl::GetSystem(window))
{
}

LGLRenderer::LGLRenderer(const RCPtr<LFontRenderer>& fontRenderer, WindowHandle window,
                         platform::gl::IGLSystem& system)
    : m_fontRenderer(fontRenderer), m_window(window), m_purge(GetApplicationServices().GetTimeMilliseconds())
{
    m_caption = Text(KeyCaption);
    m_updateDriver = Text(KeyUpdateDriver);
    Setup(system);
}

RCPtr<LGLRenderer> LGLRenderer::Create(WindowHandle window)
{
    RCPtr<LGlyphProcessor> glyphs(new LGLGlyphRenderer);
    RCPtr<LFontRenderer> fonts(new LFreetypeFontRenderer(glyphs, glyphs));
    return RCPtr<LGLRenderer>(new LGLRenderer(fonts, window));
}

LGLRenderer::~LGLRenderer()
{
    // Textures, lists and glyph atlases are deleted while the context that
    // made them is current; the context goes last.
    const bool current = m_context && m_lastDC && m_system->MakeCurrent(m_lastDC.get(), m_context.get());
    for (ListCache* cache : {&m_fillCache, &m_outlineCache, &m_segmentsCache, &m_polylineCache, &m_rectListCache})
        cache->PurgeUnusedSince(cache->GetUseCounter() + 1);
    m_textureCache.PurgeUnusedSince(m_textureCache.GetUseCounter() + 1);
    m_fontRenderer = nullptr;
    if (m_system) {
        if (current)
            glFinish();
        m_system->MakeCurrent(nullptr, nullptr);
    }
    m_context.reset();
}

WString LGLRenderer::Text(const char16_t* key) const
{
    WString text;
    if (GetApplicationServices().GetFrameworkString(WString(key), text))
        return text;
    for (const DefaultText& d : kDefaultTexts)
        if (std::u16string_view(d.key) == key)
            return WString(d.text);
    return text;
}

void LGLRenderer::ShowMessage(const WString& text, uint32_t flags)
{
    platform::dialogs::MessageBox(m_window, ToUTF8String(text), ToUTF8String(m_caption), flags);
}

void LGLRenderer::Fail(const char16_t* messageKey, int line)
{
    WString text = Text(messageKey);
    text += m_updateDriver;
    ShowMessage(text, platform::dialogs::kOk | platform::dialogs::kIconWarning);
    if (m_system)
        m_system->MakeCurrent(nullptr, nullptr);
    ThrowException(ExceptionKind::Runtime, "", kConstructor, kSourceText, line);
}

std::shared_ptr<platform::gl::DeviceContext> LGLRenderer::SharedDC(WindowHandle window)
{
    auto found = m_dcs.find(window);
    if (found != m_dcs.end()) {
        if (auto dc = found->second.lock())
            return dc;
    }
    std::shared_ptr<platform::gl::DeviceContext> dc(m_system->GetDC(window));
    if (dc)
        m_dcs[window] = dc;
    return dc;
}

void LGLRenderer::Setup(platform::gl::IGLSystem& system)
{
    using namespace platform::gl;
    m_system = &system;

    // The format asked for: a double-buffered, swap-copy window format of 32
    // colour bits.
    PixelFormatDescriptor wanted;
    wanted.flags = kDrawToWindow | kSupportOpenGL | kSwapCopy | (m_doubleBuffered ? kDoubleBuffer : 0);
    wanted.colorBits = 24;
    wanted.alphaBits = 8;
    std::shared_ptr<DeviceContext> windowDC = SharedDC(m_window);
    m_pixelFormat = windowDC ? system.ChoosePixelFormat(*windowDC, wanted) : 0;
    if (m_pixelFormat == 0)
        Fail(KeyChoosePixelFormat, 144);

    std::unique_ptr<DeviceContext> probe = system.CreateProbe();
    if (!probe)
        ThrowException(ExceptionKind::Runtime, "", kConstructor, kSourceText, 150);
    if (!system.SetPixelFormat(*probe, m_pixelFormat))
        Fail(KeySetPixelFormat, 161);
    m_context = system.CreateContext(*probe);
    if (!m_context)
        Fail(KeyCreateContext, 171);
    system.DescribePixelFormat(*probe, m_pixelFormat, m_descriptor);
    m_doubleBuffered = (m_descriptor.flags & kDoubleBuffer) != 0;
    m_swapCopy = (m_descriptor.flags & kSwapCopy) && !(m_descriptor.flags & kSupportComposition);
    system.MakeCurrent(probe.get(), m_context.get());

    std::vector<int> formats;
    if ((!m_doubleBuffered || !m_swapCopy) && IsExtensionSupported(system.GetPixelFormatExtensionName().c_str()) &&
        system.ChoosePixelFormatExtended(*windowDC, PixelFormatRequest{}, formats) && !formats.empty()) {
        const int format = formats.front();
        PixelFormatDescriptor description;
        system.DescribePixelFormat(*windowDC, format, description);
        // A driver's generic-marked copy format that is really accelerated.
        if (description.flags == 0x8465 && format == 14)
            description.flags = 0x8425;
        if (!(description.flags & kGenericFormat)) {
            if (!system.SetPixelFormat(*windowDC, format))
                Fail(KeySetPixelFormat, 247);
            std::unique_ptr<RenderingContext> context = system.CreateContext(*windowDC);
            if (context) {
                system.MakeCurrent(nullptr, nullptr);
                m_context = std::move(context);
                m_descriptor = description;
                m_pixelFormat = format;
                m_doubleBuffered = (description.flags & kDoubleBuffer) != 0;
                m_swapCopy = (description.flags & kSwapCopy) != 0;
            }
        }
    }
    system.MakeCurrent(nullptr, nullptr);
}

bool LGLRenderer::IsExtensionSupported(const char* name)
{
    const std::string wanted = name ? name : "";
    if (wanted.empty() || wanted.find(' ') != std::string::npos)
        return false;
    std::shared_ptr<platform::gl::DeviceContext> dc = SharedDC(m_window);
    std::string extensions;
    int code = 0;
    std::string error;
    if (dc && m_system->GetExtensionsString(*dc, extensions, code, error)) {
        size_t at = 0;
        while ((at = extensions.find(wanted, at)) != std::string::npos) {
            const size_t end = at + wanted.size();
            if ((at == 0 || extensions[at - 1] == ' ') && (end == extensions.size() || extensions[end] == ' '))
                return true;
            at = end;
        }
        return false;
    }
    // The message's text is formatted on its own (the driver advice is never
    // read as a format), then cut to the box's length.
    const WString format = Text(KeyGetProcAddress);
    std::u16string message = FormatTo(format.c_str(), code, WString(error.c_str()));
    message += m_updateDriver.c_str();
    if (message.size() > kMaxQueryMessage)
        message.resize(kMaxQueryMessage);
    ShowMessage(WString(message.c_str()), platform::dialogs::kOk);
    return false;
}

QLRESULT LGLRenderer::InitRenderContextInfo(const RectL& viewport, WindowHandle window, int32_t offscreen,
                                            RCPtr<LRenderContextInfo>& context)
{
    std::shared_ptr<platform::gl::DeviceContext> dc = SharedDC(window);
    RCPtr<LGLRenderContextInfo> info(new LGLRenderContextInfo(viewport, window, offscreen, *m_system, dc));
    context = info;
    if (!dc || !m_system->SetPixelFormat(*dc, m_pixelFormat)) {
        WString text = Text(KeySetPixelFormat);
        text += m_updateDriver;
        ShowMessage(text, platform::dialogs::kOk | platform::dialogs::kIconWarning);
        ThrowException(ExceptionKind::Runtime, "", "QL::LGLRenderer::InitRenderContextInfo", kSourceText, 334);
    }
    // The state below and the largest viewport belong to the renderer's
    // context, so it is bound to this surface first.
    if (info->MakeCurrent(m_context.get())) {
        m_lastDC = dc;
        GLint dims[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
        info->SetMaxViewportSize(dims[0], dims[1]);
        // Inside a frame the one context is the frame's too: its matrix and
        // scissor box survive the set-up.
        LGLRenderContextInfo* outer = Current();
        GLint scissor[4] = {0, 0, 0, 0};
        if (outer) {
            glGetIntegerv(GL_SCISSOR_BOX, scissor);
            glPushMatrix();
        }
        SetupState();
        if (outer) {
            glPopMatrix();
            outer->MakeCurrent(m_context.get());
            m_lastDC = outer->GetSharedDC();
            glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        } else {
            m_system->MakeCurrent(nullptr, nullptr);
        }
    }
    return S_OK;
}

void LGLRenderer::SetupState()
{
    glClearColor(0, 0, 0, 0);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.003921569f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_SCISSOR_TEST);
}

LGLRenderContextInfo* LGLRenderer::Current() const
{
    return dynamic_cast<LGLRenderContextInfo*>(GetCurrentContext());
}

QLRESULT LGLRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t* height, int32_t* ascent,
                                     int32_t* descent) const
{
    if (!m_fontRenderer)
        return E_FAIL;
    return const_cast<LFontRenderer&>(*m_fontRenderer).GetFontMetrics(font, height, ascent, descent);
}

RectF LGLRenderer::MeasureText(const WString& text, const ConstRCPtr<LFont>& font) const
{
    // An empty text has no box at all (the font renderer's would reach the
    // font's ascent and descent).
    if (!m_fontRenderer || text.IsEmpty())
        return RectF{};
    return const_cast<LFontRenderer&>(*m_fontRenderer).MeasureText(text, font);
}

QLRESULT LGLRenderer::SetViewport(const RectL& viewport)
{
    LRenderer::SetViewport(viewport);
    if (!GetCurrentContext())
        return S_OK;
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, v[2], v[3], 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    return S_OK;
}

QLRESULT LGLRenderer::RenderStart(const ConstRCPtr<LRenderContextInfo>& context)
{
    LRenderer::RenderStart(context);
    if (auto* gl = Current()) {
        if (gl->MakeCurrent(m_context.get()))
            m_lastDC = gl->GetSharedDC();
    }
    SetViewport(context->viewport);
    glPushMatrix();
    return S_OK;
}

QLRESULT LGLRenderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>& context)
{
    LGLRenderContextInfo* gl = Current();
    if (gl && context.Get() == gl) {
        DiscardGLErrors();
        glPopMatrix();
        if (gl->offscreen) {
            glFlush();
        } else {
            if (!m_doubleBuffered) {
                glFlush();
            } else if (m_swapCopy) {
                gl->SwapBuffers();
            } else {
                glFlush();
                BackToFront();
            }
            DiscardGLErrors();
            m_system->MakeCurrent(nullptr, nullptr);
        }
    }
    LRenderer::RenderFinish(context);
    if (!GetCurrentContext()) {
        if (m_purge.IsDue(GetApplicationServices().GetTimeMilliseconds()))
            PurgeCaches();
    } else if (auto* outer = Current()) {
        outer->MakeCurrent(m_context.get());
        SetViewport(outer->viewport);
    }
    return S_OK;
}

void LGLRenderer::PurgeCaches()
{
    // Purging deletes GL objects: the context that made them must be current.
    const bool current = m_lastDC && m_system->MakeCurrent(m_lastDC.get(), m_context.get());
    m_textureCache.Purge();
    for (ListCache* cache : {&m_fillCache, &m_outlineCache, &m_segmentsCache, &m_polylineCache, &m_rectListCache})
        cache->Purge();
    if (current)
        m_system->MakeCurrent(nullptr, nullptr);
}

void LGLRenderer::BackToFront()
{
    GLint readBuffer = 0, drawBuffer = 0, logicOp = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_FRONT);
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, v[2], 0, v[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    GLfloat raster[4] = {0, 0, 0, 1};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    glRasterPos4f(0, 0, 0, 1);
    glGetIntegerv(GL_LOGIC_OP_MODE, &logicOp);
    glLogicOp(GL_COPY);
    glCopyPixels(0, 0, v[2], v[3], GL_COLOR);
    DiscardGLErrors();
    glLogicOp(static_cast<GLenum>(logicOp));
    glRasterPos4fv(raster);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glReadBuffer(static_cast<GLenum>(readBuffer));
    glDrawBuffer(static_cast<GLenum>(drawBuffer));
}

void LGLRenderer::ScissorBox(const RectD& rect, int32_t viewportWidth, int32_t viewportHeight, int32_t box[4])
{
    // Whole numbers kept in doubles until the end, so that huge rectangles
    // are cut at the viewport instead of overflowing.
    double sx = RoundHalf(rect.x);
    double sy = RoundHalf(static_cast<double>(viewportHeight) - (rect.y + rect.height));
    double sw = RoundHalf(rect.width);
    double sh = RoundHalf(rect.height);
    if (sx < 0) {
        sw += sx;
        sx = 0;
    }
    if (sy < 0) {
        sh += sy;
        sy = 0;
    }
    if (!(sw >= 1) || !(sh >= 1)) {
        box[0] = viewportWidth;
        box[1] = 0;
        box[2] = 1;
        box[3] = 1;
        return;
    }
    box[0] = Geometry::DoubleToInt(sx);
    box[1] = Geometry::DoubleToInt(sy);
    box[2] = Geometry::DoubleToInt(sw);
    box[3] = Geometry::DoubleToInt(sh);
}

void LGLRenderer::ApplyScissor(const RectD& rect)
{
    LRenderContextInfo* context = GetCurrentContext();
    if (!context)
        return;
    const RectD moved{rect.x + context->state.origin.x, rect.y + context->state.origin.y, rect.width, rect.height};
    int32_t box[4];
    ScissorBox(moved, context->viewport.width, context->viewport.height, box);
    glScissor(box[0], box[1], box[2], box[3]);
}

void LGLRenderer::SetClipRect(const RectD& clip)
{
    LRenderer::SetClipRect(clip);
    ApplyScissor(clip);
}

void LGLRenderer::Translate(const PointD& delta)
{
    LRenderer::Translate(delta);
    if (GetCurrentContext() && (delta.x != 0 || delta.y != 0))
        glTranslatef(static_cast<float>(delta.x), static_cast<float>(delta.y), 0.0f);
}

} // namespace QL
