#pragma once
// The parameters the list-box family sends with its item notifications.
#include <ql/ControlParams.h>
#include <ql/Point.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/ReuseAllocator.h>

#include <cstddef>
#include <cstdint>

namespace QL {

// An item control's condition change, with the item it shows. Made anew for
// each notification (listeners may keep it), from a pool of its own: the
// pool that hands a block out is the one that takes it back.
class LItemConditionsParam : public LConditionsParam
{
public:
    static RCPtr<LItemConditionsParam> Create(int32_t itemIndex, int32_t lookIndex, bool hover, uint32_t previous,
                                              uint32_t current, const PointD& position);

    int32_t mItemIndex = -1;
    int32_t mLookIndex = -1;  // the first look with a weight above 0; -1 when none
    bool mHover = false;

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
    static ReuseAllocator<LItemConditionsParam, 4>& GetAllocator();

protected:
    LItemConditionsParam() = default;
    ~LItemConditionsParam() override = default;
};

// An item index with an optional object.
class LIndexedDataParam : public virtual LRefCountedObject
{
public:
    RCPtr<LRefCountedObject> mData;
    int32_t mIndex = -1;

protected:
    LIndexedDataParam() = default;
    ~LIndexedDataParam() override = default;
};

// An item index with a value: a row's check box changed or was clicked.
class LIndexedDataWithValueParam : public LIndexedDataParam
{
public:
    static RCPtr<LIndexedDataWithValueParam> Create(const RCPtr<LRefCountedObject>& data, int32_t index,
                                                    double value);

    double mValue = 0;

protected:
    LIndexedDataWithValueParam() = default;
    ~LIndexedDataWithValueParam() override = default;
};

} // namespace QL
