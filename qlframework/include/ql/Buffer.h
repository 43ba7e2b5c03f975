#pragma once
// Byte buffers: the interface IBuffer, the storage template BufferT that every
// growable container keeps its elements in, and the reference-counted buffer
// LBufferT behind the strings' characters.
//
// Growth is exact: the capacity is the size rounded up to the granularity G,
// never a multiple of the old capacity, and a buffer gives memory back as soon
// as more than its spare threshold S (K, or G - 1 when K is 0) would lie idle.
// A failed allocation throws QL's bad_alloc and leaves the buffer as it was.
#include <ql/Allocator.h>
#include <ql/Exception.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace QL {

class IBuffer
{
public:
    // Bytes in use.
    virtual uint32_t GetSize() const = 0;
    // Replaces the storage by a block for `bytes` bytes, contents not kept;
    // returns `bytes`.
    virtual uint32_t Allocate(uint32_t bytes) = 0;
    // Resizes keeping the contents up to the smaller size; returns `bytes`.
    virtual uint32_t SetSize(uint32_t bytes) = 0;
    // Sets `count` bytes from byte `offset` (a negative count: to the end).
    // E_INVALIDARG, and nothing written, when the range passes the size.
    virtual QLRESULT FillBytes(uint8_t value, uint32_t offset, int32_t count) = 0;
    // The same with `count` 16-bit words written from any byte offset.
    virtual QLRESULT FillWords(uint16_t value, uint32_t offset, int32_t count) = 0;
    // Bytes reserved.
    virtual uint32_t GetCapacity() const = 0;
    // The first byte; null when there is no storage. Virtual under its own
    // name so that arrays can derive from a buffer and still declare their
    // typed GetData.
    virtual char* GetBytes() const = 0;

    // The first byte, for holders that see the buffer through this interface.
    char* GetData() const { return GetBytes(); }

protected:
    // Buffers are owned by their class or by reference counting, never
    // deleted through this interface.
    ~IBuffer() = default;
};

namespace BufferDetail {

// n rounded up to a multiple of g; throws bad_alloc when that passes 32 bits.
uint32_t RoundUp(uint32_t n, uint32_t g);

// The range of a fill of `count` units of `unit` bytes from byte `offset` of
// a `size`-byte store. Returns false when it passes the end; a negative count
// runs to the end (whole units only).
bool FillRange(uint32_t size, uint32_t offset, int32_t count, uint32_t unit, uint32_t& bytes);

// The fills of IBuffer over any byte store; shared by every buffer and by
// arrays that keep a few elements outside their buffer.
QLRESULT FillBytes(char* data, uint32_t size, uint8_t value, uint32_t offset, int32_t count);
QLRESULT FillWords(char* data, uint32_t size, uint16_t value, uint32_t offset, int32_t count);

// Allocator results, checked: a null result throws bad_alloc.
void* Allocate(IAllocator* allocator, uint32_t bytes);
void* Reallocate(IAllocator* allocator, void* block, uint32_t bytes);

} // namespace BufferDetail

// G: granularity in bytes (the capacity stays a multiple of it); K: spare
// bytes kept before memory is given back; A: unused; T: the owner's element
// pointer type, which only types the data pointer; Alloc: the allocator.
template <unsigned int G, unsigned int K, unsigned int A, class T, AllocatorAccessor Alloc = &GetSystemAllocator>
class BufferT : public virtual IBuffer
{
    static_assert(G > 0, "the granularity must be at least one byte");
    static_assert(std::is_pointer_v<T>, "T is the element pointer type");

public:
    // Spare bytes a buffer may keep beyond its size after SetSize.
    static constexpr uint32_t Spare = K != 0 ? K : G - 1;

    // A block of exactly `reserve` bytes (not rounded) is taken first when
    // reserve exceeds size; then the size is set by the ordinary rule.
    explicit BufferT(uint32_t size = 0, uint32_t reserve = 0, bool zeroFill = false)
    {
        if (reserve > size) {
            m_allocation = BufferDetail::Allocate(Alloc(), reserve);
            m_data = static_cast<T>(m_allocation);
            m_capacity = reserve;
        }
        try {
            SetSize(size);
        } catch (...) {
            Release();
            throw;
        }
        if (zeroFill && size > 0)
            std::memset(m_allocation, 0, size);
    }

    // Owners copy their elements themselves where they are copied at all.
    BufferT(const BufferT&) = delete;
    BufferT& operator=(const BufferT&) = delete;

    virtual ~BufferT() { Release(); }

    uint32_t GetSize() const override { return m_size; }
    uint32_t GetCapacity() const override { return m_capacity; }
    char* GetBytes() const override { return static_cast<char*>(m_allocation); }

    // The contents typed as the owner's elements.
    T GetData() const { return m_data; }

    uint32_t Allocate(uint32_t bytes) override
    {
        if (bytes == 0) {
            Release();
            return 0;
        }
        const uint32_t rounded = BufferDetail::RoundUp(bytes, G);
        if (rounded != m_capacity) {
            // The new block first: a failure leaves the old one in place.
            void* block = BufferDetail::Allocate(Alloc(), rounded);
            if (m_allocation)
                Alloc()->Free(m_allocation);
            SetBlock(block, rounded);
        }
        m_size = bytes;
        return bytes;
    }

