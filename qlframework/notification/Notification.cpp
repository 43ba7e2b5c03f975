#include <ql/Mutex.h>
#include <ql/Notification.h>
#include <ql/RCPtrArray.h>

#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace QL {

namespace {

// Process-wide state of the notifications. Built on first use and never
// destroyed, so that notifications released by other objects' destructors at
// process exit still find their lock and pool.
struct NotificationState {
    Mutex mutex;
    StringArrayT<char16_t, char> registry;
    // The registry's entries by text and its own pointers, so that interning
    // is no walk through every id. Entries appended to the registry by other
    // means are indexed when next asked.
    std::unordered_map<std::u16string_view, const char16_t*> byText;
    std::unordered_set<const char16_t*> interned;
    uint32_t indexedCount = 0;
    // The free pool: each pointer owns the one reference left to its
    // notification. Its own small lock, held only to push or pop, so that
    // recycling costs less than allocating.
    std::mutex poolMutex;
    std::vector<LNotification*> freePool;
    std::atomic<bool> recycling{false};
};

NotificationState& State()
{
    static NotificationState* state = [] {
        auto* made = new NotificationState;
        made->freePool.reserve(256);
        return made;
    }();
    return *state;
}

bool IsEmptyText(const char16_t* text) noexcept
{
    return text == nullptr || text[0] == u'\0';
}

void IndexRegistry(NotificationState& state)
{
    const uint32_t count = state.registry.GetCount();
    for (uint32_t i = state.indexedCount; i < count; ++i) {
        const WString& entry = state.registry.GetAt(i);
        state.byText.emplace(entry.View(), entry.c_str());  // the oldest entry of a text wins
        state.interned.insert(entry.c_str());
    }
    state.indexedCount = count;
}

// The ids this thread interned last, by the text pointer it passed. A hit is
// checked against the text itself, so a pointer that now holds another text
// can never give a wrong id; interned ids live as long as the process.
struct RecentId {
    const char16_t* text = nullptr;
    const char16_t* id = nullptr;
};
constexpr size_t kRecentIds = 16;
thread_local RecentId t_recentIds[kRecentIds];

RecentId& RecentSlot(const char16_t* text)
{
    return t_recentIds[(reinterpret_cast<uintptr_t>(text) >> 4) % kRecentIds];
}

bool SameText(const char16_t* a, const char16_t* b)
{
    if (a == b)
        return true;
    while (*a != u'\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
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
    RecentId& recent = RecentSlot(text);
    if (recent.text == text && SameText(text, recent.id))
        return recent.id;

    NotificationState& state = State();
    const char16_t* id = nullptr;
    {
        MutexLock lock(state.mutex);
        IndexRegistry(state);
        // An id that is already interned, found by its address; else the
        // text, compared as it is; copied only when it is new.
        if (state.interned.count(text) != 0) {
            id = text;
        } else if (const auto found = state.byText.find(std::u16string_view(text)); found != state.byText.end()) {
            id = found->second;
        } else {
            const int32_t index = state.registry.AddItem(WString(text));
            IndexRegistry(state);
            id = state.registry.GetAt(static_cast<uint32_t>(index)).c_str();
        }
    }
    recent.text = text;
    recent.id = id;
    return id;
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
    std::vector<LNotification*> pooled;
    {
        std::lock_guard<std::mutex> lock(state.poolMutex);
        pooled.swap(state.freePool);
    }
    // Pooled notifications hold no data: their destruction runs no foreign code.
    for (LNotification* notification : pooled)
        notification->LRefCountedObject::Release();
}

bool LNotification::IsRecycling() noexcept
{
    return State().recycling.load();
}

int32_t LNotification::GetPoolCount()
{
    NotificationState& state = State();
    std::lock_guard<std::mutex> lock(state.poolMutex);
    return static_cast<int32_t>(state.freePool.size());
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

    const char16_t* id = InternId(idText);
    if (id == nullptr)
        return RCPtr<LNotification>();
    LNotification* pooled = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.poolMutex);
        if (!state.freePool.empty()) {
            // The most recently returned notification: last in, first out.
            pooled = state.freePool.back();
            state.freePool.pop_back();
        }
    }
    if (pooled == nullptr)
        return RCPtr<LNotification>(new LNotification(id, data));
    // Every pooled notification was reset when it came back, so it takes the
    // new id and data whatever happened to it before.
    pooled->m_id = id;
    pooled->m_data = data;
    pooled->m_posted.store(false);
    // The pool's reference becomes the result's.
    RCPtr<LNotification> result(pooled);
    pooled->LRefCountedObject::Release();
    return result;
}

int32_t LNotification::Release() const
{
    if (!m_returning.load() && GetRefCount() == 1) {
        m_returning.store(true);
        Reset();
        NotificationState& state = State();
        if (state.recycling.load()) {
            // The caller's reference becomes the pool's as it stands: the
            // count stays 1. The mark is cleared before the pool can hand the
            // notification out again.
            std::lock_guard<std::mutex> lock(state.poolMutex);
            m_returning.store(false);
            try {
                state.freePool.push_back(const_cast<LNotification*>(this));
                return 1;
            } catch (...) {
                // The pool could not grow: the notification dies below instead.
            }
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
