#pragma once
// Arrays of plain values (numbers, flags, raw pointers, rectangles) kept in a
// byte buffer: ArrayBuffer, and ArrayBufferM, which keeps up to M elements
// inline and goes to the buffer only above that. New elements are zeroed.
//
// G and K are the growth granularity and the slack in elements; the buffer
// works in bytes, so its arguments are multiplied by the element size.
#include <ql/Array.h>
#include <ql/Buffer.h>
#include <ql/TypeName.h>

#include <cstring>
#include <new>
#include <string>
#include <type_traits>

namespace QL {

template <class T, unsigned int G = 1, unsigned int K = 0, unsigned int Z = 1, unsigned int A = 8,
          AllocatorAccessor Alloc = &GetSystemAllocator>
class ArrayBuffer : public IArray<T>, public BufferT<G * sizeof(T), K * sizeof(T), A, T*, Alloc>
{
    static_assert(std::is_trivially_copyable_v<T>, "ArrayBuffer moves its elements as bytes");

protected:
    using Storage = BufferT<G * sizeof(T), K * sizeof(T), A, T*, Alloc>;

public:
    using IArray<T>::GetAt;
    using IArray<T>::MaxCount;

    ArrayBuffer() : Storage(0, 0, false) {}
    // Element by element; the buffer itself is never shared.
    ArrayBuffer(const ArrayBuffer& other) : IArray<T>(), Storage(0, 0, false) { CopyFrom(other); }
    ArrayBuffer& operator=(const ArrayBuffer& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    uint32_t GetCount() const override { return Storage::GetSize() / sizeof(T); }

    // Checked: an index not below the count throws the framework's
    // out-of-range exception instead of reaching outside the array.
    T& GetAt(uint32_t index) override
    {
        const uint32_t count = GetCount();
        if (index >= count)
            ArrayDetail::ThrowIndexOutOfRange("QL::ArrayBuffer<" + TypeName<T>() + ">::GetAt", index, count);
        return GetData()[index];
    }

    int32_t SetCount(uint32_t count) override
    {
        const uint32_t before = GetCount();
        const int32_t result = ResizeBuffer(count);
        if (result >= 0 && count > before)
            Zero(before, count - before);
        return result;
    }

    int32_t InsertItems(uint32_t index, uint32_t n) override
    {
        const uint32_t count = GetCount();
        if (n == 0)
            return static_cast<int32_t>(count);
        if (index > count)
            return E_INVALIDARG;
        if (uint64_t{count} + n > MaxCount)
            return E_OUTOFMEMORY;
        if (index == count)
            return SetCount(count + n);
        const int32_t result = ResizeBuffer(count + n);
        if (result < 0)
            return result;
        T* data = GetData();
        std::memmove(data + index + n, data + index, size_t{count - index} * sizeof(T));
        Zero(index, n);
        return static_cast<int32_t>(count + n);
    }

    int32_t RemoveItems(uint32_t index, uint32_t n) override
    {
        const uint32_t count = GetCount();
        if (n == 0)
            return static_cast<int32_t>(count);
        if (uint64_t{index} + n > count)
            return E_INVALIDARG;
        T* data = GetData();
        std::memmove(data + index, data + index + n, size_t{count - index - n} * sizeof(T));
        return ResizeBuffer(count - n);
    }

    const T* GetData() const override { return const_cast<ArrayBuffer*>(this)->GetData(); }
    T* GetData() override { return Storage::GetData(); }

    // Sets the storage to `count` elements, keeping the leading ones: the new
    // count, or E_OUTOFMEMORY (array unchanged) when it cannot be had.
    virtual int32_t ResizeBuffer(uint32_t count)
    {
        if (count > MaxCount || uint64_t{count} * sizeof(T) > UINT32_MAX)
            return E_OUTOFMEMORY;
        try {
            return static_cast<int32_t>(Storage::SetSize(count * static_cast<uint32_t>(sizeof(T))) / sizeof(T));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

protected:
    // Zeroes n elements from index through the buffer's fills (words for
    // even element sizes), which classes keeping elements elsewhere redirect.
    void Zero(uint32_t index, uint32_t n)
    {
        uint64_t bytes = uint64_t{n} * sizeof(T);
        uint32_t offset = index * static_cast<uint32_t>(sizeof(T));
        // A fill counts in signed 32 bits: zero in pieces that fit.
        constexpr uint64_t piece = 0x7FFFFFFEu;
        while (bytes > 0) {
            const uint32_t chunk = static_cast<uint32_t>(bytes < piece ? bytes : piece);
            if constexpr (sizeof(T) % 2 == 0)
                this->FillWords(0, offset, static_cast<int32_t>(chunk / 2));
            else
                this->FillBytes(0, offset, static_cast<int32_t>(chunk));
            offset += chunk;
            bytes -= chunk;
        }
    }

    // Called from the constructors and assignments of this class and of
    // derived ones, so that their own storage rule applies.
    void CopyFrom(const IArray<T>& other)
    {
        const uint32_t count = other.GetCount();
        if (SetCount(count) != static_cast<int32_t>(count))
            ThrowBadAlloc();
        if (count > 0)
            std::memcpy(GetData(), other.GetData(), size_t{count} * sizeof(T));
    }
};

// Up to M elements live in the array object itself and the buffer holds
// nothing; above M all live in the buffer and the inline count is 0.
template <class T, unsigned int M, unsigned int G = 1, unsigned int K = 0, unsigned int Z = 1, unsigned int A = 8,
          AllocatorAccessor Alloc = &GetSystemAllocator>
class ArrayBufferM : public ArrayBuffer<T, G, K, Z, A, Alloc>
{
    static_assert(M > 0, "ArrayBufferM keeps at least one element inline");
    using Base = ArrayBuffer<T, G, K, Z, A, Alloc>;
    using typename Base::Storage;

public:
    ArrayBufferM() = default;
    ArrayBufferM(const ArrayBufferM& other) : Base() { this->CopyFrom(other); }
    ArrayBufferM& operator=(const ArrayBufferM& other)
    {
        if (this != &other)
            this->CopyFrom(other);
        return *this;
    }

    uint32_t GetCount() const override
    {
        return m_inlineCount != 0 ? m_inlineCount : Storage::GetSize() / sizeof(T);
    }

    const T* GetData() const override { return const_cast<ArrayBufferM*>(this)->GetData(); }
    T* GetData() override { return GetCount() <= M ? m_inline : Storage::GetData(); }

    int32_t ResizeBuffer(uint32_t count) override
    {
        const uint32_t current = GetCount();
        if (current <= M && count <= M) {
            m_inlineCount = count;
            return static_cast<int32_t>(count);
        }
        if (current <= M) {
            // Moving out: a block for all of them, then the inline ones.
            if (count > Base::MaxCount || uint64_t{count} * sizeof(T) > UINT32_MAX)
                return E_OUTOFMEMORY;
            try {
                Storage::Allocate(count * static_cast<uint32_t>(sizeof(T)));
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
            std::memcpy(Storage::GetData(), m_inline, size_t{current} * sizeof(T));
            m_inlineCount = 0;
            return static_cast<int32_t>(count);
        }
        if (count <= M) {
            // Moving in: the leading elements, then the block goes.
            std::memcpy(m_inline, Storage::GetData(), size_t{count} * sizeof(T));
            m_inlineCount = count;
            Storage::Allocate(0);
            return static_cast<int32_t>(count);
        }
        return Base::ResizeBuffer(count);
    }

    // While the elements are inline the fills work on them, bounded by the
    // count; above M they are the buffer's own.
    QLRESULT FillBytes(uint8_t value, uint32_t offset, int32_t count) override
    {
        if (GetCount() <= M)
            return BufferDetail::FillBytes(InlineBytes(), InlineSize(), value, offset, count);
        return Storage::FillBytes(value, offset, count);
    }

    QLRESULT FillWords(uint16_t value, uint32_t offset, int32_t count) override
    {
        if (GetCount() <= M)
            return BufferDetail::FillWords(InlineBytes(), InlineSize(), value, offset, count);
        return Storage::FillWords(value, offset, count);
    }

private:
    char* InlineBytes() { return reinterpret_cast<char*>(m_inline); }
    uint32_t InlineSize() const { return m_inlineCount * static_cast<uint32_t>(sizeof(T)); }

    uint32_t m_inlineCount = 0;
    T m_inline[M]{};
};

} // namespace QL
