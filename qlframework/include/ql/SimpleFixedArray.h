#pragma once
// An array of at most N elements stored inside its owner; it never allocates.
// Growing past N is clamped (SetCount) or refused (InsertItems).
#include <ql/Array.h>
#include <ql/TypeName.h>

#include <algorithm>

namespace QL {

template <class T, unsigned int N>
class SimpleFixedArray : public IArray<T>
{
    static_assert(N > 0 && N <= IArray<T>::MaxCount, "N must be a positive count");

public:
    using IArray<T>::GetAt;

    uint32_t GetCount() const override { return m_count; }
    uint32_t GetMaxCount() const override { return N; }

    // Checked: an index not below the count throws the framework's
    // out-of-range exception instead of reaching outside the array.
    T& GetAt(uint32_t index) override
    {
        if (index >= m_count)
            ArrayDetail::ThrowIndexOutOfRange(
                "QL::SimpleFixedArray<" + TypeName<T>() + "," + std::to_string(N) + ">::GetAt", index, m_count);
        return m_items[index];
    }

    // Clamped to N. Elements that come back into use keep what they last held.
    int32_t SetCount(uint32_t count) override
    {
        m_count = std::min<uint32_t>(count, N);
        return static_cast<int32_t>(m_count);
    }

    // The inserted elements are not cleared; InsertItem assigns its item.
    int32_t InsertItems(uint32_t index, uint32_t n) override
    {
        if (n == 0)
            return static_cast<int32_t>(m_count);
        if (index > m_count || uint64_t{m_count} + n > N)
            return E_INVALIDARG;
        if (index == m_count)
            return SetCount(m_count + n);
        std::move_backward(m_items + index, m_items + m_count, m_items + m_count + n);
        m_count += n;
        return static_cast<int32_t>(m_count);
    }

    int32_t RemoveItems(uint32_t index, uint32_t n) override
    {
        if (n == 0)
            return static_cast<int32_t>(m_count);
        if (uint64_t{index} + n > m_count)
            return E_INVALIDARG;
        std::move(m_items + index + n, m_items + m_count, m_items + index);
        return SetCount(m_count - n);
    }

    const T* GetData() const override { return m_items; }
    T* GetData() override { return m_items; }

private:
    uint32_t m_count = 0;
    // Zeroed once, so no element ever reads as indeterminate memory.
    T m_items[N]{};
};

} // namespace QL
