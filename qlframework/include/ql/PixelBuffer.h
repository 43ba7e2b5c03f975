#pragma once
// Pixel stores: the access interface IPixelBuffer<T> and the reference-
// counted store LPixelBuffer<T>, whose rows lie top to bottom in a counted
// byte buffer. The glyph renderer keeps its one-byte-a-pixel bitmaps in them.
#include <ql/Buffer.h>
#include <ql/Exception.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/TypeName.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace QL {

template <class T>
class IPixelBuffer
{
public:
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Bytes from one row to the next.
    virtual int32_t GetStride() const = 0;
    virtual const T* GetPixelAddress(int32_t x, int32_t y) const
    {
        return const_cast<IPixelBuffer*>(this)->GetPixelAddress(x, y);
    }
    // The pixel at (x, y), or null when it lies outside the store.
    virtual T* GetPixelAddress(int32_t x, int32_t y) = 0;

protected:
    ~IPixelBuffer() = default;
};

template <class T>
class LPixelBuffer : public IPixelBuffer<T>, public virtual LRefCountedObject
{
public:
    using Store = LBufferT<1, 0, 8, char*>;

    // A store of height * stride bytes. With initialData its bytes are copied
    // from there; without, a stride of 0 becomes the width rounded up to a
    // multiple of 16 and the store is zeroed. Negative dimensions are refused.
    static ConstRCPtr<LPixelBuffer> Create(int32_t width, int32_t height, int32_t stride,
                                           const void* initialData = nullptr)
    {
        if (width < 0 || height < 0 || stride < 0)
            QL_THROW_INVALID_ARGUMENT("QL::LPixelBuffer<" + TypeName<T>() + ">::Create", "Negative dimension");
        int64_t rowBytes = stride;
        if (!initialData && rowBytes == 0)
            rowBytes = (int64_t{width} * static_cast<int64_t>(sizeof(T)) + 15) / 16 * 16;
        const int64_t bytes = rowBytes * height;
        if (rowBytes > INT32_MAX || bytes > UINT32_MAX)
            ThrowBadAlloc();
        ConstRCPtr<LIBuffer> store = Store::Create(static_cast<uint32_t>(bytes), 0, initialData == nullptr);
        if (initialData && bytes > 0)
            std::memcpy(store->GetData(), initialData, static_cast<size_t>(bytes));
        LPixelBuffer* buffer = new (std::nothrow) LPixelBuffer(width, height, static_cast<int32_t>(rowBytes), store);
        if (!buffer)
            ThrowBadAlloc();
        return ConstRCPtr<LPixelBuffer>(buffer);
    }

    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    int32_t GetStride() const override { return m_stride; }

    using IPixelBuffer<T>::GetPixelAddress;
    // Null for negative coordinates as well: they would address memory
    // before the store.
    T* GetPixelAddress(int32_t x, int32_t y) override
    {
        if (x < 0 || y < 0)
            return nullptr;
        const int64_t offset = int64_t{x} * static_cast<int64_t>(sizeof(T)) + int64_t{y} * m_stride;
        if (offset + static_cast<int64_t>(sizeof(T)) > static_cast<int64_t>(m_store->GetSize()))
            return nullptr;
        return reinterpret_cast<T*>(m_store->GetData() + offset);
    }

    // The byte store, for code that copies whole rows.
    const ConstRCPtr<LIBuffer>& GetStore() const { return m_store; }

protected:
    LPixelBuffer(int32_t width, int32_t height, int32_t stride, ConstRCPtr<LIBuffer> store)
        : m_width(width), m_height(height), m_stride(stride), m_store(std::move(store))
    {
    }
    ~LPixelBuffer() override = default;

private:
    int32_t m_width;
    int32_t m_height;
    int32_t m_stride;
    ConstRCPtr<LIBuffer> m_store;
};

} // namespace QL
