#pragma once
// A fixed number of expensive drawing objects (display lists, textures, glyph
// atlases, images, paths) kept from frame to frame. The owner describes what
// it draws; the description's key finds a slot holding the object built for
// it. When every slot has a key, a new key takes the slot of a released object,
// or else the least recently used one. Separately the owner releases every
// object not used since a mark it keeps (PurgeUnusedSince), on a schedule of
// its own (PurgeSchedule). No lock: a cache belongs to one renderer's thread.
#include <ql/Exception.h>
#include <ql/HashedList.h>
#include <ql/RCPtr.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace QL {

// The key of the caches whose descriptions are identified by an object's
// address (polylines, rectangle lists, bitmaps): full width, so two live
// objects never share a key. Hash with GetBits<8, 4, CacheHandle>.
using CacheHandle = uintptr_t;

template <class T, class K>
class PurgableCacheEntry
{
public:
    static constexpr uint32_t MaxUseCount = 0xFFFFFFFFu;

    virtual ~PurgableCacheEntry() = default;

    // true while the entry holds no object.
    virtual bool IsEmpty() const { return !object; }

    // Back to keyed and empty: the object is released, the key stays.
    void Clear()
    {
        useCount = 0;
        stamp = 0;
        object = nullptr;
    }

    K key{};
    RCPtr<T> object;
    // The cache's use counter at the last use; 0 when cleared.
    uint32_t stamp = 0;
    // Uses since the entry received its key or was cleared; stops at MaxUseCount.
    uint32_t useCount = 0;
};

// T: the cached class; D: the owner's description; K: its key; GetKey:
// const D& -> K; Bits, GetHashBits: the index's bucket table (<ql/HashedList.h>).
template <class T, class D, class K, auto GetKey, unsigned int Bits, auto GetHashBits>
class PurgableObjectCache
{
public:
    using Entry = PurgableCacheEntry<T, K>;

    // capacity: the fixed number of entries, at least one.
    explicit PurgableObjectCache(uint32_t capacity) : m_capacity(capacity)
    {
        if (capacity == 0)
            QL_THROW_INVALID_ARGUMENT("QL::PurgableObjectCache::PurgableObjectCache", "a cache needs at least one entry");
        m_entries.reset(new Entry[capacity]);
    }

    PurgableObjectCache(const PurgableObjectCache&) = delete;
    PurgableObjectCache& operator=(const PurgableObjectCache&) = delete;

    // The entries (their objects and keys) go before the index.
    virtual ~PurgableObjectCache() { m_entries.reset(); }

    // The object slot that now belongs to the description's key. A null slot
    // is for the caller to fill; reset releases what the key's slot held. The
    // reference is valid until a later call gives the entry to another key.
    RCPtr<T>& GetCachedObject(const D& description, bool reset = false)
    {
        const K key = std::invoke(GetKey, description);
        Entry* entry = Lookup(key);
        if (entry) {
            if (reset)
                entry->Clear();
        } else if (m_index.GetCount() < m_capacity) {
            entry = &m_entries[m_index.GetCount()];  // the next untaken entry
            Assign(*entry, key);
        } else {
            entry = ChooseVictim();
            m_index.Remove(entry->key);
            Assign(*entry, key);
        }
        if (entry->useCount < Entry::MaxUseCount)
            ++entry->useCount;
        entry->stamp = ++m_useCounter;
        return entry->object;
    }

    // 0 when the key was cached and its object is now released (the key
    // stays cached), 1 when the key is not cached.
    int32_t ReleaseCachedObject(const D& description)
    {
        Entry* entry = Lookup(std::invoke(GetKey, description));
        if (!entry)
            return 1;
        entry->Clear();
        return 0;
    }

    // Releases the object of every entry last used before mark (compared as
    // a signed difference, so it holds across a wrap of the use counter);
    // keys stay. The number of entries cleared.
    uint32_t PurgeUnusedSince(uint32_t mark)
    {
        uint32_t cleared = 0;
        for (uint32_t i = 0; i < m_capacity; ++i) {
            Entry& entry = m_entries[i];
            if (static_cast<int32_t>(entry.stamp - mark) < 0) {
                entry.Clear();
                ++cleared;
            }
        }
        return cleared;
    }

