#pragma once
// A small hashed container for the renderers' caches and the glyph records:
// 2^Bits buckets (256 in every use), each an array of counted key/value
// pairs searched from the newest pair back. There is no rehashing, so the
// bucket function picks the key bits that vary between nearby keys. No lock:
// each list is used on its owner's thread.
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>
#include <ql/TypeName.h>

#include <cstdint>
#include <functional>
#include <type_traits>

namespace QL {

// A counted key/value pair. Its text is KeyToString of the key.
template <class K, class V, auto KeyToString>
class LPair : public virtual LRefCountedObject
{
public:
    LPair(const K& key, const V& value) : m_key(key), m_value(value) {}

    // A new pair, held only by the returned pointer.
    static RCPtr<LPair> Create(const K& key, const V& value) { return RCPtr<LPair>(new LPair(key, value)); }

    WString ToString() const override { return KeyToString(m_key); }

    const K& GetKey() const noexcept { return m_key; }
    const V& GetValue() const noexcept { return m_value; }
    void SetValue(const V& value) { m_value = value; }

private:
    K m_key;
    V m_value;
};

// Bits bits of an integer key from bit Shift on: the bucket of the int-keyed
// lists (bits 4 to 11 of handles and identifiers, 0 to 7 of glyph ids).
template <unsigned int Bits, unsigned int Shift, class K>
uint32_t GetBits(const K& key)
{
    static_assert(std::is_integral_v<K> && Bits < 32, "GetBits takes bits of an integer");
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<K>>(key) >> Shift) & ((1u << Bits) - 1);
}

// The key of a value that is its own key.
template <class T>
T GetSelf(const T& value)
{
    return value;
}

// The text of a smart pointer's object; empty for null.
template <class P>
    requires requires(const P& p) { p->ToString(); }
WString ToString(const P& pointer)
{
    return pointer ? pointer->ToString() : WString();
}

template <class T, class K>
class IHashedList
{
public:
    // Number of stored values.
    virtual uint32_t GetCount() const = 0;
    // Empties the list; 0.
    virtual int32_t RemoveAll() = 0;
    // Stores value under its key: true when the key was new, false when the
    // value of the key already stored was replaced.
    virtual bool Insert(const T& value) = 0;
    // The value stored under key, or exactly `defaultValue` when there is
    // none. The address stays valid until that pair is removed or replaced.
    virtual const T* Find(const K& key, const T* defaultValue = nullptr) const = 0;
    // true when a value was removed.
    virtual bool Remove(const K& key) = 0;
    virtual ~IHashedList() = default;
};

// T: the stored value; K: its key; GetKey: const T& -> K; Bits: the width of
// the bucket index; GetHashBits: const K& -> bucket index below 2^Bits. Keys
// compare with ==.
template <class T, class K, auto GetKey, unsigned int Bits, auto GetHashBits>
class HashedList : public IHashedList<T, K>
{
    static_assert(Bits > 0 && Bits <= 16, "the bucket table has 2^Bits arrays");

    // The pairs' text: the name of the key type, not its value.
    static WString KeyToString(const K&) { return WString(TypeName<K>().c_str()); }

public:
    using Pair = LPair<K, T, &HashedList::KeyToString>;
    static constexpr uint32_t BucketCount = 1u << Bits;

    HashedList() = default;
    HashedList(const HashedList&) = delete;
    HashedList& operator=(const HashedList&) = delete;

    uint32_t GetCount() const override { return m_count; }

    int32_t RemoveAll() override
    {
        for (auto& bucket : m_buckets)
            bucket.SetCount(0);
        m_count = 0;
        return 0;
    }

    bool Insert(const T& value) override
    {
        const K key = std::invoke(GetKey, value);
        Bucket& bucket = m_buckets[BucketOf(key)];
        const int32_t at = IndexIn(bucket, key);
        if (at >= 0) {
            bucket[static_cast<uint32_t>(at)]->SetValue(value);
            return false;
        }
        bucket.AddItem(Pair::Create(key, value));
        ++m_count;
        return true;
    }

    const T* Find(const K& key, const T* defaultValue = nullptr) const override
    {
        const Bucket& bucket = m_buckets[BucketOf(key)];
        const int32_t at = IndexIn(bucket, key);
        return at >= 0 ? &bucket[static_cast<uint32_t>(at)]->GetValue() : defaultValue;
    }

    bool Remove(const K& key) override
    {
        Bucket& bucket = m_buckets[BucketOf(key)];
        const int32_t at = IndexIn(bucket, key);
        if (at < 0)
            return false;
        bucket.RemoveItems(static_cast<uint32_t>(at), 1);
        --m_count;
        return true;
    }

    // The pairs of one bucket, oldest first (for diagnostics and tests).
    uint32_t GetBucketCount(uint32_t bucket) const { return m_buckets[bucket % BucketCount].GetCount(); }

    static uint32_t BucketOf(const K& key)
    {
        // Masked so that a bucket function that strays cannot reach past the table.
        return static_cast<uint32_t>(std::invoke(GetHashBits, key)) & (BucketCount - 1);
    }

private:
    using Bucket = RCPtrArray<Pair, 1, 0>;

    // The newest pair of the bucket with this key, or -1.
    static int32_t IndexIn(const Bucket& bucket, const K& key)
    {
        for (uint32_t i = bucket.GetCount(); i-- > 0;) {
            if (bucket[i]->GetKey() == key)
                return static_cast<int32_t>(i);
        }
        return -1;
    }

    uint32_t m_count = 0;
    Bucket m_buckets[BucketCount];
};

} // namespace QL
