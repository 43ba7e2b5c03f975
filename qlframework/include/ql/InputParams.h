#pragma once
// The parameters of mouse and keyboard input. The window makes one per event;
// the root window and the controls pass the same object on (to a parent, a
// sibling, as a notification's data). Mouse parameters are made for every
// mouse message, so they come from pools of reusable blocks.
#include <ql/ConstRCPtrArray.h>
#include <ql/KeyCode.h>
#include <ql/Point.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/ReuseAllocator.h>

#include <cstddef>
#include <cstdint>

namespace QL {

// Mouse modifier mask.
enum MouseModifiers : uint32_t { MOUSEMOD_CTRL = 0x01, MOUSEMOD_SHIFT = 0x08, MOUSEMOD_ALT = 0x40 };
// Mouse buttons; a mask combines them.
enum MouseButtons : uint32_t { MOUSE_BUTTON_LEFT = 1, MOUSE_BUTTON_MIDDLE = 2, MOUSE_BUTTON_RIGHT = 4 };
// Wheel directions.
enum WheelDirection : uint32_t {
    WHEEL_VERTICAL_NEGATIVE = 0,  // towards the user
    WHEEL_VERTICAL_POSITIVE = 1,
    WHEEL_HORIZONTAL_NEGATIVE = 2,
    WHEEL_HORIZONTAL_POSITIVE = 3
};

class LPointParam : public virtual LRefCountedObject
{
public:
    static RCPtr<LPointParam> Create(const PointL& point);

    int32_t X = 0;
    int32_t Y = 0;

    PointL GetPoint() const noexcept { return PointL{X, Y}; }

protected:
    explicit LPointParam(const PointL& point) noexcept : X(point.x), Y(point.y) {}
    ~LPointParam() override = default;
};

class LPointWithModifiersParam : public LPointParam
{
public:
    static RCPtr<LPointWithModifiersParam> Create(const PointL& point, uint32_t modifiers, uint32_t index);

    uint32_t Modifiers = 0;  // mouse modifier mask
    uint32_t Index = 0;      // the contact: 0 for the mouse

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
    static ReuseAllocator<LPointWithModifiersParam, 32>& GetAllocator();

protected:
    LPointWithModifiersParam(const PointL& point, uint32_t modifiers, uint32_t index) noexcept
        : LPointParam(point), Modifiers(modifiers), Index(index)
    {
    }
    ~LPointWithModifiersParam() override = default;
};

class LMouseButtonParam : public LPointWithModifiersParam
{
public:
    static RCPtr<LMouseButtonParam> Create(uint32_t button, const PointL& point, uint32_t modifiers,
                                           bool isDoubleClick, uint32_t buttons, uint32_t index);

    uint32_t Button = 0;         // 1, 2 or 4
    uint32_t IsDoubleClick = 0;  // the press was a double click, or the release ends one
    uint32_t Buttons = 0;        // the buttons held when the event was made

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
    static ReuseAllocator<LMouseButtonParam, 32>& GetAllocator();

protected:
    LMouseButtonParam(uint32_t button, const PointL& point, uint32_t modifiers, bool isDoubleClick,
                      uint32_t buttons, uint32_t index) noexcept
        : LPointWithModifiersParam(point, modifiers, index),
          Button(button),
          IsDoubleClick(isDoubleClick ? 1u : 0u),
          Buttons(buttons)
    {
    }
    ~LMouseButtonParam() override = default;
};

class LMouseWheelParam : public LPointWithModifiersParam
{
public:
    static RCPtr<LMouseWheelParam> Create(const PointL& point, uint32_t modifiers, uint32_t direction);

    uint32_t Direction = 0;  // WheelDirection

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
    static ReuseAllocator<LMouseWheelParam, 4>& GetAllocator();

protected:
    LMouseWheelParam(const PointL& point, uint32_t modifiers, uint32_t direction) noexcept
        : LPointWithModifiersParam(point, modifiers, 0), Direction(direction)
    {
    }
    ~LMouseWheelParam() override = default;
};

class LKeyParam : public virtual LRefCountedObject
{
public:
    // An empty Visited list.
    static RCPtr<LKeyParam> Create(uint32_t code, uint32_t sideModifiers, uint8_t wasDown, uint8_t fromWindow);
    // As the window makes it: the key code's words, the low byte of its
    // extra word (the was-down flag) and "from the window".
    static RCPtr<LKeyParam> CreateFromWindow(const KeyCode& key);

    uint32_t Code = 0;           // KeyCode::Code
    uint32_t SideModifiers = 0;  // KeyCode::SideModifiers
    uint8_t WasDown = 0;         // already down before this event (auto-repeat); 1 for every release
    uint8_t FromWindow = 0;      // 0 for a key a control issues again
    // The controls that have already been offered the key, kept by the key
    // routing. Held as their base class: the routing hands in controls.
    ConstRCPtrArray<LRefCountedObject> Visited;

    KeyCode GetKeyCode() const noexcept { return KeyCode::FromWords(Code, SideModifiers, 0); }

protected:
    LKeyParam(uint32_t code, uint32_t sideModifiers, uint8_t wasDown, uint8_t fromWindow) noexcept
        : Code(code), SideModifiers(sideModifiers), WasDown(wasDown), FromWindow(fromWindow)
    {
    }
    ~LKeyParam() override = default;
};

// The mouse modifier mask of the keys held now, from the application's key
// state: Ctrl 0x01, Shift 0x08, Alt 0x40.
uint32_t GetKeyModifiers();

} // namespace QL
