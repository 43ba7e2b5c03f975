#include <ql/ApplicationServices.h>
#include <ql/InputParams.h>

namespace QL {

RCPtr<LPointParam> LPointParam::Create(const PointL& point)
{
    return RCPtr<LPointParam>(new LPointParam(point));
}

RCPtr<LPointWithModifiersParam> LPointWithModifiersParam::Create(const PointL& point, uint32_t modifiers,
                                                                 uint32_t index)
{
    return RCPtr<LPointWithModifiersParam>(new LPointWithModifiersParam(point, modifiers, index));
}

RCPtr<LMouseButtonParam> LMouseButtonParam::Create(uint32_t button, const PointL& point, uint32_t modifiers,
                                                   bool isDoubleClick, uint32_t buttons, uint32_t index)
{
    return RCPtr<LMouseButtonParam>(new LMouseButtonParam(button, point, modifiers, isDoubleClick, buttons, index));
}

RCPtr<LMouseWheelParam> LMouseWheelParam::Create(const PointL& point, uint32_t modifiers, uint32_t direction)
{
    return RCPtr<LMouseWheelParam>(new LMouseWheelParam(point, modifiers, direction));
}

RCPtr<LKeyParam> LKeyParam::Create(uint32_t code, uint32_t sideModifiers, uint8_t wasDown, uint8_t fromWindow)
{
    return RCPtr<LKeyParam>(new LKeyParam(code, sideModifiers, wasDown, fromWindow));
}

RCPtr<LKeyParam> LKeyParam::CreateFromWindow(const KeyCode& key)
{
    return Create(key.Code, key.SideModifiers, static_cast<uint8_t>(key.Extra & 0xFFu), 1);
}

// Each class has a pool of its own; the pools live as long as the process, so
// a parameter released during exit still finds its pool. They are locked:
// parameters may be released on another thread than the one that made them.
#define QL_INPUT_PARAM_POOL(Class, N)                                            \
    void* Class::operator new(std::size_t size) { return GetAllocator().Allocate(size); } \
    void Class::operator delete(void* pointer) noexcept { GetAllocator().Free(pointer); } \
    ReuseAllocator<Class, N>& Class::GetAllocator()                              \
    {                                                                            \
        static auto* allocator = new ReuseAllocator<Class, N>(true);             \
        return *allocator;                                                       \
    }

QL_INPUT_PARAM_POOL(LPointWithModifiersParam, 32)
QL_INPUT_PARAM_POOL(LMouseButtonParam, 32)
QL_INPUT_PARAM_POOL(LMouseWheelParam, 4)

#undef QL_INPUT_PARAM_POOL

uint32_t GetKeyModifiers()
{
    // Windows virtual keys of the three modifiers.
    constexpr uint32_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;
    const IApplicationServices& services = GetApplicationServices();
    uint32_t mask = 0;
    bool down = false, toggled = false;
    if (Succeeded(services.GetKeyState(kVkControl, down, toggled)) && down)
        mask |= MOUSEMOD_CTRL;
    if (Succeeded(services.GetKeyState(kVkShift, down, toggled)) && down)
        mask |= MOUSEMOD_SHIFT;
    if (Succeeded(services.GetKeyState(kVkMenu, down, toggled)) && down)
        mask |= MOUSEMOD_ALT;
    return mask;
}

} // namespace QL
