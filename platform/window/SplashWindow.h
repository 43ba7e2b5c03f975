#pragma once
// A splash window: a borderless window that stands on the screen while the
// program starts, showing one picture and a progress bar. It is made, drawn
// and closed on the thread that owns it (the splash screen's own), on a
// display connection of its own, so that it keeps painting while the user-
// interface thread is busy. It takes no input and no focus.
#include <platform/window/WindowSystem.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::window {

class ISplashWindow
{
public:
    virtual ~ISplashWindow() = default;
    // Draws the frame (width x height 0xAARRGGBB pixels, the window's size)
    // and makes it visible.
    virtual void Present(const std::vector<uint32_t>& pixels) = 0;
    virtual uint64_t GetNativeId() const = 0;
};

// Makes splash windows; tests put a recorder in its place.
class ISplashWindowFactory
{
public:
    virtual ~ISplashWindowFactory() = default;
    // The window at `area` (screen pixels), shown without taking the focus;
    // null with `error` set when none can be made.
    virtual std::unique_ptr<ISplashWindow> Create(const Rect& area, std::string* error) = 0;
    // The screen's work area as this factory's display reports it.
    virtual Rect GetWorkArea() = 0;
};

// The X display's (a connection per window); the installed one when set.
ISplashWindowFactory& CurrentSplashWindowFactory();
ISplashWindowFactory* SetSplashWindowFactory(ISplashWindowFactory* factory);

} // namespace platform::window
