#pragma once
// A plain pair of values, kept by value in arrays: name-value lists such as
// a string table's (key, text) entries. (The counted pair that maps and
// hashed lists store is LPair.)
#include <utility>

namespace QL {

template <class K, class V>
struct Pair
{
    K first{};
    V second{};

    Pair() = default;
    Pair(const K& key, const V& value) : first(key), second(value) {}
    Pair(K&& key, V&& value) : first(std::move(key)), second(std::move(value)) {}

    const K& GetKey() const noexcept { return first; }
    const V& GetValue() const noexcept { return second; }

    // Both members equal.
    bool operator==(const Pair& other) const { return first == other.first && second == other.second; }
    bool operator!=(const Pair& other) const { return !(*this == other); }
};

} // namespace QL
