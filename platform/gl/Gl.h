#pragma once
// GL service of the platform layer: what a renderer needs to get an OpenGL
// context onto a window. The calls follow the order a Windows renderer uses:
// get the window's drawing target, choose a pixel format, set it on the
// target, describe it, create a rendering context, make it current, swap.
//
// Backends:
//  - GLX: the drawing target of a platform window is a child X window of the
//    window made with the chosen format's visual (an X window's visual is
//    fixed when it is made, so the format is set by making that child);
//  - EGL: a pbuffer of the window's client size stands in for the window
//    (headless rendering on Mesa's software rasteriser; the test backend).
//
// A rendering context can be made current on any target whose format it was
// made with. Pixel format numbers are the backend's config ids (never 0).
//
// Threads: a system may be used from any thread, but a context is current on
// one thread at a time; the renderers use it on the user-interface thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gl {

// Flag bits of a pixel format's description, numbered as the Windows ones,
// since the renderer compares them as such.
inline constexpr uint32_t kDoubleBuffer = 0x1;
inline constexpr uint32_t kDrawToWindow = 0x4;
inline constexpr uint32_t kSupportOpenGL = 0x20;
inline constexpr uint32_t kGenericFormat = 0x40;
inline constexpr uint32_t kSwapCopy = 0x400;
inline constexpr uint32_t kSupportComposition = 0x8000;

struct PixelFormatDescriptor
{
    uint32_t flags = 0;
    int colorBits = 0;  // red + green + blue
    int alphaBits = 0;
    int depthBits = 0;
};

// A drawing target ("device context"): a window's client area, or the hidden
// probe target. Its drawable exists once a pixel format is set.
class DeviceContext
{
public:
    virtual ~DeviceContext() = default;
    // 0 until SetPixelFormat succeeded.
    virtual int GetPixelFormat() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
};

class RenderingContext
{
public:
    virtual ~RenderingContext() = default;
};

// What the extended format choice asks for.
struct PixelFormatRequest
{
    bool drawToWindow = true;
    bool rgba = true;
    bool doubleBuffer = true;
    bool swapCopy = true;
};

class IGLSystem
{
public:
    virtual ~IGLSystem() = default;

    virtual const char* GetName() const = 0;

    // The drawing target of a platform window (platform::window::IWindow*
    // as a handle; null for a 1 x 1 target of no window). Null when the
    // window cannot take OpenGL drawing.
    virtual std::unique_ptr<DeviceContext> GetDC(void* window) = 0;
    // A hidden 1 x 1 target for trying formats; null when none can be made.
    virtual std::unique_ptr<DeviceContext> CreateProbe() = 0;

    // The format closest to the wanted one (colour, alpha and double
    // buffering); 0 when there is none.
    virtual int ChoosePixelFormat(DeviceContext& dc, const PixelFormatDescriptor& wanted) = 0;
    // Gives the target its drawable in that format. A target takes one
    // format for its life: setting another one fails.
    virtual bool SetPixelFormat(DeviceContext& dc, int format) = 0;
    virtual bool DescribePixelFormat(DeviceContext& dc, int format, PixelFormatDescriptor& description) = 0;

    // A compatibility-profile context for the target's format; null when
    // none can be made (no format set, or the driver refuses).
    virtual std::unique_ptr<RenderingContext> CreateContext(DeviceContext& dc) = 0;
    // Binds the context to the target on the calling thread; both null
    // makes no context current.
    virtual bool MakeCurrent(DeviceContext* dc, RenderingContext* context) = 0;
    virtual bool SwapBuffers(DeviceContext& dc) = 0;

    // The binding layer's extension names, blank separated. False when the
    // query itself is unavailable; errorCode and errorText then say why.
    virtual bool GetExtensionsString(DeviceContext& dc, std::string& extensions, int& errorCode,
                                     std::string& errorText) = 0;
    // The name of the extension that offers the extended format choice
    // (swap-copy formats) on this binding layer; empty when there is none.
    virtual std::string GetPixelFormatExtensionName() const = 0;
    // The formats meeting the request, best first. False when the binding
    // layer has no such choice.
    virtual bool ChoosePixelFormatExtended(DeviceContext& dc, const PixelFormatRequest& request,
                                           std::vector<int>& formats) = 0;
};

// The system for a window: the installed override when there is one, GLX for
// a window with a native window id on a reachable X display, EGL otherwise.
IGLSystem& GetSystem(void* window);
// The headless (EGL) system.
IGLSystem& GetHeadlessSystem();
// The GLX system; null when no X display can be opened.
IGLSystem* GetWindowSystem();
// Installs a system every GetSystem call returns (null: back to the choice
// above); returns the previous override.
IGLSystem* SetSystemOverride(IGLSystem* system);

} // namespace platform::gl
