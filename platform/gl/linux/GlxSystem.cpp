#include <platform/gl/linux/GlxSystem.h>

#include <platform/window/Window.h>
#include <platform/window/linux/X11Connection.h>

#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib.h>

#include <cstring>
#include <mutex>

namespace platform::gl {

namespace {

class GlxDC final : public DeviceContext
{
public:
    GlxDC(::Display* display, ::Window parent, int width, int height, bool shown)
        : m_display(display), m_parent(parent), m_width(width), m_height(height), m_shown(shown)
    {
    }
    ~GlxDC() override
    {
        if (m_window)
            XDestroyWindow(m_display, m_window);
        if (m_colormap)
            XFreeColormap(m_display, m_colormap);
        XSync(m_display, False);
    }
    int GetPixelFormat() const override { return m_format; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }

    ::Display* m_display;
    ::Window m_parent;
    int m_width;
    int m_height;
    bool m_shown;
    int m_format = 0;
    GLXFBConfig m_config = nullptr;
    ::Window m_window = 0;
    Colormap m_colormap = 0;
};

class GlxContext final : public RenderingContext
{
public:
    GlxContext(::Display* display, GLXContext context) : m_display(display), m_context(context) {}
    ~GlxContext() override { glXDestroyContext(m_display, m_context); }
    ::Display* m_display;
    GLXContext m_context;
};

class Glx final : public IGLSystem
{
public:
    explicit Glx(::Display* display) : m_display(display), m_screen(DefaultScreen(display)) {}

    const char* GetName() const override { return "GLX"; }

    std::unique_ptr<DeviceContext> GetDC(void* window) override
    {
        if (!window)
            return CreateProbe();
        const auto* w = window::FromHandle(window);
        if (w->GetNativeId() == 0)
            return nullptr;
        const int width = w->GetClientWidth() > 0 ? w->GetClientWidth() : 1;
        const int height = w->GetClientHeight() > 0 ? w->GetClientHeight() : 1;
        return std::make_unique<GlxDC>(m_display, static_cast<::Window>(w->GetNativeId()), width, height, true);
    }

    std::unique_ptr<DeviceContext> CreateProbe() override
    {
        return std::make_unique<GlxDC>(m_display, RootWindow(m_display, m_screen), 1, 1, false);
    }

    int ChoosePixelFormat(DeviceContext&, const PixelFormatDescriptor& wanted) override
    {
        const bool doubleBuffer = (wanted.flags & kDoubleBuffer) != 0;
        const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT, GLX_DOUBLEBUFFER, doubleBuffer ? True : False, GLX_RED_SIZE, 8,
                                  GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE,
                                  wanted.depthBits, None};
        return FirstFormat(attributes);
    }

    bool SetPixelFormat(DeviceContext& dc, int format) override
    {
        auto& glx = static_cast<GlxDC&>(dc);
        if (glx.m_format != 0)
            return glx.m_format == format;
        GLXFBConfig config = ConfigOf(format);
        if (!config)
            return false;
        XVisualInfo* visual = glXGetVisualFromFBConfig(m_display, config);
        if (!visual)
            return false;
        glx.m_colormap = XCreateColormap(m_display, RootWindow(m_display, m_screen), visual->visual, AllocNone);
        XSetWindowAttributes attributes{};
        attributes.colormap = glx.m_colormap;
        attributes.border_pixel = 0;
        attributes.event_mask = 0;
        glx.m_window = XCreateWindow(m_display, glx.m_parent, 0, 0, static_cast<unsigned>(glx.m_width),
                                     static_cast<unsigned>(glx.m_height), 0, visual->depth, InputOutput,
                                     visual->visual, CWColormap | CWBorderPixel | CWEventMask, &attributes);
        XFree(visual);
        if (!glx.m_window)
            return false;
        if (glx.m_shown)
            XMapWindow(m_display, glx.m_window);
        XSync(m_display, False);
        glx.m_format = format;
        glx.m_config = config;
        return true;
    }

