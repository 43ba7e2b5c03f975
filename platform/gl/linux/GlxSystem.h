#pragma once
// The windowed GL system: GLX on the X display. A platform window's drawing
// target is a child window covering its client area, made with the visual of
// the chosen format; it selects no input, so the window's events still reach
// the window.
#include <platform/gl/Gl.h>

namespace platform::gl {

// Null when no X display can be opened.
IGLSystem* GlxSystem();

} // namespace platform::gl
