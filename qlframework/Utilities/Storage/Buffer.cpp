#include <ql/Buffer.h>

#include <cstring>

namespace QL::BufferDetail {

uint32_t RoundUp(uint32_t n, uint32_t g)
{
    const uint64_t rounded = (uint64_t{n} + g - 1) / g * g;
    if (rounded > UINT32_MAX)
        ThrowBadAlloc();
    return static_cast<uint32_t>(rounded);
}

bool FillRange(uint32_t size, uint32_t offset, int32_t count, uint32_t unit, uint32_t& bytes)
{
    if (count < 0) {
        if (offset > size)
            return false;
        bytes = (size - offset) / unit * unit;
        return true;
    }
    // In 64 bits: offset + count must not wrap past the check.
    const uint64_t wanted = uint64_t{static_cast<uint32_t>(count)} * unit;
    if (offset + wanted > size)
        return false;
    bytes = static_cast<uint32_t>(wanted);
    return true;
}

QLRESULT FillBytes(char* data, uint32_t size, uint8_t value, uint32_t offset, int32_t count)
{
    uint32_t bytes = 0;
    if (!FillRange(size, offset, count, 1, bytes))
        return E_INVALIDARG;
    if (bytes > 0)
        std::memset(data + offset, value, bytes);
    return S_OK;
}

QLRESULT FillWords(char* data, uint32_t size, uint16_t value, uint32_t offset, int32_t count)
{
    uint32_t bytes = 0;
    if (!FillRange(size, offset, count, 2, bytes))
        return E_INVALIDARG;
    if (bytes == 0)
        return S_OK;
    char* at = data + offset;
    if (value == 0) {
        std::memset(at, 0, bytes);
        return S_OK;
    }
    // The offset may be odd: copy each word byte-wise.
    for (uint32_t i = 0; i < bytes; i += 2)
        std::memcpy(at + i, &value, 2);
    return S_OK;
}

void* Allocate(IAllocator* allocator, uint32_t bytes)
{
    void* block = allocator->Allocate(bytes);
    if (!block)
        ThrowBadAlloc();
    return block;
}

void* Reallocate(IAllocator* allocator, void* block, uint32_t bytes)
{
    void* moved = allocator->Reallocate(block, bytes);
    if (!moved)
        ThrowBadAlloc();
    return moved;
}

} // namespace QL::BufferDetail
