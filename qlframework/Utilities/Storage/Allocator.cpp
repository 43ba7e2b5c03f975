#include <ql/Allocator.h>

#include <cstdlib>
#include <new>

namespace QL {

void* SystemAllocator::Allocate(size_t bytes)
{
    return std::malloc(bytes);
}

void* SystemAllocator::AllocateZeroed(size_t count, size_t size)
{
    return std::calloc(count, size);
}

void* SystemAllocator::Reallocate(void* block, size_t bytes)
{
    return std::realloc(block, bytes);
}

void SystemAllocator::Free(void* block)
{
    std::free(block);
}

IAllocator* GetSystemAllocator()
{
    // Placement into static storage: the object is never destroyed, so it
    // outlives every global that still frees memory during exit.
    alignas(SystemAllocator) static unsigned char storage[sizeof(SystemAllocator)];
    static IAllocator* const allocator = new (storage) SystemAllocator();
    return allocator;
}

} // namespace QL
