#include "TestAllocator.h"

#include <cstdlib>

void* TestAllocator::Allocate(size_t bytes)
{
    if (failing)
        return nullptr;
    ++allocations;
    ++live;
    return std::malloc(bytes);
}

void* TestAllocator::AllocateZeroed(size_t count, size_t size)
{
    if (failing)
        return nullptr;
    ++allocations;
    ++live;
    return std::calloc(count, size);
}

void* TestAllocator::Reallocate(void* block, size_t bytes)
{
    if (failing)
        return nullptr;
    ++reallocations;
    return std::realloc(block, bytes);
}

void TestAllocator::Free(void* block)
{
    if (!block)
        return;
    ++frees;
    --live;
    std::free(block);
}

void TestAllocator::Reset()
{
    failing = false;
    allocations = reallocations = frees = live = 0;
}

TestAllocator& TheTestAllocator()
{
    static TestAllocator allocator;
    return allocator;
}

QL::IAllocator* GetTestAllocator()
{
    return &TheTestAllocator();
}
