#include <ql/StringTable.h>

namespace QL {

bool LStringTable::GetString(const WString& key, WString& text) const
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return false;
    text = found->second;
    return true;
}

bool LStringTable::HasString(const WString& key) const
{
    return m_entries.find(key) != m_entries.end();
}

void LStringTable::GetEntriesWithPrefix(const WString& prefix, std::vector<StringPair>& out) const
{
    out.clear();
    const auto wanted = prefix.View();
    // Keys with the prefix form one run in ordinal order, starting at the
    // first key not below the prefix itself.
    for (auto it = m_entries.lower_bound(prefix); it != m_entries.end(); ++it) {
        if (it->first.View().substr(0, wanted.size()) != wanted)
            break;
        out.emplace_back(it->first, it->second);
    }
}

QLRESULT LStringTable::SetString(const WString& key, const WString& text)
{
    if (key.IsEmpty())
        return E_INVALIDARG;
    const auto [it, added] = m_entries.insert_or_assign(key, text);
    (void)it;
    return added ? S_OK : S_FALSE;
}

} // namespace QL
