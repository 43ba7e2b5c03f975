#pragma once
// The framework's indexed collections: the walking interface IIterable<T>, the
// array interface IArray<T> with its shared default operations, and Array<T>,
// the array for element types with constructors (kept in a standard vector).
//
// Counts and indexes are unsigned 32-bit. Results that may carry a failure
// are signed: negative is a result code, anything else a count or an index.
#include <ql/QLResult.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace QL {

namespace ArrayDetail {

// The framework's out-of-range exception for an index not below the count,
// thrown by the arrays that check their indexes.
[[noreturn]] void ThrowIndexOutOfRange(const std::string& method, uint32_t index, uint32_t count);

} // namespace ArrayDetail

template <class T>
class IIterable
{
public:
    // An element's address, opaque to callers. Null in an empty collection.
    using Position = void*;

    // The collection walked and the place reached.
    struct Iterator {
        const IIterable* collection = nullptr;
        Position position = nullptr;
    };

    virtual uint32_t GetCount() const = 0;
    virtual Iterator& Begin(Iterator& out) const = 0;
    virtual Iterator& End(Iterator& out) const = 0;
    virtual const T& GetAtPosition(Position position) const = 0;
    virtual T& GetAtPosition(Position position) = 0;
    // The position n elements on (n may be negative), kept between the first
    // and the end position.
    virtual Position AdvancePosition(Position position, int32_t n) const = 0;
    virtual Position GetFirstPosition() const = 0;
    // One past the last element.
    virtual Position GetEndPosition() const = 0;

protected:
    ~IIterable() = default;
};

template <class T>
class IArray : public IIterable<T>
{
public:
    using typename IIterable<T>::Position;
    using typename IIterable<T>::Iterator;
    using IIterable<T>::GetCount;

    // The largest count any array may reach: results must stay positive.
    static constexpr uint32_t MaxCount = 2147483647u;

    virtual uint32_t GetMaxCount() const { return MaxCount; }

    Iterator& Begin(Iterator& out) const override
    {
        out.collection = this;
        out.position = GetFirstPosition();
        return out;
    }

    Iterator& End(Iterator& out) const override
    {
        out.collection = this;
        out.position = GetEndPosition();
        return out;
    }

    const T& GetAtPosition(Position position) const override
    {
        return const_cast<IArray*>(this)->GetAtPosition(position);
    }
    T& GetAtPosition(Position position) override { return *static_cast<T*>(position); }

    const T& GetAt(uint32_t index) const { return const_cast<IArray*>(this)->GetAt(index); }
    // No range check here; arrays that can check do.
    virtual T& GetAt(uint32_t index) { return GetData()[index]; }

    Position AdvancePosition(Position position, int32_t n) const override
    {
        const Position first = GetFirstPosition();
        if (!first)
            return nullptr;
        // Arithmetic on addresses as integers: the candidate may lie far
        // outside the array, where pointer arithmetic would be undefined.
        const auto base = reinterpret_cast<uintptr_t>(first);
        const auto span = static_cast<int64_t>(reinterpret_cast<uintptr_t>(GetEndPosition()) - base);
        const int64_t offset = static_cast<int64_t>(reinterpret_cast<uintptr_t>(position) - base) +
                               static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T));
        if (offset < 0)
            return first;
        if (offset > span)
            return GetEndPosition();
        return reinterpret_cast<Position>(base + static_cast<uintptr_t>(offset));
    }

    Position GetFirstPosition() const override
    {
        return GetCount() == 0 ? nullptr : const_cast<T*>(GetData());
    }

    Position GetEndPosition() const override
    {
        return GetCount() == 0 ? nullptr : const_cast<T*>(GetData()) + GetCount();
    }

    // The new count, or a failure code.
    virtual int32_t SetCount(uint32_t count) = 0;
    // Inserts n elements before index; the new count, or a failure code.
    virtual int32_t InsertItems(uint32_t index, uint32_t n) = 0;
    // Removes n elements from index; the new count, or a failure code.
    virtual int32_t RemoveItems(uint32_t index, uint32_t n) = 0;

    virtual QLRESULT RemoveAll() { return SetCount(0) == 0 ? S_OK : E_FAIL; }

    virtual int32_t InsertItem(uint32_t index, const T& item)
    {
        // The item may be one of our own elements, which the insertion moves.
        T copy(item);
        const int32_t result = InsertItems(index, 1);
        if (result >= 0)
            GetAt(index) = std::move(copy);
        return result;
    }

    // E_INVALIDARG, with `out` untouched, for an index not below the count.
    virtual int32_t RemoveItem(uint32_t index, T& out)
    {
        if (index >= GetCount())
            return E_INVALIDARG;
        out = GetAt(index);
        return RemoveItems(index, 1);
    }

    // Appends the source's elements in order: the new count, or E_FAIL when
    // the array cannot grow that far (it is then as it was).
    virtual int32_t AddItems(const IIterable<T>& source)
    {
        const uint32_t before = GetCount();
        const uint32_t n = source.GetCount();
        if (n == 0)
            return static_cast<int32_t>(before);
        if (static_cast<const IIterable<T>*>(this) == &source)
            return AddCopies(std::vector<T>(GetData(), GetData() + before));
        const uint64_t total = uint64_t{before} + n;
        if (total > GetMaxCount() || SetCount(static_cast<uint32_t>(total)) != static_cast<int64_t>(total)) {
            SetCount(before);
            return E_FAIL;
        }
        Iterator walk;
        source.Begin(walk);
        Position position = walk.position;
        for (uint32_t i = 0; i < n; ++i) {
            const Position next = source.AdvancePosition(position, 1);
            GetAt(before + i) = source.GetAtPosition(position);
            position = next;
        }
        return static_cast<int32_t>(total);
    }

    virtual int32_t AddItem(const T& item) { return InsertItem(GetCount(), item); }

    virtual int32_t RemoveLastItem(T& out) { return RemoveItem(GetCount() - 1, out); }

    // Replaces the contents by the source's elements (by nothing else when
    // the source is this array).
    virtual int32_t SetItems(const IIterable<T>& source)
    {
        if (static_cast<const IIterable<T>*>(this) == &source)
            return static_cast<int32_t>(GetCount());
        SetCount(0);
        return AddItems(source);
    }

    virtual QLRESULT SwapItems(uint32_t a, uint32_t b)
    {
        const uint32_t count = GetCount();
        if (a >= count || b >= count)
            return E_INVALIDARG;
        using std::swap;
        swap(GetAt(a), GetAt(b));
        return S_OK;
    }

    virtual const T* GetData() const { return const_cast<IArray*>(this)->GetData(); }
    virtual T* GetData() = 0;

    // Element by index, as GetAt.
    T& operator[](uint32_t index) { return GetAt(index); }
    const T& operator[](uint32_t index) const { return GetAt(index); }

    // Index of the first element equal to value (for pointers and smart
    // pointers: the same object), or -1.
    template <class V>
    int32_t IndexOf(const V& value) const
    {
        Iterator walk;
        Begin(walk);
        const Position end = GetEndPosition();
        int32_t index = 0;
        for (Position at = walk.position; at && at != end; at = AdvancePosition(at, 1), ++index) {
            if (GetAtPosition(at) == value)
                return index;
        }
        return -1;
    }

