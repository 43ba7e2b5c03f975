#pragma once
// Window service of the platform layer: a top-level window with a client area
// of a given size, into which finished frames are presented.
//
// Presenting copies only the rectangles it is given from the frame (an
// off-screen canvas surface of the client area's size, in the same
// coordinates) onto the window, in the order given, each composited over what
// the window showed (an opaque frame pixel replaces it). Rectangles are cut to
// the client area and to the frame. Nothing else of the window changes.
//
// Windows that also take messages, timers and input are made by the window
// system (WindowSystem.h). A window is used on the thread that made it (the
// user-interface thread).
#include <platform/canvas/Surface.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform::window {

struct PresentRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class IWindow
{
public:
    virtual ~IWindow() = default;

    virtual int GetClientWidth() const = 0;
    virtual int GetClientHeight() const = 0;
    // The resolution of the screen the window is on, in logical dots per inch.
    virtual int GetLogicalDpi() const = 0;

    // Copies the rectangles of `frame` onto the window and makes them visible.
    // False when the window cannot be drawn to (nothing changed then).
    virtual bool Present(const canvas::Surface& frame, std::span<const PresentRect> rects) = 0;

    // The window system's id of the window (the X window), 0 when there is none.
    virtual uint64_t GetNativeId() const = 0;
};

// Layers that carry windows as opaque handles (the framework's WindowHandle)
// hold the IWindow pointer itself.
inline void* ToHandle(IWindow* window)
{
    return window;
}
inline IWindow* FromHandle(void* handle)
{
    return static_cast<IWindow*>(handle);
}

// Where a window goes when its creator does not say.
inline constexpr int kAnyPosition = -32768;

// A shown top-level window with a client area of width x height on the
// display, its top left corner at (x, y) when given; null with `error` set
// when no window can be made (no display).
std::unique_ptr<IWindow> CreateSystemWindow(const std::string& title, int width, int height, std::string* error = nullptr,
                                            int x = kAnyPosition, int y = kAnyPosition);

} // namespace platform::window
