#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>
#include <ql/TypeName.h>

namespace QL {

WString LRefCountedObject::ToString() const
{
    return WString(RuntimeTypeName(typeid(*this)).c_str());
}

void LRefCountedObject::Undo()
{
    QL_THROW_LOGIC_ERROR("QL::LRefCountedObject::Undo", "Undo() not implemented for RefCountedObject");
}

int32_t LRefCountedObject::AddRef() const noexcept
{
    return m_refCount.fetch_add(1) + 1;
}

int32_t LRefCountedObject::Release() const
{
    int32_t result = 0;
    for (;;) {
        int32_t count = m_refCount.load();
        const int32_t internal = m_internalRefCount.load();
        // Every reference but the caller's is internal: let the object drop its
        // cycles while the caller's reference still keeps it alive. Nested
        // releases from inside see the guard and only decrement.
        int32_t idle = 0;
        if (count == internal + 1 && internal > 0 && m_releaseGuard.compare_exchange_strong(idle, 1)) {
            try {
                const_cast<LRefCountedObject*>(this)->ReleaseInternalReferences();
            } catch (...) {
                m_releaseGuard.fetch_sub(1);
                throw;
            }
            m_releaseGuard.fetch_sub(1);
            result = m_refCount.fetch_sub(1) - 1;
            break;
        }
        // The decrement applies only to the count just tested. Two threads
        // dropping the last two outside references at once then cannot both
        // miss the cycle break and leave the object held by its own cycle:
        // the later one finds the count changed and tests again.
        if (m_refCount.compare_exchange_weak(count, count - 1)) {
            result = count - 1;
            break;
        }
    }
    if (result == 0)
        delete this;
    return result;
}

QLRESULT LRefCountedObject::ReleaseInternalReferences()
{
    return (m_internalRefCount.load() == 0 && m_refCount.load() == 1) ? S_OK : E_FAIL;
}

ConstRCPtr<LRefCountedObject> LRefCountedObject::CreateCopy() const
{
    QL_THROW_LOGIC_ERROR("QL::LRefCountedObject::CreateCopy", "CreateCopy() not implemented for RefCountedObject");
}

void LRefCountedObject::SetUnshareable(bool unshareable) const
{
    // The text names the line this failure has always been reported at.
    if (unshareable && m_refCount.load() > 1)
        ThrowException(ExceptionKind::Runtime, "", "QL::LRefCountedObject::SetUnshareable", __FILE__, 29);
    m_shareable.store(!unshareable, std::memory_order_relaxed);
}

void LRefCountedObject::AddInternalReferences(int32_t delta) const noexcept
{
    m_internalRefCount.fetch_add(delta);
}

} // namespace QL
