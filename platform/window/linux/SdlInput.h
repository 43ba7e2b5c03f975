#pragma once
// The display's events in window-system terms: SDL2 events fed to a window
// system as raw input, and the Windows virtual key of each SDL scancode.
#include <platform/window/WindowSystemBase.h>

#include <SDL2/SDL.h>

namespace platform::window {

// 0 for a key without a virtual key; `extended` for the keys of the
// navigation block and the right-hand modifiers.
uint32_t VirtualKeyFromScancode(SDL_Scancode scancode, bool& extended);

// Feeds one event for `window` (the event's window; null: events that have
// none, such as display changes).
void FeedSdlEvent(WindowSystemBase& system, TopWindowBase* window, const SDL_Event& event);

} // namespace platform::window