    bool DescribePixelFormat(DeviceContext&, int format, PixelFormatDescriptor& description) override
    {
        GLXFBConfig config = ConfigOf(format);
        if (!config)
            return false;
        int doubleBuffer = 0, r = 0, g = 0, b = 0, a = 0, depth = 0;
        glXGetFBConfigAttrib(m_display, config, GLX_DOUBLEBUFFER, &doubleBuffer);
        glXGetFBConfigAttrib(m_display, config, GLX_RED_SIZE, &r);
        glXGetFBConfigAttrib(m_display, config, GLX_GREEN_SIZE, &g);
        glXGetFBConfigAttrib(m_display, config, GLX_BLUE_SIZE, &b);
        glXGetFBConfigAttrib(m_display, config, GLX_ALPHA_SIZE, &a);
        glXGetFBConfigAttrib(m_display, config, GLX_DEPTH_SIZE, &depth);
        description.flags = kDrawToWindow | kSupportOpenGL;
        if (doubleBuffer)
            description.flags |= kDoubleBuffer;
        if (HasSwapMethod()) {
            int method = 0;
            if (glXGetFBConfigAttrib(m_display, config, GLX_SWAP_METHOD_OML, &method) == Success &&
                method == GLX_SWAP_COPY_OML)
                description.flags |= kSwapCopy;
        }
        description.colorBits = r + g + b;
        description.alphaBits = a;
        description.depthBits = depth;
        return true;
    }

    std::unique_ptr<RenderingContext> CreateContext(DeviceContext& dc) override
    {
        auto& glx = static_cast<GlxDC&>(dc);
        if (!glx.m_config)
            return nullptr;
        GLXContext context = glXCreateNewContext(m_display, glx.m_config, GLX_RGBA_TYPE, nullptr, True);
        if (!context)
            return nullptr;
        return std::make_unique<GlxContext>(m_display, context);
    }

    bool MakeCurrent(DeviceContext* dc, RenderingContext* context) override
    {
        if (!dc || !context)
            return glXMakeContextCurrent(m_display, None, None, nullptr) == True;
        auto* glx = static_cast<GlxDC*>(dc);
        if (!glx->m_window)
            return false;
        return glXMakeContextCurrent(m_display, glx->m_window, glx->m_window,
                                     static_cast<GlxContext*>(context)->m_context) == True;
    }

    bool SwapBuffers(DeviceContext& dc) override
    {
        auto& glx = static_cast<GlxDC&>(dc);
        if (!glx.m_window)
            return false;
        glXSwapBuffers(m_display, glx.m_window);
        return true;
    }

    bool GetExtensionsString(DeviceContext&, std::string& extensions, int&, std::string&) override
    {
        const char* text = glXQueryExtensionsString(m_display, m_screen);
        extensions = text ? text : "";
        return true;
    }

    std::string GetPixelFormatExtensionName() const override { return "GLX_OML_swap_method"; }

    bool ChoosePixelFormatExtended(DeviceContext&, const PixelFormatRequest& request,
                                   std::vector<int>& formats) override
    {
        if (!HasSwapMethod())
            return false;
        const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE,
                                  request.drawToWindow ? GLX_WINDOW_BIT : GLX_PBUFFER_BIT, GLX_RENDER_TYPE,
                                  request.rgba ? GLX_RGBA_BIT : GLX_COLOR_INDEX_BIT, GLX_DOUBLEBUFFER,
                                  request.doubleBuffer ? True : False, GLX_SWAP_METHOD_OML,
                                  request.swapCopy ? GLX_SWAP_COPY_OML : GLX_SWAP_UNDEFINED_OML, GLX_RED_SIZE, 8,
                                  GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(m_display, m_screen, attributes, &count);
        formats.clear();
        for (int i = 0; i < count; ++i) {
            int id = 0;
            glXGetFBConfigAttrib(m_display, configs[i], GLX_FBCONFIG_ID, &id);
            formats.push_back(id);
        }
        if (configs)
            XFree(configs);
        return true;
    }

private:
    bool HasSwapMethod() const
    {
        const char* text = glXQueryExtensionsString(m_display, m_screen);
        if (!text)
            return false;
        const std::string list = std::string(" ") + text + " ";
        return list.find(" GLX_OML_swap_method ") != std::string::npos;
    }

    int FirstFormat(const int* attributes)
    {
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(m_display, m_screen, attributes, &count);
        int id = 0;
        if (configs && count > 0)
            glXGetFBConfigAttrib(m_display, configs[0], GLX_FBCONFIG_ID, &id);
        if (configs)
            XFree(configs);
        return id;
    }

    GLXFBConfig ConfigOf(int format)
    {
        if (format <= 0)
            return nullptr;
        const int attributes[] = {GLX_FBCONFIG_ID, format, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(m_display, m_screen, attributes, &count);
        GLXFBConfig config = configs && count > 0 ? configs[0] : nullptr;
        if (configs)
            XFree(configs);
        return config;
    }

    ::Display* m_display;
    int m_screen;
};

} // namespace

IGLSystem* GlxSystem()
{
    static Glx* system = [] () -> Glx* {
        ::Display* display = XOpenDisplay(nullptr);
        platform::window::KeepOnLoss(display);
        return display ? new Glx(display) : nullptr;  // kept for the life of the process
    }();
    return system;
}

} // namespace platform::gl
