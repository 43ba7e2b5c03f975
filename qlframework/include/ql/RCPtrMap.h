#pragma once
// Maps keyed by the identity of a shared object: the half map stores counted
// pairs under the address of their first member's object, and RCPtrMap maps
// one shared object to another on top of it (the font -> font file map).
// A stored pair keeps its key object alive, so the address cannot be reused
// by another object while the pair is stored. Addresses are full-width keys.
#include <ql/HashedList.h>

#include <cstdint>
#include <functional>

namespace QL {

// The pair's first member as a counted reference to its counted part.
template <class Pair>
ConstRCPtr<LRefCountedObject> GetFirstRCPtr(const RCPtr<Pair>& pair)
{
    if (!pair)
        return nullptr;
    return ConstRCPtr<LRefCountedObject>(pair->GetKey());
}

template <class Pair, auto GetFirst, unsigned int Bits>
struct RCPtrHalfMapHelper
{
    // The key of a stored pair: the address of its first member's counted part.
    static uintptr_t GetKey(const RCPtr<Pair>& pair)
    {
        return reinterpret_cast<uintptr_t>(std::invoke(GetFirst, pair).Get());
    }

    // Bits 4 and up of the address (objects lie at multiples of 16 or close).
    static uint32_t GetHandleBits(const uintptr_t& key) { return GetBits<Bits, 4>(key); }
};

template <class Pair, auto GetFirst, unsigned int Bits>
class RCPtrHalfMap
    : public HashedList<RCPtr<Pair>, uintptr_t, &RCPtrHalfMapHelper<Pair, GetFirst, Bits>::GetKey, Bits,
                        &RCPtrHalfMapHelper<Pair, GetFirst, Bits>::GetHandleBits>
{
public:
    // The stored pair whose first member is the key object, or a null pointer.
    virtual const RCPtr<Pair>* FindEntry(const ConstRCPtr<LRefCountedObject>& key) const
    {
        return this->Find(AddressOf(key), &NullEntry());
    }

    // true when the pair for the key object was stored and is now removed.
    virtual bool RemoveKey(const ConstRCPtr<LRefCountedObject>& key) { return this->Remove(AddressOf(key)); }

protected:
    static uintptr_t AddressOf(const ConstRCPtr<LRefCountedObject>& key)
    {
        return reinterpret_cast<uintptr_t>(key.Get());
    }

    // Returned for a missing key; read-only, so it cannot be assigned through.
    static const RCPtr<Pair>& NullEntry()
    {
        static const RCPtr<Pair> null;
        return null;
    }
};

// K -> V by the identity of the K object. Two distinct objects equal in
// content are distinct keys.
template <class K, class V, unsigned int Bits>
class RCPtrMap : public RCPtrHalfMap<LPair<ConstRCPtr<K>, RCPtr<V>, &ToString<ConstRCPtr<K>>>,
                                     &GetFirstRCPtr<LPair<ConstRCPtr<K>, RCPtr<V>, &ToString<ConstRCPtr<K>>>>, Bits>
{
public:
    using Pair = LPair<ConstRCPtr<K>, RCPtr<V>, &ToString<ConstRCPtr<K>>>;

    // The value stored for the key object, or a null pointer.
    virtual const RCPtr<V>* GetValue(const ConstRCPtr<K>& key) const
    {
        const RCPtr<Pair>* entry = this->FindEntry(ConstRCPtr<LRefCountedObject>(key));
        if (!*entry)
            return &NullValue();
        return &(*entry)->GetValue();
    }

    // Stores a new pair for the key object (an old one is released): true
    // when the key was new.
    virtual bool SetValue(const ConstRCPtr<K>& key, const RCPtr<V>& value)
    {
        return this->Insert(Pair::Create(key, value));
    }

private:
    static const RCPtr<V>& NullValue()
    {
        static const RCPtr<V> null;
        return null;
    }
};

} // namespace QL
