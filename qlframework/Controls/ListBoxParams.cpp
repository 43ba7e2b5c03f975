#include <ql/ListBoxParams.h>

namespace QL {

// Hovering over a long list sends one of these per move: pooled like the
// condition parameter it extends, but in a pool of its own size, so that the
// memory is always given back to the allocator it came from.
void* LItemConditionsParam::operator new(std::size_t size)
{
    return GetAllocator().Allocate(size);
}

void LItemConditionsParam::operator delete(void* pointer) noexcept
{
    GetAllocator().Free(pointer);
}

ReuseAllocator<LItemConditionsParam, 4>& LItemConditionsParam::GetAllocator()
{
    // Lives as long as the process: a parameter released during exit still
    // finds it. Locked, since notifications may be released on other threads.
    static auto* allocator = new ReuseAllocator<LItemConditionsParam, 4>(true);
    return *allocator;
}

RCPtr<LItemConditionsParam> LItemConditionsParam::Create(int32_t itemIndex, int32_t lookIndex, bool hover,
                                                         uint32_t previous, uint32_t current, const PointD& position)
{
    RCPtr<LItemConditionsParam> param(new LItemConditionsParam());
    param->mItemIndex = itemIndex;
    param->mLookIndex = lookIndex;
    param->mHover = hover;
    param->PreviousConditions = previous;
    param->CurrentConditions = current;
    param->Point = position;
    return param;
}

RCPtr<LIndexedDataWithValueParam> LIndexedDataWithValueParam::Create(const RCPtr<LRefCountedObject>& data,
                                                                     int32_t index, double value)
{
    RCPtr<LIndexedDataWithValueParam> param(new LIndexedDataWithValueParam());
    param->mData = data;
    param->mIndex = index;
    param->mValue = value;
    return param;
}

} // namespace QL
