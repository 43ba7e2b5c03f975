#pragma once
// A key as the framework sees it: a key press made from a virtual key or a
// typed character, with the modifiers held. The same value names keyboard
// shortcuts, read from string tables and shown in menus.
#include <ql/StringT.h>

#include <cstddef>
#include <cstdint>

namespace QL {

// Key-state flags: which modifiers are held. A left or right flag always comes
// with its "any" flag.
enum KeyStateFlags : uint32_t {
    KEYSTATE_CTRL = 0x1,
    KEYSTATE_LCTRL = 0x2,
    KEYSTATE_RCTRL = 0x4,
    KEYSTATE_SHIFT = 0x8,
    KEYSTATE_LSHIFT = 0x10,
    KEYSTATE_RSHIFT = 0x20,
    KEYSTATE_ALT = 0x40,
    KEYSTATE_LALT = 0x80,
    KEYSTATE_RALT = 0x100,
    KEYSTATE_CMD = 0x200,
    KEYSTATE_LCMD = 0x400,
    KEYSTATE_RCMD = 0x800,
    KEYSTATE_EXTRA = 0x1000
};

struct KeyCode
{
    // Bits of Code.
    static constexpr uint32_t kCharacterMask = 0x0000FFFFu;
    static constexpr uint32_t kVirtualKeyMask = 0x00FF0000u;
    static constexpr uint32_t kCtrl = 0x01000000u;
    static constexpr uint32_t kShift = 0x02000000u;
    static constexpr uint32_t kAlt = 0x04000000u;
    static constexpr uint32_t kCmd = 0x08000000u;
    static constexpr uint32_t kExtraFlag = 0x10000000u;
    static constexpr uint32_t kKeyDown = 0x20000000u;
    static constexpr uint32_t kNoKey = 0x80000000u;

    // Bits of SideModifiers.
    static constexpr uint32_t kLeftShift = 0x01, kRightShift = 0x02, kLeftCtrl = 0x04, kRightCtrl = 0x08;
    static constexpr uint32_t kLeftAlt = 0x10, kRightAlt = 0x20, kLeftCmd = 0x40, kRightCmd = 0x80;

    uint32_t Code = kNoKey;
    uint32_t SideModifiers = 0;
    uint32_t Extra = 0;

    // The no-key code.
    KeyCode() noexcept = default;
    // A key event made from a virtual key.
    KeyCode(uint32_t virtualKey, bool isDown, uint32_t extra, uint32_t keyStateFlags) noexcept;
    // A typed character (its low 16 bits).
    KeyCode(uint32_t character, uint32_t keyStateFlags) noexcept;

    // The three words as given.
    static KeyCode FromWords(uint32_t code, uint32_t sideModifiers, uint32_t extra) noexcept;

    // The modifier bits of Code, and the side-modifier word, that key-state
    // flags stand for.
    static uint32_t ModifierBitsFromFlags(uint32_t keyStateFlags) noexcept;
    static uint32_t SideModifiersFromFlags(uint32_t keyStateFlags) noexcept;

    uint32_t GetVirtualKey() const noexcept { return (Code & kVirtualKeyMask) >> 16; }
    uint32_t GetCharacter() const noexcept { return Code & kCharacterMask; }
    bool IsNoKey() const noexcept { return (Code & kNoKey) != 0; }
    // A key-down event of a virtual key.
    bool IsVirtualKeyDown() const noexcept;

    // Shortcut equality on the Code word alone: a character code matches the
    // same character typed with or without Ctrl or Shift; any other code
    // (a virtual key, the no-key code) matches only itself.
    bool operator==(const KeyCode& other) const noexcept;
    bool operator!=(const KeyCode& other) const noexcept { return !(*this == other); }

    // "Ctrl+Alt+Shift+Cmd+" as held, then the key's display name.
    static WString ToDisplayString(const KeyCode& code);
    // A shortcut text: modifier words ("CTRL", "ALT", "SHIFT", "COMMAND", any
    // case, anywhere) and a "VKEY_" name running to the end of the text, else
    // the text's last character, else a character number in "[...]".
    static KeyCode FromShortcutText(const WString& text);
};

// The virtual-key code of a "VKEY_" name (exact match); 0 when unknown.
uint32_t KeyNameToCode(const WString& name);
// The display name of a virtual-key code; empty when it has none.
WString KeyCodeToName(uint32_t virtualKey);

namespace KeyNamesDetail {
// The number of rows in each table.
size_t NameCount();
size_t DisplayNameCount();
} // namespace KeyNamesDetail

} // namespace QL
