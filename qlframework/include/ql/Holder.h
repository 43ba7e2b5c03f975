#pragma once
// A shared box around one value, so that a plain value can travel where a
// counted object is expected (a worker's task, a notification's parameter, a
// descriptor shared by several file objects). Every smart pointer to one
// holder sees, and may change, the same value: there is no copy-on-write, so
// a holder must never be marked unshareable.
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

#include <memory>

namespace QL {

template <class T>
class LHolder : public virtual LRefCountedObject
{
public:
    // The value starts at zero (0, false, a zeroed record).
    LHolder() : m_value(new T()) {}
    explicit LHolder(const T& value) : m_value(new T(value)) {}

    // One box per holder: copies would split it.
    LHolder(const LHolder&) = delete;
    LHolder& operator=(const LHolder&) = delete;

    ~LHolder() override = default;

    // The shared value. Writable through any pointer to the holder, const
    // ones included: the box is what is shared, not a snapshot of it.
    T& GetValue() const noexcept { return *m_value; }
    void SetValue(const T& value) const { *m_value = value; }

    // A new holder, held only by the returned pointer.
    static ConstRCPtr<LHolder> Create() { return ConstRCPtr<LHolder>(new LHolder()); }
    static ConstRCPtr<LHolder> Create(const T& value) { return ConstRCPtr<LHolder>(new LHolder(value)); }

private:
    const std::unique_ptr<T> m_value;
};

} // namespace QL
