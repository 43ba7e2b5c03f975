#pragma once
// The window service's messages. Ids, flags and parameter packing keep the
// Windows numbering the framework's window code is written against, so one
// table of message handlers reads the same on every backend.
#include <cstdint>

namespace platform::window {

class ITopWindow;

// One message for one window (null: a thread message such as WM_QUIT).
struct Message
{
    ITopWindow* window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;  // the message clock when it was queued
    int32_t ptX = 0;    // the pointer on the screen then
    int32_t ptY = 0;
};

// Hand-over data of WM_COPYDATA, pointed to by lParam.
struct CopyData
{
    uintptr_t dwData = 0;
    uint32_t cbData = 0;
    const void* lpData = nullptr;
};

namespace msg {
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_COPYDATA = 0x004A;
inline constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr uint32_t WM_NCDESTROY = 0x0082;
inline constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr uint32_t WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr uint32_t WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_SYSTIMER = 0x0118;
inline constexpr uint32_t WM_ENTERIDLE = 0x0121;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_MOUSEHWHEEL = 0x020E;
inline constexpr uint32_t WM_SIZING = 0x0214;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
inline constexpr uint32_t WM_POWERBROADCAST = 0x0218;
inline constexpr uint32_t WM_RENDERFORMAT = 0x0305;
inline constexpr uint32_t WM_RENDERALLFORMATS = 0x0306;
inline constexpr uint32_t WM_DESTROYCLIPBOARD = 0x0307;
inline constexpr uint32_t WM_KICKIDLE = 0x036A;

// wParam of mouse messages: buttons held and modifiers.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// The high word of a key message's lParam.
inline constexpr uint32_t KF_EXTENDED = 0x0100;
inline constexpr uint32_t KF_ALTDOWN = 0x2000;
inline constexpr uint32_t KF_REPEAT = 0x4000;
inline constexpr uint32_t KF_UP = 0x8000;

inline constexpr uint32_t SC_CLOSE = 0xF060;

inline constexpr uint32_t SIZE_RESTORED = 0;
inline constexpr uint32_t SIZE_MINIMIZED = 1;
inline constexpr uint32_t SIZE_MAXIMIZED = 2;

inline constexpr int32_t WHEEL_DELTA = 120;

// Show commands.
inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOWMINIMIZED = 2;
inline constexpr int32_t SW_SHOWMAXIMIZED = 3;
inline constexpr int32_t SW_SHOW = 5;
inline constexpr int32_t SW_RESTORE = 9;
} // namespace msg

namespace vk {
inline constexpr uint32_t LBUTTON = 0x01, RBUTTON = 0x02, MBUTTON = 0x04;
inline constexpr uint32_t BACK = 0x08, TAB = 0x09, RETURN = 0x0D;
inline constexpr uint32_t SHIFT = 0x10, CONTROL = 0x11, MENU = 0x12, PAUSE = 0x13, CAPITAL = 0x14;
inline constexpr uint32_t ESCAPE = 0x1B, SPACE = 0x20, PRIOR = 0x21, NEXT = 0x22, END = 0x23, HOME = 0x24;
inline constexpr uint32_t LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28;
inline constexpr uint32_t SNAPSHOT = 0x2C, INSERT = 0x2D, DELETE_ = 0x2E;
inline constexpr uint32_t LWIN = 0x5B, RWIN = 0x5C, APPS = 0x5D;
inline constexpr uint32_t NUMPAD0 = 0x60, MULTIPLY = 0x6A, ADD = 0x6B, SUBTRACT = 0x6D, DECIMAL = 0x6E, DIVIDE = 0x6F;
inline constexpr uint32_t F1 = 0x70, F10 = 0x79, F24 = 0x87;
inline constexpr uint32_t NUMLOCK = 0x90, SCROLL = 0x91;
inline constexpr uint32_t LSHIFT = 0xA0, RSHIFT = 0xA1, LCONTROL = 0xA2, RCONTROL = 0xA3, LMENU = 0xA4, RMENU = 0xA5;
inline constexpr uint32_t OEM_1 = 0xBA, OEM_PLUS = 0xBB, OEM_COMMA = 0xBC, OEM_MINUS = 0xBD, OEM_PERIOD = 0xBE;
inline constexpr uint32_t OEM_2 = 0xBF, OEM_3 = 0xC0, OEM_4 = 0xDB, OEM_5 = 0xDC, OEM_6 = 0xDD, OEM_7 = 0xDE;
} // namespace vk

// Packing of points and sizes into lParam (signed 16-bit halves).
inline intptr_t MakeLParam(int32_t low, int32_t high)
{
    return static_cast<intptr_t>(static_cast<int32_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) |
                                                      static_cast<uint32_t>(low & 0xFFFF)));
}
inline int32_t LowX(intptr_t lParam)
{
    return static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFF);
}
inline int32_t HighY(intptr_t lParam)
{
    return static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
}
inline uint32_t HighWord(uintptr_t value)
{
    return static_cast<uint32_t>((value >> 16) & 0xFFFF);
}
// The wheel delta in the high word of a wheel message's wParam.
inline int32_t WheelDelta(uintptr_t wParam)
{
    return static_cast<int16_t>(HighWord(wParam));
}

} // namespace platform::window
