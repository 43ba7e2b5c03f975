#pragma once
// The framework's array of shared objects. One contiguous block holds one
// smart pointer per slot (a bare object pointer: no per-element allocation);
// a slot may be null. Every store follows the smart pointers' rule, so a slot
// holds exactly one reference to its object.
//
// G and K are the growth granularity and the slack limit, in elements: the
// storage is kept at a multiple of G elements and given back as soon as more
// than max(K, G - 1) elements would lie idle. There is no growth factor.
#include <ql/Array.h>
#include <ql/Buffer.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/TypeName.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace QL {

namespace RCPtrArrayDetail {

// Slots are smart pointers laid over bare object pointers.
template <class T>
constexpr bool kSlotIsOnePointer = sizeof(ConstRCPtr<T>) == sizeof(T*) && sizeof(RCPtr<T>) == sizeof(T*) &&
                                   std::is_standard_layout_v<RCPtr<T>>;

// The most elements whose pointers a 32-bit byte size can hold.
inline constexpr uint32_t kMaxElements = 0xFFFFFFFFu / sizeof(void*);

// "<class QL::LControl,1,0>": the template arguments as the array's
// diagnostics spell them.
std::string ArgumentsText(const std::string& elementType, unsigned int g, unsigned int k);

// The out-of-range throws of RemoveItem, one per interface.
[[noreturn]] void ThrowConstRemoveItemOutOfRange(const std::string& arguments);
[[noreturn]] void ThrowRemoveItemOutOfRange(const std::string& arguments);

} // namespace RCPtrArrayDetail

