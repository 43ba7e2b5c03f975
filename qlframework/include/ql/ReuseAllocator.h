#pragma once
// A pool of same-sized blocks for one class of small, short-lived objects (a
// parameter per mouse move, a work item per thread-pool job). The class's own
// operator new and operator delete are the pool's Allocate and Free:
//
//     static void* operator new(size_t size) { return Pool().Allocate(size); }
//     static void operator delete(void* pointer) { Pool().Free(pointer); }
//
// Blocks are never given back while the pool lives; the most recently freed
// block is handed out first. A request of another size (a derived class that
// inherits the operators) is served by the heap. Each block carries a header
// with its number; the header is as wide as the strictest fundamental
// alignment, so the object behind it is aligned for anything it may hold.
#include <ql/Buffer.h>
#include <ql/Exception.h>
#include <ql/Mutex.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace QL {

template <class T, unsigned int N>
class ReuseAllocator
{
    static_assert(N > 0, "the tables grow by at least one entry");
    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned classes cannot be pooled");

public:
    // The header in front of every block: the block's number, and whether it
    // holds an object. Heap blocks carry a number no pool block can have.
    struct alignas(std::max_align_t) Header {
        uint32_t number;
        uint32_t inUse;
    };
    static constexpr uint32_t kHeapBlock = 0xFFFFFFFFu;

    // With `locked`, every operation is guarded, so several threads may share
    // the pool; without, the pool belongs to one thread.
    explicit ReuseAllocator(bool locked) : m_lock(locked ? new Mutex : nullptr)
    {
        // Each table starts with room for N entries.
        m_blocks.SetSize(sizeof(Header*));
        m_blocks.SetSize(0);
        m_free.SetSize(sizeof(uint32_t));
        m_free.SetSize(0);
    }

    // Gives every block back, from the highest number down, whether or not it
    // still holds an object; no destructor runs.
    virtual ~ReuseAllocator()
    {
        for (uint32_t number = GetBlockCountUnlocked(); number-- > 0;)
            ::operator delete(m_blocks.GetData()[number]);
        m_blocks.SetSize(0);
        m_free.SetSize(0);
        delete m_lock;
    }

    ReuseAllocator(const ReuseAllocator&) = delete;
    ReuseAllocator& operator=(const ReuseAllocator&) = delete;

    // Memory for one object of `size` bytes; throws bad_alloc when there is none.
    void* Allocate(size_t size)
    {
        if (size != sizeof(T))
            return AllocateFromHeap(size);
        MutexLock lock(m_lock);
        Header* header;
        const uint32_t freeCount = m_free.GetSize() / sizeof(uint32_t);
        if (freeCount > 0) {
            header = m_blocks.GetData()[m_free.GetData()[freeCount - 1]];
            m_free.SetSize((freeCount - 1) * sizeof(uint32_t));
        } else {
            header = NewBlock();
        }
        assert(header->inUse == 0);
        header->inUse = 1;
        return header + 1;
    }

    // Takes back memory from Allocate: a pool block joins the free list, heap
    // memory goes back to the heap.
    void Free(void* pointer) noexcept
    {
        if (!pointer)
            return;
        Header* header = static_cast<Header*>(pointer) - 1;
        {
            MutexLock lock(m_lock);
            const uint32_t number = header->number;
            if (number < GetBlockCountUnlocked() && m_blocks.GetData()[number] == header) {
                assert(header->inUse == 1 && "a pooled object freed twice");
                header->inUse = 0;
                const uint32_t freeCount = m_free.GetSize() / sizeof(uint32_t);
                try {
                    m_free.SetSize((freeCount + 1) * sizeof(uint32_t));
                    m_free.GetData()[freeCount] = number;
                } catch (...) {
                    // No room to list it: the block stays unused until the
                    // pool is destroyed, which frees it with the others.
                }
                return;
            }
        }
        std::free(header);
    }

    // Blocks the pool has made, and how many of them are free.
    uint32_t GetBlockCount() const
    {
        MutexLock lock(m_lock);
        return GetBlockCountUnlocked();
    }
    uint32_t GetFreeCount() const
    {
        MutexLock lock(m_lock);
        return m_free.GetSize() / sizeof(uint32_t);
    }
    bool IsLocked() const { return m_lock != nullptr; }

private:
    using BlockTable = BufferT<N * sizeof(Header*), 1600 * sizeof(Header*), 8, Header**>;
    using FreeList = BufferT<N * sizeof(uint32_t), 1600 * sizeof(uint32_t), 8, uint32_t*>;

    uint32_t GetBlockCountUnlocked() const { return m_blocks.GetSize() / sizeof(Header*); }

    // A new block, numbered and listed; with the lock held. The block is made
    // before the table grows, so a failure of either leaves the pool as it was.
    Header* NewBlock()
    {
        const uint32_t number = GetBlockCountUnlocked();
        const uint64_t tableBytes = (static_cast<uint64_t>(number) + 1) * sizeof(Header*);
        if (number >= kHeapBlock || tableBytes > UINT32_MAX)
            ThrowBadAlloc();
        auto* header = static_cast<Header*>(::operator new(sizeof(Header) + sizeof(T)));
        header->number = number;
        header->inUse = 0;
        try {
            m_blocks.SetSize(static_cast<uint32_t>(tableBytes));
        } catch (...) {
            ::operator delete(header);
            throw;
        }
        m_blocks.GetData()[number] = header;
        return header;
    }

    static void* AllocateFromHeap(size_t size)
    {
        if (size > SIZE_MAX - sizeof(Header))
            ThrowBadAlloc();
        auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
        if (!header)
            ThrowBadAlloc();
        header->number = kHeapBlock;
        header->inUse = 1;
        return header + 1;
    }

    BlockTable m_blocks;
    FreeList m_free;
    Mutex* m_lock;
};

} // namespace QL
