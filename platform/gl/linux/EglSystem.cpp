#include <platform/gl/linux/EglSystem.h>

#include <platform/window/Window.h>

#define EGL_EGLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

namespace platform::gl {

namespace {

class EglDC final : public DeviceContext
{
public:
    EglDC(EGLDisplay display, int width, int height) : m_display(display), m_width(width), m_height(height) {}
    ~EglDC() override
    {
        if (m_surface != EGL_NO_SURFACE)
            eglDestroySurface(m_display, m_surface);
    }
    int GetPixelFormat() const override { return m_format; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }

    EGLDisplay m_display;
    int m_width;
    int m_height;
    int m_format = 0;
    EGLConfig m_config = nullptr;
    EGLSurface m_surface = EGL_NO_SURFACE;
};

class EglContext final : public RenderingContext
{
public:
    EglContext(EGLDisplay display, EGLContext context, EGLConfig config)
        : m_display(display), m_context(context), m_config(config)
    {
    }
    ~EglContext() override
    {
        // A context still current elsewhere is destroyed when released.
        eglDestroyContext(m_display, m_context);
    }
    EGLDisplay m_display;
    EGLContext m_context;
    EGLConfig m_config;
};

class Egl final : public IGLSystem
{
public:
    const char* GetName() const override { return "EGL"; }

    std::unique_ptr<DeviceContext> GetDC(void* window) override
    {
        if (!Display())
            return nullptr;
        int width = 1;
        int height = 1;
        if (window) {
            const auto* w = window::FromHandle(window);
            width = w->GetClientWidth() > 0 ? w->GetClientWidth() : 1;
            height = w->GetClientHeight() > 0 ? w->GetClientHeight() : 1;
        }
        return std::make_unique<EglDC>(m_display, width, height);
    }

    std::unique_ptr<DeviceContext> CreateProbe() override { return GetDC(nullptr); }

    int ChoosePixelFormat(DeviceContext&, const PixelFormatDescriptor& wanted) override
    {
        if (!Display())
            return 0;
        const int colour = wanted.colorBits >= 24 || wanted.colorBits == 0 ? 8 : 5;
        const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_RED_SIZE, colour, EGL_GREEN_SIZE, colour, EGL_BLUE_SIZE, colour,
                                     EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, wanted.depthBits, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(m_display, attributes, &config, 1, &count) || count < 1)
            return 0;
        EGLint id = 0;
        eglGetConfigAttrib(m_display, config, EGL_CONFIG_ID, &id);
        return id;
    }

    bool SetPixelFormat(DeviceContext& dc, int format) override
    {
        auto& egl = static_cast<EglDC&>(dc);
        if (egl.m_format != 0)
            return egl.m_format == format;
        EGLConfig config = ConfigOf(format);
        if (!config)
            return false;
        const EGLint attributes[] = {EGL_WIDTH, egl.m_width, EGL_HEIGHT, egl.m_height, EGL_NONE};
        egl.m_surface = eglCreatePbufferSurface(m_display, config, attributes);
        if (egl.m_surface == EGL_NO_SURFACE)
            return false;
        egl.m_format = format;
        egl.m_config = config;
        return true;
    }

    bool DescribePixelFormat(DeviceContext&, int format, PixelFormatDescriptor& description) override
    {
        EGLConfig config = ConfigOf(format);
        if (!config)
            return false;
        EGLint r = 0, g = 0, b = 0, a = 0, depth = 0;
        eglGetConfigAttrib(m_display, config, EGL_RED_SIZE, &r);
        eglGetConfigAttrib(m_display, config, EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(m_display, config, EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(m_display, config, EGL_ALPHA_SIZE, &a);
        eglGetConfigAttrib(m_display, config, EGL_DEPTH_SIZE, &depth);
        // A pbuffer has one buffer: it stands in for a single-buffered window.
        description.flags = kDrawToWindow | kSupportOpenGL;
        description.colorBits = r + g + b;
        description.alphaBits = a;
        description.depthBits = depth;
        return true;
    }

    std::unique_ptr<RenderingContext> CreateContext(DeviceContext& dc) override
    {
        auto& egl = static_cast<EglDC&>(dc);
        if (!egl.m_config || !eglBindAPI(EGL_OPENGL_API))
            return nullptr;
        // No version asked: the compatibility profile with the 1.x calls.
        EGLContext context = eglCreateContext(m_display, egl.m_config, EGL_NO_CONTEXT, nullptr);
        if (context == EGL_NO_CONTEXT)
            return nullptr;
        return std::make_unique<EglContext>(m_display, context, egl.m_config);
    }

    bool MakeCurrent(DeviceContext* dc, RenderingContext* context) override
    {
        if (!Display())
            return false;
        eglBindAPI(EGL_OPENGL_API);
        if (!dc || !context)
            return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
        auto* egl = static_cast<EglDC*>(dc);
        if (egl->m_surface == EGL_NO_SURFACE)
            return false;
        return eglMakeCurrent(m_display, egl->m_surface, egl->m_surface,
                              static_cast<EglContext*>(context)->m_context) == EGL_TRUE;
    }

    bool SwapBuffers(DeviceContext& dc) override
    {
        auto& egl = static_cast<EglDC&>(dc);
        return egl.m_surface != EGL_NO_SURFACE && eglSwapBuffers(m_display, egl.m_surface) == EGL_TRUE;
    }

    bool GetExtensionsString(DeviceContext&, std::string& extensions, int& errorCode,
                             std::string& errorText) override
    {
        const char* text = Display() ? eglQueryString(m_display, EGL_EXTENSIONS) : nullptr;
        if (!text) {
            errorCode = Display() ? eglGetError() : EGL_NOT_INITIALIZED;
            errorText = "EGL extension query failed";
            return false;
        }
        extensions = text;
        return true;
    }

    // Pbuffers are never swapped, so there is no swap method to choose.
    std::string GetPixelFormatExtensionName() const override { return {}; }
    bool ChoosePixelFormatExtended(DeviceContext&, const PixelFormatRequest&, std::vector<int>&) override
    {
        return false;
    }

private:
    EGLDisplay Display()
    {
        std::call_once(m_once, [this] {
            EGLDisplay display =
                eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display == EGL_NO_DISPLAY)
                return;
            EGLint major = 0, minor = 0;
            if (!eglInitialize(display, &major, &minor))
                return;
            m_display = display;
        });
        return m_display;
    }

    EGLConfig ConfigOf(int format)
    {
        if (!Display() || format <= 0)
            return nullptr;
        const EGLint attributes[] = {EGL_CONFIG_ID, format, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(m_display, attributes, &config, 1, &count) || count < 1)
            return nullptr;
        return config;
    }

    std::once_flag m_once;
    EGLDisplay m_display = EGL_NO_DISPLAY;
};

} // namespace

IGLSystem& EglSystem()
{
    static Egl* system = new Egl;  // lives as long as the process's EGL display
    return *system;
}

} // namespace platform::gl
