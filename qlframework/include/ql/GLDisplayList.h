#pragma once
// A block of consecutive OpenGL display lists: drawing commands recorded once
// (compile only) and replayed in later frames. The lists are made at the first
// Begin and deleted with the object; they belong to the context current then.
// UI thread only.
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

#include <cstdint>

namespace QL {

class LGLDisplayList : public virtual LRefCountedObject
{
public:
    static constexpr uint32_t NoBase = 0xFFFFFFFFu;

    // A block of count lists, not yet allocated; null for a count of 0 or less.
    static RCPtr<LGLDisplayList> Create(int32_t count);
    ~LGLDisplayList() override;

    // Starts recording list `index` of the block (allocating the block when
    // needed): E_FAIL when no lists could be had, E_INVALIDARG for an index
    // outside the block.
    QLRESULT Begin(int32_t index);
    // E_FAIL when nothing was allocated.
    QLRESULT End();
    // Replays lists start .. start + n - 1: E_FAIL before any Begin or at
    // the first that is no list, E_INVALIDARG past the block.
    QLRESULT Call(uint32_t start, uint32_t n) const;

    uint32_t GetBase() const noexcept { return m_base; }
    int32_t GetCount() const noexcept { return m_count; }

private:
    explicit LGLDisplayList(int32_t count) : m_count(count) {}

    uint32_t m_base = NoBase;
    int32_t m_count = 0;
};

} // namespace QL
