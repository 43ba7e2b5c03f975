#pragma once
// What the X server knows of a window, read through a connection of the
// test's own. Kept apart from the tests: Xlib's macros (None, Bool) clash
// with GoogleTest.
#include <cstdint>

struct SDL_Window;

namespace boxtest {

struct XWindowFacts
{
    bool read = false;
    uint64_t transientFor = 0;  // 0: none
    int rootX = 0;              // top left corner of the window on the screen
    int rootY = 0;
};

XWindowFacts ReadXWindowFacts(uint64_t windowId);

// The X window behind an SDL window, 0 when there is none.
uint64_t X11IdOf(SDL_Window* window);

} // namespace boxtest
