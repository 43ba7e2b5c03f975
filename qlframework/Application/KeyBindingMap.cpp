#include <ql/KeyBindingMap.h>
#include <ql/Notification.h>
#include <ql/StringTable.h>
#include <ql/WideCRT.h>

#include <utility>
#include <vector>

namespace QL {

bool LKeyBindingMap::ByText::operator()(const char16_t* a, const char16_t* b) const
{
    return StrCmp(a, b) < 0;
}

Array<KeyCode> LKeyBindingMap::GetKeysForCommand(const WString& command) const
{
    const auto found = m_bindings.find(command.c_str());
    return found == m_bindings.end() ? Array<KeyCode>() : found->second;
}

KeyCode LKeyBindingMap::GetFirstKeyForCommand(const WString& command) const
{
    const auto found = m_bindings.find(command.c_str());
    if (found == m_bindings.end() || found->second.GetCount() == 0)
        return KeyCode();
    return found->second.GetAt(0);
}

bool LKeyBindingMap::HasCommand(const WString& command) const
{
    if (command.IsEmpty())
        return false;
    const auto found = m_bindings.find(command.c_str());
    return found != m_bindings.end() && found->second.GetCount() > 0;
}

WString LKeyBindingMap::FindCommand(const KeyCode& key) const
{
    for (const auto& [command, keys] : m_bindings)
        for (uint32_t i = keys.GetCount(); i-- > 0;)
            if (keys.GetAt(i) == key)
                return WString(command);
    return WString();
}

QLRESULT LKeyBindingMap::AddBinding(const KeyCode& key, const WString& command)
{
    if (command.IsEmpty() || !FindCommand(key).IsEmpty())
        return E_INVALIDARG;
    // Command names are notification ids: one interned text per name.
    const char16_t* id = LNotification::InternId(command.c_str());
    if (!id)
        return E_INVALIDARG;
    Array<KeyCode>& keys = m_bindings[id];
    if (keys.AddItem(key) < 0)
        return E_OUTOFMEMORY;
    return S_OK;
}

QLRESULT LKeyBindingMap::LoadFromStringTable(const ConstRCPtr<LStringTable>& table, const WString& prefix)
{
    if (!table)
        return E_INVALIDARG;
    const WString pattern = prefix + WString(u".");
    std::vector<StringPair> entries;
    table->GetEntriesWithPrefix(pattern, entries);
    for (const auto& [key, text] : entries) {
        const WString command = key.Mid(key.ReverseFind(u'.') + 1);
        const KeyCode code = KeyCode::FromShortcutText(text);
        if (!code.IsNoKey())
            AddBinding(code, command);  // a key bound already keeps its first command
    }
    return S_OK;
}

} // namespace QL
