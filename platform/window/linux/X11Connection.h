#pragma once
// Every connection to the X server that the platform layer opens (SDL's, the
// splash screen's, the GL context's, the short ones that read a resource) is
// passed here right after it opens: while the display loss is watched, a
// break of it then leaves the connection dead instead of ending the process.
#include <X11/Xlib.h>

namespace platform::window {

void KeepOnLoss(Display* display);

// Whether the server has closed the connection, found without reading from
// it; while the loss is watched, such a find is reported as Xlib reports a
// broken connection. A caller that hands the connection to code which does
// not expect a dead one (SDL) asks first, so that the break is found here.
bool IsConnectionClosed(Display* display);

// Runs `read(context)`, a call into code that reads the connection (SDL's
// event pump). When the connection breaks inside it, that code would go on
// with the dead connection's empty answers and crash on them (SDL does, on a
// property name that comes back null), so the break leaves the call there
// instead: false is returned, and the connection must not be used again.
// `read` and what it calls hold nothing that needs a destructor.
bool ReadLeavingOnLoss(void (*read)(void*), void* context);

// SDL's connection, once its video runs on X11 (else null).
Display* SdlDisplay();

} // namespace platform::window
