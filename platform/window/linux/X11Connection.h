#pragma once
// Every connection to the X server that the platform layer opens (SDL's, the
// splash screen's, the GL context's, the short ones that read a resource) is
// passed here right after it opens: while the display loss is watched, a
// break of it then leaves the connection dead instead of ending the process.
#include <X11/Xlib.h>

namespace platform::window {

void KeepOnLoss(Display* display);

} // namespace platform::window
