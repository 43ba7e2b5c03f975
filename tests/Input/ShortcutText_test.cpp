#include <ql/KeyCode.h>

#include "TextHelpers.h"

#include <gtest/gtest.h>

namespace {

using QL::KeyCode;
using qltest::U8;
using qltest::W;

constexpr uint32_t kDown = 0x20000000, kCtrl = 0x01000000, kShift = 0x02000000, kAlt = 0x04000000,
                   kCmd = 0x08000000;

uint32_t Vk(uint32_t vk) { return vk << 16; }

TEST(ShortcutText, ParsesTextsIntoCodes)
{
    const struct {
        const char16_t* text;
        uint32_t code;
    } cases[] = {
        {u"ctrl shift VKEY_F5", Vk(116) | kDown | kCtrl | kShift},
        {u"CTRL+VKEY_A", Vk(65) | kDown | kCtrl},
        {u"Alt+Command+VKEY_PAGEDN", Vk(34) | kDown | kAlt | kCmd},
        {u"VKEY_RETURN", Vk(13) | kDown},
        {u"vkey_escape", Vk(27) | kDown},              // the name is looked up upper-cased
        {u"VKEY_F5 CTRL", kDown | kCtrl},              // the rest of the text is the name: unknown
        {u"SHIFT+VKEY_NOSUCHKEY", kDown | kShift},     // unknown names give no virtual key
        {u"Ctrl+q", u'q'},                             // a character carries Alt only
        {u"Shift+Q", u'Q'},
        {u"Alt+x", u'x' | kAlt},
        {u"altx", u'x' | kAlt},                        // the words are found anywhere
        {u"ä", u'ä'},                                  // the last character, not upper-cased
        {u"Alt+[65]", u'A' | kAlt},
        {u"[49] ctrl", u'1'},
        {u"[70000]", 70000 & 0xFFFF},
        {u"[65", kDown},                               // no "]": no key, but not the no-key code
        {u"", 0x80000000},
    };
    for (const auto& c : cases) {
        const KeyCode key = KeyCode::FromShortcutText(QL::WString(c.text));
        EXPECT_EQ(key.Code, c.code) << U8(QL::WString(c.text));
        EXPECT_EQ(key.Extra, 0u) << U8(QL::WString(c.text));
        // Only the "any" flags are set, so no side is ever named.
        EXPECT_EQ(key.SideModifiers, 0u) << U8(QL::WString(c.text));
    }
}

TEST(ShortcutText, FormatsCodesForDisplay)
{
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {Vk(116) | kDown | kCtrl | kShift, "Ctrl+Shift+F5"},
        {Vk(65) | kCmd | kShift | kAlt | kCtrl, "Ctrl+Alt+Shift+Cmd+A"},  // fixed order
        {Vk(34), "Page Down"},
        {Vk(8) | kCtrl, "Ctrl+"},             // no display name: modifiers only
        {Vk(200), ""},
        {1, "Ctrl+A"},                        // control characters are Ctrl and a letter
        {26, "Ctrl+Z"},
        {26 | kCtrl, "Ctrl+Ctrl+Z"},
        {u'a', "a"},
        {u'~', "~"},
        {u'!' | kAlt, "Alt+!"},
        {32, ""},                             // a space shows nothing
        {0, ""},
        {27, ""},
        {127, ""},
        {u'é', ""},
        {0x80000000 | kCtrl | Vk(65), "Ctrl+"},  // no key: modifiers only
        {0x80000000 | u'a', ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(KeyCode::ToDisplayString(KeyCode::FromWords(c.code, 0, 0))), c.text) << std::hex << c.code;
}

TEST(ShortcutText, RoundTripsThroughDisplayOrder)
{
    // Whatever order the text names the modifiers in, the display has one order.
    for (const char16_t* text : {u"shift alt ctrl command VKEY_HOME", u"COMMAND CTRL SHIFT ALT VKEY_HOME"})
        EXPECT_EQ(U8(KeyCode::ToDisplayString(KeyCode::FromShortcutText(QL::WString(text)))),
                  "Ctrl+Alt+Shift+Cmd+Home");
}

} // namespace
