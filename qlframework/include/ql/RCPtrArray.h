#pragma once
// RCPtrArray: the array of shared objects seen both as read-only pointers
// (its ConstRCPtrArray part) and as writable ones; both views work on the one
// storage. LRCPtrArray: such an array that is itself a shared, taggable object.
#include <ql/ConstRCPtrArray.h>
#include <ql/TaggableObject.h>

#include <type_traits>

namespace QL {

template <class T, unsigned int G = 1, unsigned int K = 0>
class RCPtrArray : public IArray<RCPtr<T>>, public ConstRCPtrArray<T, G, K>
{
    using ConstBase = ConstRCPtrArray<T, G, K>;
    using WriteView = IArray<RCPtr<T>>;
    using typename ConstBase::Item;

    // Pointers of other classes, raw pointers and null go in as read-only
    // pointers (the stored reference is the same either way).
    template <class P>
    static constexpr bool kOtherPointer =
        !std::is_same_v<std::remove_cvref_t<P>, ConstRCPtr<T>> && !std::is_same_v<std::remove_cvref_t<P>, RCPtr<T>> &&
        std::is_constructible_v<ConstRCPtr<T>, P>;

public:
    using Position = typename WriteView::Position;

    explicit RCPtrArray(uint32_t count = 0, uint32_t capacity = 0) : ConstBase(count, capacity) {}

    uint32_t GetCount() const override { return ConstBase::GetCount(); }
    uint32_t GetMaxCount() const override { return ConstBase::GetMaxCount(); }

    using WriteView::Begin;
    using ConstBase::Begin;
    using WriteView::End;
    using ConstBase::End;

    RCPtr<T>& GetAtPosition(Position position) override { return *static_cast<RCPtr<T>*>(position); }
    const RCPtr<T>& GetAtPosition(Position position) const override
    {
        return *static_cast<const RCPtr<T>*>(position);
    }

    // No range check, as for every array of this family.
    RCPtr<T>& GetAt(uint32_t index) override { return this->SlotAt(index); }
    const RCPtr<T>& GetAt(uint32_t index) const { return this->SlotAt(index); }
    RCPtr<T>& operator[](uint32_t index) { return this->SlotAt(index); }
    const RCPtr<T>& operator[](uint32_t index) const { return this->SlotAt(index); }

    Position AdvancePosition(Position position, int32_t n) const override
    {
        return ConstBase::AdvancePosition(position, n);
    }
    Position GetFirstPosition() const override { return ConstBase::GetFirstPosition(); }
    Position GetEndPosition() const override { return ConstBase::GetEndPosition(); }

    int32_t SetCount(uint32_t count) override { return ConstBase::SetCount(count); }
    int32_t InsertItems(uint32_t index, uint32_t n) override { return ConstBase::InsertItems(index, n); }
    int32_t RemoveItems(uint32_t index, uint32_t n) override { return ConstBase::RemoveItems(index, n); }
    QLRESULT RemoveAll() override { return ConstBase::RemoveAll(); }

    using ConstBase::InsertItem;
    int32_t InsertItem(uint32_t index, const RCPtr<T>& item) override
    {
        RCPtr<T> copy(item);  // item may live in this array, which moves
        const int32_t result = ConstBase::InsertItems(index, 1);
        if (result < 0)
            return result;
        this->SlotAt(index) = std::move(copy);
        return static_cast<int32_t>(index);
    }
    template <class P>
        requires kOtherPointer<P>
    int32_t InsertItem(uint32_t index, P&& item)
    {
        return ConstBase::InsertItem(index, ConstRCPtr<T>(std::forward<P>(item)));
    }

    using ConstBase::RemoveItem;
    // As the read-only view's, with this view's out-of-range text.
    int32_t RemoveItem(uint32_t index, RCPtr<T>& out) override
    {
        if (index >= this->SlotCount())
            RCPtrArrayDetail::ThrowRemoveItemOutOfRange(ConstBase::Arguments());
        return this->TakeItem(index, out);
    }

    using ConstBase::RemoveLastItem;
    int32_t RemoveLastItem(RCPtr<T>& out) override { return this->TakeLastItem(out); }

    using ConstBase::AddItem;
    using WriteView::AddItem;
    template <class P>
        requires kOtherPointer<P>
    int32_t AddItem(P&& item)
    {
        return ConstBase::AddItem(ConstRCPtr<T>(std::forward<P>(item)));
    }

    using ConstBase::AddItems;
    using WriteView::AddItems;
    // An array of both views counts as either source; take it as writable.
    int32_t AddItems(const RCPtrArray& source) { return WriteView::AddItems(source); }

    using ConstBase::SetItems;
    using WriteView::SetItems;
    int32_t SetItems(const RCPtrArray& source) { return WriteView::SetItems(source); }

    // The writable view swaps with its range check; the read-only view's
    // swap stays reachable through a ConstRCPtrArray reference.
    using WriteView::SwapItems;

    RCPtr<T>* GetData() override { return this->Slots(); }
    const RCPtr<T>* GetData() const override { return this->Slots(); }

    using WriteView::IndexOf;
};

// An RCPtrArray shared by smart pointer, with a tag of its own.
template <class T, unsigned int G = 1, unsigned int K = 0>
class LRCPtrArray : public RCPtrArray<T, G, K>, public LTaggableObject
{
public:
    explicit LRCPtrArray(uint32_t count = 0, uint32_t capacity = 0) : RCPtrArray<T, G, K>(count, capacity) {}

    // A new array of `count` null slots, held only by the returned pointer.
    static RCPtr<LRCPtrArray> Create(uint32_t count = 0, uint32_t capacity = 0)
    {
        return RCPtr<LRCPtrArray>(new LRCPtrArray(count, capacity));
    }
};

} // namespace QL
