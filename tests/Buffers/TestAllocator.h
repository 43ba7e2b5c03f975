#pragma once
// An allocator for tests: counts its blocks and can be told to refuse.
#include <ql/Allocator.h>

#include <cstddef>

#include <gtest/gtest.h>

class TestAllocator : public QL::IAllocator
{
public:
    void* Allocate(size_t bytes) override;
    void* AllocateZeroed(size_t count, size_t size) override;
    void* Reallocate(void* block, size_t bytes) override;
    void Free(void* block) override;

    // Every request from now on returns null, as an exhausted heap does.
    bool failing = false;
    int allocations = 0;
    int reallocations = 0;
    int frees = 0;
    int live = 0;  // blocks handed out and not yet freed

    void Reset();
};

// The accessor buffer templates take; one allocator per process.
QL::IAllocator* GetTestAllocator();
TestAllocator& TheTestAllocator();

// Tests that use the test allocator start from fresh counters.
class WithTestAllocator : public ::testing::Test
{
protected:
    void SetUp() override { TheTestAllocator().Reset(); }
    void TearDown() override { TheTestAllocator().failing = false; }
    TestAllocator& allocator = TheTestAllocator();
};
