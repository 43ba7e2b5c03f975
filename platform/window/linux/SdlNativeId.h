#pragma once
// The X11 window behind an SDL window, for code that draws into it directly
// (the OpenGL child window); 0 when SDL runs on another video system.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdint>

namespace platform::window {

inline uint64_t X11WindowIdOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        return static_cast<uint64_t>(info.info.x11.window);
    return 0;
}

} // namespace platform::window