template <class T, unsigned int G = 1, unsigned int K = 0>
class ConstRCPtrArray : public IArray<ConstRCPtr<T>>,
                        public BufferT<G * sizeof(T*), K * sizeof(T*), 8, T**, &GetSystemAllocator>
{
    static_assert(G > 0, "the granularity is at least one element");

protected:
    using Storage = BufferT<G * sizeof(T*), K * sizeof(T*), 8, T**, &GetSystemAllocator>;
    using Item = ConstRCPtr<T>;
    // Slots are built as the wider smart pointer so that both views of an
    // array see objects of their own kind.
    using Slot = RCPtr<T>;

public:
    using typename IArray<ConstRCPtr<T>>::Position;
    using typename IArray<ConstRCPtr<T>>::Iterator;

    // `capacity` elements are reserved first when it exceeds `count`; then
    // the array holds `count` null slots.
    explicit ConstRCPtrArray(uint32_t count = 0, uint32_t capacity = 0)
        : Storage(ByteSize(count), capacity > count ? ByteSize(capacity) : 0, true)
    {
        ConstructNull(0, SlotCount());
    }

    // Arrays are owned by one object; copies of owners copy elements
    // themselves (SetItems).
    ConstRCPtrArray(const ConstRCPtrArray&) = delete;
    ConstRCPtrArray& operator=(const ConstRCPtrArray&) = delete;

    // Every element is released, lowest index first.
    ~ConstRCPtrArray() override { ConstRCPtrArray::SetCount(0); }

    uint32_t GetCount() const override { return SlotCount(); }

    // Shrinking releases the dropped elements in index order; growing adds null slots.
    int32_t SetCount(uint32_t count) override
    {
        const uint32_t current = SlotCount();
        if (count < current)
            return ConstRCPtrArray::RemoveItems(count, current - count);
        if (count == current)
            return static_cast<int32_t>(count);
        if (count > RCPtrArrayDetail::kMaxElements || count > IArray<Item>::MaxCount)
            return E_OUTOFMEMORY;
        Storage::SetSize(ByteSize(count));
        ConstructNull(current, count - current);
        return static_cast<int32_t>(count);
    }

    // n null slots before index: the new count, the count when n is 0, or
    // E_INVALIDARG (nothing changed) for an index beyond the count.
    int32_t InsertItems(uint32_t index, uint32_t n) override
    {
        const uint32_t current = SlotCount();
        if (n == 0)
            return static_cast<int32_t>(current);
        if (index > current)
            return E_INVALIDARG;
        const uint64_t total = uint64_t{current} + n;
        if (total > RCPtrArrayDetail::kMaxElements || total > IArray<Item>::MaxCount)
            return E_OUTOFMEMORY;
        if (index == current)
            return ConstRCPtrArray::SetCount(static_cast<uint32_t>(total));
        Storage::SetSize(ByteSize(static_cast<uint32_t>(total)));
        // Slots are relocated as bare pointers: their references move with them.
        char* bytes = Storage::GetBytes();
        std::memmove(bytes + ByteSize(index + n), bytes + ByteSize(index), ByteSize(current - index));
        ConstructNull(index, n);
        return static_cast<int32_t>(total);
    }

    // The end state of n calls of RemoveItem(index), in one pass: the range
    // leaves the array with one block move, the storage ends as those calls
    // would leave it, and the removed elements are then released in index
    // order (the array no longer holds any of them). A range running past the
    // end removes up to the end and then throws the out-of-range exception;
    // the first index elements stay.
    int32_t RemoveItems(uint32_t index, uint32_t n) override
    {
        const uint32_t count = SlotCount();
        if (n == 0)
            return static_cast<int32_t>(count);
        if (index >= count)
            RCPtrArrayDetail::ThrowConstRemoveItemOutOfRange(Arguments());
        const uint32_t removedCount = std::min(n, count - index);
        std::vector<Slot> removed;
        removed.reserve(removedCount);
        for (uint32_t i = 0; i < removedCount; ++i)
            removed.push_back(std::move(SlotAt(index + i)));  // the slots are null now
        char* bytes = Storage::GetBytes();
        const uint32_t rest = count - index - removedCount;
        std::memmove(bytes + ByteSize(index), bytes + ByteSize(index + removedCount), ByteSize(rest));
        // The moved pointers leave nulls behind, so that a failed shrink
        // cannot leave one reference in two slots.
        ConstructNull(index + rest, removedCount);
        Storage::ShrinkInSteps(ByteSize(count - removedCount), static_cast<uint32_t>(sizeof(T*)));
        for (Slot& slot : removed)
            slot = nullptr;  // released lowest index first
        if (removedCount < n)
            RCPtrArrayDetail::ThrowConstRemoveItemOutOfRange(Arguments());
        return static_cast<int32_t>(SlotCount());
    }

    // Stores a reference to item at index (null slots opened before it): the
    // index, or the negative result of InsertItems.
    int32_t InsertItem(uint32_t index, const Item& item) override
    {
        // A counted copy first: item may live in this array, which moves.
        Item copy(item);
        const int32_t result = ConstRCPtrArray::InsertItems(index, 1);
        if (result < 0)
            return result;
        ItemAt(index) = std::move(copy);
        return static_cast<int32_t>(index);
    }

    // Moves the element at index into out (its reference with it) and closes
    // the gap: the count afterwards. An index at or beyond the count throws
    // the out-of-range exception and leaves the array and out as they were.
    int32_t RemoveItem(uint32_t index, Item& out) override
    {
        if (index >= SlotCount())
            RCPtrArrayDetail::ThrowConstRemoveItemOutOfRange(Arguments());
        return TakeItem(index, out);
    }

    // Moves the last element into out: the count afterwards, or E_FAIL with
    // out null when the array is empty.
    int32_t RemoveLastItem(Item& out) override { return TakeLastItem(out); }

    // Exchanges two slots; no reference changes hands. E_INVALIDARG for an
    // index not below the count.
    QLRESULT SwapItems(uint32_t a, uint32_t b) override
    {
        const uint32_t count = SlotCount();
        if (a >= count || b >= count)
            return E_INVALIDARG;
        std::swap(ItemAt(a), ItemAt(b));  // moves: no count changes
        return S_OK;
    }

    Item& GetAt(uint32_t index) override { return SlotAt(index); }
    const Item& GetAt(uint32_t index) const { return SlotAt(index); }

    // The first slot, or null when no storage is allocated.
    Item* GetData() override { return Slots(); }
    const Item* GetData() const override { return Slots(); }

protected:
    // The slots held, whatever a derived class counts in GetCount.
    uint32_t SlotCount() const { return Storage::GetSize() / sizeof(T*); }

    static uint32_t ByteSize(uint32_t count)
    {
        if (count > RCPtrArrayDetail::kMaxElements)
            ThrowBadAlloc();
        return count * static_cast<uint32_t>(sizeof(T*));
    }

    Slot* Slots() const
    {
        static_assert(RCPtrArrayDetail::kSlotIsOnePointer<T>, "a slot must be exactly one object pointer");
        return std::launder(reinterpret_cast<Slot*>(Storage::GetBytes()));
    }

    Slot& SlotAt(uint32_t index) const { return Slots()[index]; }
    // The slot seen as the read-only pointer, for stores of read-only pointers.
    Item& ItemAt(uint32_t index) const { return SlotAt(index); }

    void ConstructNull(uint32_t first, uint32_t n)
    {
        char* bytes = Storage::GetBytes();
        for (uint32_t i = 0; i < n; ++i)
            new (bytes + ByteSize(first + i)) Slot();
    }

    // Shared by both interfaces' RemoveItem once the index is known to be in
    // range. The element leaves the array before out lets go of its old
    // object, so whatever that release does sees a consistent array.
    template <class P>
    int32_t TakeItem(uint32_t index, P& out)
    {
        const uint32_t count = SlotCount();
        Slot taken(std::move(SlotAt(index)));  // the slot is null now
        char* bytes = Storage::GetBytes();
        std::memmove(bytes + ByteSize(index), bytes + ByteSize(index + 1), ByteSize(count - index - 1));
        // The last slot's pointer has moved down; leave a null behind it so
        // that a failed shrink cannot leave one reference in two slots.
        new (bytes + ByteSize(count - 1)) Slot();
        Storage::SetSize(ByteSize(count - 1));
        out = std::move(taken);
        return static_cast<int32_t>(SlotCount());
    }

    template <class P>
    int32_t TakeLastItem(P& out)
    {
        out = nullptr;
        const uint32_t count = SlotCount();
        if (count == 0)
            return E_FAIL;
        return TakeItem(count - 1, out);
    }

    // The class's template arguments for its diagnostics.
    static std::string Arguments() { return RCPtrArrayDetail::ArgumentsText(TypeName<T>(), G, K); }
};

} // namespace QL
