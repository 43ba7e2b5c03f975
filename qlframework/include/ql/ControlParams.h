#pragma once
// The parameters the control base sends with its notifications, and the
// helper through which menus ask a control for the state of an item.
#include <ql/Point.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/ReuseAllocator.h>

#include <cstddef>
#include <cstdint>

namespace QL {

class LControl;

// One per control, reused for every condition notification it sends: a
// listener that keeps what it saw must copy the fields.
class LConditionsParam : public virtual LRefCountedObject
{
public:
    static RCPtr<LConditionsParam> Create();

    uint32_t PreviousConditions = 0;
    uint32_t CurrentConditions = 0;
    PointD Point;  // the control's press point, in its parent's coordinates

    // Pooled: hovering and dragging must not allocate.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
    static ReuseAllocator<LConditionsParam, 4>& GetAllocator();

protected:
    LConditionsParam() = default;
    ~LConditionsParam() override = default;
};

class LValueParam : public virtual LRefCountedObject
{
public:
    static RCPtr<LValueParam> Create(double normalized, double mapped);

    double NormalizedValue = 0;
    double MappedValue = 0;

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
    static ReuseAllocator<LValueParam, 4>& GetAllocator();

protected:
    LValueParam(double normalized, double mapped) : NormalizedValue(normalized), MappedValue(mapped) {}
    ~LValueParam() override = default;
};

// A key offered to siblings or local hot keys; Result stays -1 until one
// takes it.
class LSiblingKeyParam : public virtual LRefCountedObject
{
public:
    static RCPtr<LSiblingKeyParam> Create(uint32_t code, uint32_t sideModifiers, uint8_t flag,
                                          const RCPtr<LControl>& from);

    uint32_t Code = 0;
    uint32_t SideModifiers = 0;
    uint8_t Flag = 0;
    RCPtr<LControl> From;
    int32_t Result = -1;

protected:
    LSiblingKeyParam() = default;
    ~LSiblingKeyParam() override;
};

// Handed to the menus, which ask the control through it to fill item states.
// Its reference to the control counts as an internal reference of the
// control, which clears it when it is freed (ReleaseInternalReferences).
class LMenuItemUpdater : public virtual LRefCountedObject
{
public:
    explicit LMenuItemUpdater(LControl* control);

    const RCPtr<LControl>& GetControl() const noexcept { return m_control; }
    // Drops the control reference; the control's internal count is the
    // caller's business.
    void ClearControl() noexcept;

protected:
    ~LMenuItemUpdater() override;

private:
    RCPtr<LControl> m_control;
};

} // namespace QL
