#pragma once
// Base of every shared framework object: an intrusive, atomic reference count,
// internal references that let an object break its own reference cycles, and
// the shareable flag behind copy-on-write.
#include <ql/QLResult.h>
#include <ql/StringFwd.h>

#include <atomic>
#include <cstdint>

namespace QL {

template <class T>
class ConstRCPtr;

class IStringable
{
public:
    virtual ~IStringable() = default;
    // Text of the object, for diagnostics and stringable values.
    virtual WString ToString() const = 0;
};

class IUndoable : public IStringable
{
public:
    virtual void Undo() = 0;
};

class LRefCountedObject : public IUndoable
{
public:
    LRefCountedObject() noexcept = default;
    // A copy is a new object: counts and flag start afresh.
    LRefCountedObject(const LRefCountedObject&) noexcept : IUndoable() {}
    LRefCountedObject& operator=(const LRefCountedObject&) noexcept { return *this; }

    // Run-time class name of the object ("class QL::LButton").
    WString ToString() const override;
    // Throws: no framework class can undo.
    void Undo() override;

    virtual int32_t AddRef() const noexcept;
    // Drops one reference; returns the count after the drop (0: destroyed).
    virtual int32_t Release() const;
    // Called by Release when every reference but the releasing one is internal;
    // overrides drop their cycles. S_OK when only the caller's reference remains.
    virtual QLRESULT ReleaseInternalReferences();
    // A new, shareable object equal to this one. Only byte buffers can copy.
    virtual ConstRCPtr<LRefCountedObject> CreateCopy() const;

    virtual ~LRefCountedObject() = default;

    // true: the object must not be held by two smart pointers; a second holder
    // takes a private copy. Throws when already held more than once.
    void SetUnshareable(bool unshareable) const;
    void AddInternalReferences(int32_t delta) const noexcept;

    int32_t GetRefCount() const noexcept { return m_refCount.load(); }
    int32_t GetInternalRefCount() const noexcept { return m_internalRefCount.load(); }
    bool IsShareable() const noexcept { return m_shareable.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> m_refCount{0};
    mutable std::atomic<int32_t> m_internalRefCount{0};
    mutable std::atomic<int32_t> m_releaseGuard{0};
    // Written only by the single holder of an unshareable object; atomic so
    // that readers on other threads never race.
    mutable std::atomic<bool> m_shareable{true};
};

} // namespace QL
