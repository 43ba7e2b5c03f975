#include "SdlInput.h"

namespace platform::window {

uint32_t VirtualKeyFromScancode(SDL_Scancode sc, bool& extended)
{
    extended = false;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return vk::F1 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return vk::F1 + 12 + (sc - SDL_SCANCODE_F13);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return vk::NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    const auto ext = [&extended](uint32_t key) {
        extended = true;
        return key;
    };
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return vk::RETURN;
    case SDL_SCANCODE_ESCAPE: return vk::ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return vk::BACK;
    case SDL_SCANCODE_TAB: return vk::TAB;
    case SDL_SCANCODE_SPACE: return vk::SPACE;
    case SDL_SCANCODE_MINUS: return vk::OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return vk::OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return vk::OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return vk::OEM_6;
    case SDL_SCANCODE_BACKSLASH: return vk::OEM_5;
    case SDL_SCANCODE_SEMICOLON: return vk::OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return vk::OEM_7;
    case SDL_SCANCODE_GRAVE: return vk::OEM_3;
    case SDL_SCANCODE_COMMA: return vk::OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return vk::OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return vk::OEM_2;
    case SDL_SCANCODE_CAPSLOCK: return vk::CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return ext(vk::SNAPSHOT);
    case SDL_SCANCODE_SCROLLLOCK: return vk::SCROLL;
    case SDL_SCANCODE_PAUSE: return vk::PAUSE;
    case SDL_SCANCODE_INSERT: return ext(vk::INSERT);
    case SDL_SCANCODE_HOME: return ext(vk::HOME);
    case SDL_SCANCODE_PAGEUP: return ext(vk::PRIOR);
    case SDL_SCANCODE_DELETE: return ext(vk::DELETE_);
    case SDL_SCANCODE_END: return ext(vk::END);
    case SDL_SCANCODE_PAGEDOWN: return ext(vk::NEXT);
    case SDL_SCANCODE_RIGHT: return ext(vk::RIGHT);
    case SDL_SCANCODE_LEFT: return ext(vk::LEFT);
    case SDL_SCANCODE_DOWN: return ext(vk::DOWN);
    case SDL_SCANCODE_UP: return ext(vk::UP);
    case SDL_SCANCODE_NUMLOCKCLEAR: return ext(vk::NUMLOCK);
    case SDL_SCANCODE_KP_DIVIDE: return ext(vk::DIVIDE);
    case SDL_SCANCODE_KP_MULTIPLY: return vk::MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return vk::SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return vk::ADD;
    case SDL_SCANCODE_KP_ENTER: return ext(vk::RETURN);
    case SDL_SCANCODE_KP_0: return vk::NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return vk::DECIMAL;
    case SDL_SCANCODE_APPLICATION: return ext(vk::APPS);
    case SDL_SCANCODE_LCTRL: return vk::LCONTROL;
    case SDL_SCANCODE_LSHIFT: return vk::LSHIFT;
    case SDL_SCANCODE_LALT: return vk::LMENU;
    case SDL_SCANCODE_LGUI: return ext(vk::LWIN);
    case SDL_SCANCODE_RCTRL: return ext(vk::RCONTROL);
    case SDL_SCANCODE_RSHIFT: return vk::RSHIFT;
    case SDL_SCANCODE_RALT: return ext(vk::RMENU);
    case SDL_SCANCODE_RGUI: return ext(vk::RWIN);
    default: return 0;
    }
}

void FeedSdlEvent(WindowSystemBase& system, TopWindowBase* window, const SDL_Event& e)
{
    if (e.type == SDL_DISPLAYEVENT) {
        system.OnDisplayChanged();
        return;
    }
    if (window == nullptr)
        return;
    switch (e.type) {
    case SDL_MOUSEMOTION:
        system.OnPointerMotion(window, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL numbers the buttons 1 left, 2 middle, 3 right, as the system does.
        system.OnButton(window, e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.clicks, e.button.x, e.button.y);
        break;
    }
    case SDL_MOUSEWHEEL: {
        const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        system.OnWheel(window, flip * e.wheel.preciseX, flip * e.wheel.preciseY);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool extended = false;
        const uint32_t key = VirtualKeyFromScancode(e.key.keysym.scancode, extended);
        if (key != 0)
            system.OnKey(window, key, e.type == SDL_KEYDOWN, e.key.repeat != 0, extended, 0);
        break;
    }
    case SDL_TEXTINPUT:
        system.OnText(window, e.text.text);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: system.OnFocus(window, true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: system.OnFocus(window, false); break;
        case SDL_WINDOWEVENT_ENTER: system.OnPointerInside(window, true); break;
        case SDL_WINDOWEVENT_LEAVE: system.OnPointerInside(window, false); break;
        case SDL_WINDOWEVENT_CLOSE: system.OnCloseButton(window); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (e.window.data1 != window->GetClientWidth() || e.window.data2 != window->GetClientHeight())
                system.OnResized(window, e.window.data1, e.window.data2,
                                 window->IsMaximized() ? msg::SIZE_MAXIMIZED : msg::SIZE_RESTORED);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            system.OnResized(window, window->GetClientWidth(), window->GetClientHeight(), msg::SIZE_MINIMIZED);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            system.OnResized(window, window->GetClientWidth(), window->GetClientHeight(), msg::SIZE_MAXIMIZED);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            system.OnResized(window, window->GetClientWidth(), window->GetClientHeight(), msg::SIZE_RESTORED);
            break;
        case SDL_WINDOWEVENT_MOVED: {
            const Rect r = window->GetClientScreenRect();
            if (r.x != e.window.data1 || r.y != e.window.data2)
                system.OnMoved(window, e.window.data1, e.window.data2);
            break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
            system.OnExposed(window);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

} // namespace platform::window
