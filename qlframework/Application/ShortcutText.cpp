// Shortcut texts as string tables write them, and key codes as menus show them.
#include <ql/KeyCode.h>
#include <ql/WideCRT.h>

namespace QL {

WString KeyCode::ToDisplayString(const KeyCode& key)
{
    WString text;
    if (key.Code & kCtrl)
        text += WString(u"Ctrl+");
    if (key.Code & kAlt)
        text += WString(u"Alt+");
    if (key.Code & kShift)
        text += WString(u"Shift+");
    if (key.Code & kCmd)
        text += WString(u"Cmd+");
    if (key.Code & kNoKey)
        return text;

    const uint32_t virtualKey = key.GetVirtualKey();
    if (virtualKey != 0)
        return text + KeyCodeToName(virtualKey);

    const uint32_t c = key.GetCharacter();
    if (c >= 1 && c <= 26) {
        // A control character is the letter typed with Ctrl.
        text += WString(u"Ctrl+");
        text += char16_t(c + 64);
    } else if (c >= 33 && c <= 126) {
        text += char16_t(c);
    }
    return text;
}

KeyCode KeyCode::FromShortcutText(const WString& text)
{
    if (text.IsEmpty())
        return KeyCode();

    KeyCode key = FromWords(kKeyDown, 0, 0);
    const WString upper = text.ToUpper();
    const bool ctrl = upper.Find(WString(u"CTRL")) >= 0;
    const bool alt = upper.Find(WString(u"ALT")) >= 0;
    const bool shift = upper.Find(WString(u"SHIFT")) >= 0;
    const bool command = upper.Find(WString(u"COMMAND")) >= 0;

    const int32_t name = upper.Find(WString(u"VKEY_"));
    if (name >= 0) {
        // The name runs to the end: anything written after it is part of it.
        uint32_t flags = 0;
        flags |= ctrl ? KEYSTATE_CTRL : 0u;
        flags |= shift ? KEYSTATE_SHIFT : 0u;
        flags |= alt ? KEYSTATE_ALT : 0u;
        flags |= command ? KEYSTATE_CMD : 0u;
        const uint32_t virtualKey = KeyNameToCode(upper.Mid(name)) & 0xFFu;
        return FromWords((virtualKey << 16) | kKeyDown | ModifierBitsFromFlags(flags), SideModifiersFromFlags(flags), 0);
    }

    const uint32_t altFlag = alt ? KEYSTATE_ALT : 0u;
    const int32_t open = upper.Find(u'[');
    if (open < 0)
        return KeyCode(static_cast<uint32_t>(text.GetAt(text.GetLength() - 1)), altFlag);
    if (upper.Find(u']') >= 0) {
        // _wtoi stops at the first character that is not part of the number.
        const int32_t number = StrToInt(upper.c_str() + open + 1);
        return KeyCode(static_cast<uint32_t>(number), altFlag);
    }
    return key;
}

} // namespace QL