    uint32_t SetSize(uint32_t bytes) override
    {
        if (m_capacity == 0)
            return Allocate(bytes);
        if (bytes > m_capacity || m_capacity - bytes > Spare) {
            if (bytes == 0) {
                // A resize to nothing frees the block; realloc(p, 0) is not
                // portable.
                Release();
                return 0;
            }
            const uint32_t rounded = BufferDetail::RoundUp(bytes, G);
            SetBlock(BufferDetail::Reallocate(Alloc(), m_allocation, rounded), rounded);
        }
        m_size = bytes;
        return bytes;
    }

    // Shrinks to `bytes` with the end state of SetSize called for every size
    // from the current one down to `bytes` in steps of `step` bytes (the
    // capacity those calls would leave), but with at most one reallocation.
    void ShrinkInSteps(uint32_t bytes, uint32_t step)
    {
        if (bytes >= m_size || step == 0) {
            SetSize(bytes);
            return;
        }
        uint32_t capacity = m_capacity;
        for (uint32_t size = m_size; size > bytes && capacity != 0;) {
            size = size - bytes >= step ? size - step : bytes;
            if (capacity - size > Spare)
                capacity = size == 0 ? 0 : BufferDetail::RoundUp(size, G);
        }
        if (capacity == 0) {
            Release();
            return;
        }
        if (capacity != m_capacity)
            SetBlock(BufferDetail::Reallocate(Alloc(), m_allocation, capacity), capacity);
        m_size = bytes;
    }

    QLRESULT FillBytes(uint8_t value, uint32_t offset, int32_t count) override
    {
        return BufferDetail::FillBytes(GetBytes(), m_size, value, offset, count);
    }

    QLRESULT FillWords(uint16_t value, uint32_t offset, int32_t count) override
    {
        return BufferDetail::FillWords(GetBytes(), m_size, value, offset, count);
    }

private:
    void SetBlock(void* block, uint32_t capacity)
    {
        m_allocation = block;
        m_data = static_cast<T>(block);
        m_capacity = capacity;
    }

    // Gives the block back and leaves no storage.
    void Release()
    {
        if (m_allocation)
            Alloc()->Free(m_allocation);
        SetBlock(nullptr, 0);
        m_size = 0;
    }

    T m_data = nullptr;
    uint32_t m_size = 0;
    void* m_allocation = nullptr;
    uint32_t m_capacity = 0;
};

// A reference-counted byte buffer, always held by ConstRCPtr<LIBuffer>. A
// shared buffer is read-only; writers take a private copy first.
class LIBuffer : public virtual IBuffer, public virtual LRefCountedObject
{
public:
    // A new buffer of exactly newSize zeroed bytes into which the bytes from
    // `offset` of this one are copied, as many as fit.
    virtual ConstRCPtr<LIBuffer> CreateResizedCopy(uint32_t newSize, uint32_t offset) const = 0;
    // A new buffer of this size holding these bytes.
    ConstRCPtr<LRefCountedObject> CreateCopy() const override = 0;

protected:
    ~LIBuffer() override = default;
};

template <unsigned int G, unsigned int K, unsigned int A, class T, AllocatorAccessor Alloc = &GetSystemAllocator>
class LBufferT : public BufferT<G, K, A, T, Alloc>, public LIBuffer
{
    using Storage = BufferT<G, K, A, T, Alloc>;

public:
    // A new buffer held by one reference.
    static ConstRCPtr<LIBuffer> Create(uint32_t size, uint32_t reserve = 0, bool zeroFill = true)
    {
        LBufferT* buffer = new (std::nothrow) LBufferT(size, reserve, zeroFill);
        if (!buffer)
            ThrowBadAlloc();
        return ConstRCPtr<LIBuffer>(buffer);
    }

    ConstRCPtr<LRefCountedObject> CreateCopy() const override
    {
        const uint32_t size = Storage::GetSize();
        ConstRCPtr<LIBuffer> copy = Create(size, 0, true);
        if (size > 0)
            std::memcpy(copy->GetBytes(), Storage::GetBytes(), size);
        return copy;
    }

    ConstRCPtr<LIBuffer> CreateResizedCopy(uint32_t newSize, uint32_t offset) const override
    {
        ConstRCPtr<LIBuffer> copy = Create(newSize, 0, true);
        const uint32_t size = Storage::GetSize();
        if (offset < size) {
            const uint32_t available = size - offset;
            const uint32_t count = newSize < available ? newSize : available;
            if (count > 0)
                std::memcpy(copy->GetBytes(), Storage::GetBytes() + offset, count);
        }
        return copy;
    }

    // One name for each buffer operation (the storage implements them).
    using Storage::Allocate;
    using Storage::FillBytes;
    using Storage::FillWords;
    using Storage::GetBytes;
    using Storage::GetCapacity;
    using Storage::GetData;
    using Storage::GetSize;
    using Storage::SetSize;

protected:
    LBufferT(uint32_t size, uint32_t reserve, bool zeroFill) : Storage(size, reserve, zeroFill) {}
    ~LBufferT() override = default;
};

} // namespace QL
