#include <ql/Control.h>
#include <ql/ControlParams.h>

namespace QL {

// Each class has a pool of its own that lives as long as the process, so a
// parameter released during exit still finds it; locked, since notifications
// holding parameters may be released on other threads.
#define QL_CONTROL_PARAM_POOL(Class)                                                        \
    void* Class::operator new(std::size_t size) { return GetAllocator().Allocate(size); } \
    void Class::operator delete(void* pointer) noexcept { GetAllocator().Free(pointer); } \
    ReuseAllocator<Class, 4>& Class::GetAllocator()                                       \
    {                                                                                     \
        static auto* allocator = new ReuseAllocator<Class, 4>(true);                      \
        return *allocator;                                                                \
    }

QL_CONTROL_PARAM_POOL(LConditionsParam)
QL_CONTROL_PARAM_POOL(LValueParam)

#undef QL_CONTROL_PARAM_POOL

RCPtr<LConditionsParam> LConditionsParam::Create()
{
    return RCPtr<LConditionsParam>(new LConditionsParam());
}

RCPtr<LValueParam> LValueParam::Create(double normalized, double mapped)
{
    return RCPtr<LValueParam>(new LValueParam(normalized, mapped));
}

RCPtr<LSiblingKeyParam> LSiblingKeyParam::Create(uint32_t code, uint32_t sideModifiers, uint8_t flag,
                                                 const RCPtr<LControl>& from)
{
    RCPtr<LSiblingKeyParam> param(new LSiblingKeyParam());
    param->Code = code;
    param->SideModifiers = sideModifiers;
    param->Flag = flag;
    param->From = from;
    return param;
}

LSiblingKeyParam::~LSiblingKeyParam() = default;

LMenuItemUpdater::LMenuItemUpdater(LControl* control) : m_control(control) {}

LMenuItemUpdater::~LMenuItemUpdater() = default;

void LMenuItemUpdater::ClearControl() noexcept
{
    m_control = nullptr;
}

} // namespace QL