protected:
    ~IArray() = default;

private:
    int32_t AddCopies(const std::vector<T>& items)
    {
        const uint32_t before = GetCount();
        const uint64_t total = uint64_t{before} + items.size();
        if (total > GetMaxCount() || SetCount(static_cast<uint32_t>(total)) != static_cast<int64_t>(total)) {
            SetCount(before);
            return E_FAIL;
        }
        for (size_t i = 0; i < items.size(); ++i)
            GetAt(before + static_cast<uint32_t>(i)) = items[i];
        return static_cast<int32_t>(total);
    }
};

// The array for elements with constructors and destructors (strings, pairs,
// records); plain values may use it too.
template <class T>
class Array : public IArray<T>
{
    // The standard vector packs bools into bits and hands out no references.
    static_assert(!std::is_same_v<T, bool>, "use ArrayBuffer<bool> for flags");

public:
    Array() = default;
    Array(const Array&) = default;
    Array(Array&&) noexcept = default;
    Array& operator=(const Array&) = default;
    Array& operator=(Array&&) noexcept = default;
    virtual ~Array() = default;

    uint32_t GetCount() const override { return static_cast<uint32_t>(m_items.size()); }

    const T& GetAt(uint32_t index) const { return const_cast<Array*>(this)->GetAt(index); }
    T& GetAt(uint32_t index) override
    {
        if (index >= m_items.size())
            throw std::out_of_range("invalid vector<T> subscript");
        return m_items[index];
    }

    // New elements are value-initialised.
    int32_t SetCount(uint32_t count) override
    {
        if (count > IArray<T>::MaxCount)
            return E_OUTOFMEMORY;
        m_items.resize(count);
        return static_cast<int32_t>(count);
    }

    int32_t InsertItems(uint32_t index, uint32_t n) override
    {
        if (index > m_items.size())
            return E_INVALIDARG;
        if (uint64_t{GetCount()} + n > IArray<T>::MaxCount)
            return E_OUTOFMEMORY;
        m_items.insert(m_items.begin() + index, n, T());
        return static_cast<int32_t>(GetCount());
    }

    // Unlike the buffer arrays, an index at the end is refused even for n = 0.
    int32_t RemoveItems(uint32_t index, uint32_t n) override
    {
        if (index >= m_items.size() || uint64_t{index} + n > m_items.size())
            return E_INVALIDARG;
        m_items.erase(m_items.begin() + index, m_items.begin() + index + n);
        return static_cast<int32_t>(GetCount());
    }

    // The index of the new element, or E_INVALIDARG.
    int32_t InsertItem(uint32_t index, const T& item) override
    {
        if (index > m_items.size())
            return E_INVALIDARG;
        if (uint64_t{GetCount()} + 1 > IArray<T>::MaxCount)
            return E_OUTOFMEMORY;
        m_items.insert(m_items.begin() + index, item);
        return static_cast<int32_t>(index);
    }

    // Throws std::out_of_range for an index not below the count.
    int32_t RemoveItem(uint32_t index, T& out) override
    {
        out = GetAt(index);
        return RemoveItems(index, 1);
    }

    const T* GetData() const override { return const_cast<Array*>(this)->GetData(); }
    T* GetData() override { return m_items.empty() ? nullptr : m_items.data(); }

private:
    std::vector<T> m_items;
};

} // namespace QL