    // The owners' purge: what has not been used since the previous purge goes,
    // and the mark moves to now. The number of entries cleared.
    uint32_t Purge()
    {
        const uint32_t cleared = PurgeUnusedSince(m_purgeMark);
        m_purgeMark = m_useCounter;
        return cleared;
    }

    uint32_t GetCapacity() const noexcept { return m_capacity; }
    uint32_t GetUseCounter() const noexcept { return m_useCounter; }
    uint32_t GetPurgeMark() const noexcept { return m_purgeMark; }
    void SetPurgeMark(uint32_t mark) noexcept { m_purgeMark = mark; }

    // Keys cached, and the entries by index (for diagnostics and tests).
    uint32_t GetKeyCount() const noexcept { return m_index.GetCount(); }
    const Entry& GetEntry(uint32_t index) const { return m_entries[index]; }
    // The entry of a description, or null when its key is not cached.
    const Entry* FindEntry(const D& description) const
        requires(!std::is_same_v<D, K>)
    {
        return FindEntry(std::invoke(GetKey, description));
    }
    const Entry* FindEntry(const K& key) const { return const_cast<PurgableObjectCache*>(this)->Lookup(key); }

protected:
    static K GetEntryID(Entry* const& entry) { return entry->key; }

    // For owners (and tests) that must set up states a long run would reach.
    Entry& EntryAt(uint32_t index) { return m_entries[index]; }
    void SetUseCounter(uint32_t counter) noexcept { m_useCounter = counter; }

private:
    Entry* Lookup(const K& key)
    {
        Entry* const* found = m_index.Find(key, nullptr);
        return found ? *found : nullptr;
    }

    void Assign(Entry& entry, const K& key)
    {
        entry.Clear();
        entry.key = key;
        m_index.Insert(&entry);
    }

    // One pass in array order: the first entry without an object at once;
    // otherwise the oldest (largest unsigned age), then the least used, then
    // the first. The first entry examined always qualifies.
    Entry* ChooseVictim()
    {
        Entry* best = &m_entries[0];
        uint32_t bestAge = 0;
        uint32_t bestUses = Entry::MaxUseCount;
        bool first = true;
        for (uint32_t i = 0; i < m_capacity; ++i) {
            Entry& entry = m_entries[i];
            if (entry.IsEmpty())
                return &entry;
            const uint32_t age = m_useCounter - entry.stamp;
            if (first || age > bestAge || (age == bestAge && entry.useCount < bestUses)) {
                best = &entry;
                bestAge = age;
                bestUses = entry.useCount;
                first = false;
            }
        }
        return best;
    }

    const uint32_t m_capacity;
    uint32_t m_useCounter = 0;
    // The owner's purge point; the cache's lookups never read it.
    uint32_t m_purgeMark = 0;
    std::unique_ptr<Entry[]> m_entries;
    HashedList<Entry*, K, &PurgableObjectCache::GetEntryID, Bits, GetHashBits> m_index;
};

// When an owner purges its caches: once more than the period has passed
// since the previous purge (300000 ms for the renderers). The time comes from
// the caller, so that a test can drive it.
class PurgeSchedule
{
public:
    static constexpr uint32_t DefaultPeriodMs = 300000;

    explicit PurgeSchedule(uint32_t nowMs, uint32_t periodMs = DefaultPeriodMs) noexcept
        : m_lastPurgeMs(nowMs), m_periodMs(periodMs)
    {
    }

    // true, and the purge time moves to now, when more than the period has
    // passed (a millisecond clock that wraps is allowed).
    bool IsDue(uint32_t nowMs) noexcept
    {
        if (nowMs - m_lastPurgeMs <= m_periodMs)
            return false;
        m_lastPurgeMs = nowMs;
        return true;
    }

    uint32_t GetLastPurgeMs() const noexcept { return m_lastPurgeMs; }

private:
    uint32_t m_lastPurgeMs;
    uint32_t m_periodMs;
};

} // namespace QL
