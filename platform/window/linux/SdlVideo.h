#pragma once
// SDL's video, started once for the process by whichever part of the window
// service (or a message box) needs it first. Only a real window system
// counts: without X11 (or Wayland, where SDL offers it) the start fails, so
// that a program without a display ends instead of running with windows
// nobody sees; a driver the user names in SDL_VIDEODRIVER keeps its say.
// On X11, windows show their software-drawn frames through the server's
// shared memory, so no GL driver is loaded to show them.
//
// Any thread; false with the reason when there is no display.
#include <string>

namespace platform::window {

bool EnsureSdlVideo(std::string* error);

} // namespace platform::window
