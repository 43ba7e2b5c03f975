#pragma once
// Keyboard shortcuts as data: command names (notification ids) and the keys
// bound to them, read from a string table's entries "<prefix>.<...>.<command>"
// whose texts are shortcut texts.
#include <ql/Array.h>
#include <ql/KeyCode.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

#include <map>

namespace QL {

class LStringTable;

class LKeyBindingMap
{
public:
    // A copy of the keys bound to the command; empty for an empty or unknown name.
    Array<KeyCode> GetKeysForCommand(const WString& command) const;
    // The first of them, or the no-key code.
    KeyCode GetFirstKeyForCommand(const WString& command) const;
    bool HasCommand(const WString& command) const;
    bool IsEmpty() const noexcept { return m_bindings.empty(); }
    // The command bound to a key equal to `key` (shortcut equality), looking
    // through the commands in order and each one's keys from the last bound;
    // empty when none.
    WString FindCommand(const KeyCode& key) const;
    // E_INVALIDARG when the key is already bound (to any command) or the name
    // is empty; otherwise the key is added to the command's keys: S_OK.
    QLRESULT AddBinding(const KeyCode& key, const WString& command);
    // Binds every entry "<prefix>.<...>.<command>" of the table, in key order,
    // to the text after the key's last "."; texts that give no key and keys
    // bound already are skipped. E_INVALIDARG for a null table, else S_OK.
    QLRESULT LoadFromStringTable(const ConstRCPtr<LStringTable>& table, const WString& prefix);

private:
    // Interned ids, ordered by their text.
    struct ByText {
        using is_transparent = void;
        bool operator()(const char16_t* a, const char16_t* b) const;
    };
    std::map<const char16_t*, Array<KeyCode>, ByText> m_bindings;
};

} // namespace QL
