#pragma once
// The allocator behind every growable container of the framework. Buffers
// name the accessor of their allocator as a template argument and ask it
// afresh whenever they need memory.
#include <cstddef>

namespace QL {

class IAllocator
{
public:
    // A new block of at least `bytes` bytes; null when memory is exhausted.
    virtual void* Allocate(size_t bytes) = 0;
    // A new zero-filled block of count * size bytes; null when exhausted.
    virtual void* AllocateZeroed(size_t count, size_t size) = 0;
    // Resizes a block keeping its leading bytes; it may move. Null when
    // exhausted, and the old block is then still valid.
    virtual void* Reallocate(void* block, size_t bytes) = 0;
    virtual void Free(void* block) = 0;

protected:
    // Allocators are process-wide and never deleted through this interface.
    ~IAllocator() = default;
};

// The run-time library's heap.
class SystemAllocator final : public IAllocator
{
public:
    void* Allocate(size_t bytes) override;
    void* AllocateZeroed(size_t count, size_t size) override;
    void* Reallocate(void* block, size_t bytes) override;
    void Free(void* block) override;
};

// The process-wide system allocator, built on first use and never destroyed
// (buffers of global objects may still free memory after main returns).
IAllocator* GetSystemAllocator();

// How buffer templates name their allocator: the address of an accessor.
using AllocatorAccessor = IAllocator* (*)();

} // namespace QL
