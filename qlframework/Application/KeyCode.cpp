#include <ql/KeyCode.h>

namespace QL {

KeyCode::KeyCode(uint32_t virtualKey, bool isDown, uint32_t extra, uint32_t keyStateFlags) noexcept
    : Code(((virtualKey & 0xFFu) << 16) | (isDown ? kKeyDown : 0u) | ModifierBitsFromFlags(keyStateFlags)),
      SideModifiers(SideModifiersFromFlags(keyStateFlags)),
      Extra(extra)
{
}

KeyCode::KeyCode(uint32_t character, uint32_t keyStateFlags) noexcept
    : Code((character & kCharacterMask) | ModifierBitsFromFlags(keyStateFlags)),
      SideModifiers(SideModifiersFromFlags(keyStateFlags)),
      Extra(0)
{
}

KeyCode KeyCode::FromWords(uint32_t code, uint32_t sideModifiers, uint32_t extra) noexcept
{
    KeyCode key;
    key.Code = code;
    key.SideModifiers = sideModifiers;
    key.Extra = extra;
    return key;
}

uint32_t KeyCode::ModifierBitsFromFlags(uint32_t flags) noexcept
{
    uint32_t bits = 0;
    if (flags & KEYSTATE_SHIFT)
        bits |= kShift;
    if (flags & KEYSTATE_CTRL)
        bits |= kCtrl;
    if (flags & KEYSTATE_ALT)
        bits |= kAlt;
    if (flags & KEYSTATE_CMD)
        bits |= kCmd;
    if (flags & KEYSTATE_EXTRA)
        bits |= kExtraFlag;
    return bits;
}

uint32_t KeyCode::SideModifiersFromFlags(uint32_t flags) noexcept
{
    // A side counts only together with its "any" flag.
    struct Rule {
        uint32_t flags;
        uint32_t bit;
    };
    static constexpr Rule kRules[] = {
        {KEYSTATE_SHIFT | KEYSTATE_LSHIFT, kLeftShift}, {KEYSTATE_SHIFT | KEYSTATE_RSHIFT, kRightShift},
        {KEYSTATE_CTRL | KEYSTATE_LCTRL, kLeftCtrl},    {KEYSTATE_CTRL | KEYSTATE_RCTRL, kRightCtrl},
        {KEYSTATE_ALT | KEYSTATE_LALT, kLeftAlt},       {KEYSTATE_ALT | KEYSTATE_RALT, kRightAlt},
        {KEYSTATE_CMD | KEYSTATE_LCMD, kLeftCmd},       {KEYSTATE_CMD | KEYSTATE_RCMD, kRightCmd},
    };
    uint32_t side = 0;
    for (const Rule& rule : kRules)
        if ((flags & rule.flags) == rule.flags)
            side |= rule.bit;
    return side;
}

bool KeyCode::IsVirtualKeyDown() const noexcept
{
    return (Code & kVirtualKeyMask) != 0 && (Code & kNoKey) == 0 && (Code & kKeyDown) != 0;
}

bool KeyCode::operator==(const KeyCode& other) const noexcept
{
    constexpr uint32_t kNotACharacter = kNoKey | kVirtualKeyMask;
    constexpr uint32_t kIgnoringCtrlShift = ~(kCtrl | kShift);
    if ((Code & kNotACharacter) == 0 && (other.Code & kNotACharacter) == 0)
        return ((Code ^ other.Code) & kIgnoringCtrlShift) == 0;
    return Code == other.Code;
}

} // namespace QL
