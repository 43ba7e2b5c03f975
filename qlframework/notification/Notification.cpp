#include <ql/Mutex.h>
#include <ql/Notification.h>
#include <ql/RCPtrArray.h>

namespace QL {

namespace {

// Process-wide state of the notifications. Built on first use and never
// destroyed, so that notifications released by other objects' destructors at
// process exit still find their lock and pool.
struct NotificationState {
    Mutex mutex;
    StringArrayT<char16_t, char> registry;
    RCPtrArray<LNotification, 1, 0> freePool;
    std::atomic<bool> recycling{false};
};

NotificationState& State()
{
    static NotificationState* state = new NotificationState;
    return *state;
}

bool IsEmptyText(const char16_t* text) noexcept
{
    return text == nullptr || text[0] == u'\0';
}

} // namespace

LNotification::LNotification(const char16_t* id, const RCPtr<LRefCountedObject>& data) : m_id(id), m_data(data) {}

Mutex& LNotification::GetNotificationMutex()
{
    return State().mutex;
}

StringArrayT<char16_t, char>& LNotification::GetIdRegistry()
{
    return State().registry;
}

const char16_t* LNotification::InternId(const char16_t* text)
{
    if (IsEmptyText(text))
        return nullptr;
    NotificationState& state = State();
    MutexLock lock(state.mutex);
    StringArrayT<char16_t, char>& registry = state.registry;
    // The usual case: an id that is already interned, found by its address.
    int32_t index = registry.FindByPointer(text);
    if (index < 0) {
        // Compared as it is, oldest entry first; copied only when it is new.
        const uint32_t count = registry.GetCount();
        for (uint32_t i = 0; i < count && index < 0; ++i) {
            if (registry.GetAt(i) == text)
                index = static_cast<int32_t>(i);
        }
        if (index < 0)
            index = registry.AddItem(WString(text));
    }
    return registry.GetAt(static_cast<uint32_t>(index)).c_str();
}

WString LNotification::GetIdText(const char16_t* id)
{
    if (id == nullptr)
        return WString();
    NotificationState& state = State();
    MutexLock lock(state.mutex);
    const int32_t index = state.registry.FindByPointer(id);
    return index < 0 ? WString() : state.registry.GetAt(static_cast<uint32_t>(index));
}

void LNotification::SetRecycling(bool recycle)
{
    NotificationState& state = State();
    state.recycling.store(recycle);
    if (recycle)
        return;
    // Pooled notifications hold no data, so destroying them here runs no
    // foreign code under the lock.
    MutexLock lock(state.mutex);
    state.freePool.SetCount(0);
}

bool LNotification::IsRecycling() noexcept
{
    return State().recycling.load();
}

int32_t LNotification::GetPoolCount()
{
    NotificationState& state = State();
    MutexLock lock(state.mutex);
    return state.freePool.GetCount();
}

RCPtr<LNotification> LNotification::MakeNew(const char16_t* idText, const RCPtr<LRefCountedObject>& data)
{
    const char16_t* id = InternId(idText);
    if (id == nullptr)
        return RCPtr<LNotification>();
    return RCPtr<LNotification>(new LNotification(id, data));
}

RCPtr<LNotification> LNotification::Create(const char16_t* idText, const RCPtr<LRefCountedObject>& data)
{
    NotificationState& state = State();
    if (!state.recycling.load())
        return MakeNew(idText, data);

    MutexLock lock(state.mutex);
    if (IsEmptyText(idText))
        return RCPtr<LNotification>();
    if (state.freePool.GetCount() == 0)
        return MakeNew(idText, data);

    // The most recently returned notification: last in, first out. Its one
    // reference moves from the pool to the result.
    RCPtr<LNotification> result;
    state.freePool.RemoveLastItem(result);
    // Every pooled notification was reset when it came back, so it takes the
    // new id and data whatever happened to it before.
    result->m_id = InternId(idText);
    result->m_data = data;
    result->m_posted.store(false);
    return result;
}

int32_t LNotification::Release() const
{
    if (!m_returning.load() && GetRefCount() == 1) {
        m_returning.store(true);
        Reset();
        NotificationState& state = State();
        if (state.recycling.load()) {
            // The caller's reference becomes the pool's, all under the lock:
            // no other thread can take the notification from the pool before
            // it is held by the pool alone.
            MutexLock lock(state.mutex);
            bool pooled = false;
            try {
                state.freePool.AddItem(RCPtr<LNotification>(const_cast<LNotification*>(this)));
                pooled = true;
            } catch (...) {
                // The pool could not grow: the notification dies below instead.
            }
            m_returning.store(false);
            if (pooled)
                return LRefCountedObject::Release();
        } else {
            m_returning.store(false);
        }
    }
    return LRefCountedObject::Release();
}

void LNotification::Reset() const
{
    auto* self = const_cast<LNotification*>(this);
    // A notification still marked posted (its queue was dropped without a
    // flush, or a handler threw) is reset all the same: the next Create must
    // never hand out an old id and data, nor a record that refuses posting.
    self->m_posted.store(false);
    self->m_data = nullptr;
}

} // namespace QL
