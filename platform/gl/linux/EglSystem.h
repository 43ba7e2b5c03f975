#pragma once
// The headless GL system: EGL on Mesa's surfaceless platform, every drawing
// target a pbuffer (of the window's client size, 1 x 1 for a probe).
#include <platform/gl/Gl.h>

namespace platform::gl {

// The process's EGL system; its display is initialised on first use and
// kept for the life of the process.
IGLSystem& EglSystem();

} // namespace platform::gl
