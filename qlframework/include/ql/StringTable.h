#pragma once
// A set of texts by key: what a control, the application or the framework
// reads its user-visible texts from. Tables handed out by the control factory
// are private copies; changing one changes nothing else.
#include <ql/QLResult.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <map>
#include <utility>
#include <vector>

namespace QL {

// Keys in ordinal order of their UTF-16 code units, case-sensitive.
using StringMap = std::map<WString, WString>;
using StringPair = std::pair<WString, WString>;

class LStringTable : public virtual LRefCountedObject
{
public:
    LStringTable() = default;
    explicit LStringTable(const StringMap& entries) : m_entries(entries) {}
    ~LStringTable() override = default;

    // true and the text copied out when the key is present; false with `text`
    // untouched otherwise.
    bool GetString(const WString& key, WString& text) const;
    bool HasString(const WString& key) const;
    // Empties `out`, then appends every pair whose key begins with `prefix`
    // (with case), in key order. An empty prefix gives every pair.
    void GetEntriesWithPrefix(const WString& prefix, std::vector<StringPair>& out) const;
    // E_INVALIDARG for an empty key (nothing changes); S_OK when the key was
    // added, S_FALSE when its text was replaced.
    QLRESULT SetString(const WString& key, const WString& text);

    const StringMap& GetEntries() const noexcept { return m_entries; }

private:
    StringMap m_entries;
};

} // namespace QL
