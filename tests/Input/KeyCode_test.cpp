#include <ql/KeyCode.h>

#include <gtest/gtest.h>

namespace {

using QL::KeyCode;

TEST(KeyCodeFromVirtualKey, PacksKeyDownAndModifiers)
{
    const struct {
        uint32_t virtualKey;
        bool down;
        uint32_t flags;
        uint32_t code;
        uint32_t side;
    } cases[] = {
        {0x41, true, 0x3, 0x00410000u | 0x20000000u | 0x01000000u, 0x04},  // Ctrl + left Ctrl
        {0x41, false, 0x0, 0x00410000u, 0x00},
        {0x141, true, 0x0, 0x00410000u | 0x20000000u, 0x00},  // only the low byte is the key
        {0x70, true, 0x41, 0x00700000u | 0x20000000u | 0x01000000u | 0x04000000u, 0x00},  // no sides
        {0x70, true, 0x18, 0x00700000u | 0x20000000u | 0x02000000u, 0x01},
        {0x70, true, 0x28, 0x00700000u | 0x20000000u | 0x02000000u, 0x02},
        {0x70, true, 0x5, 0x00700000u | 0x20000000u | 0x01000000u, 0x08},
        {0x70, true, 0xC0, 0x00700000u | 0x20000000u | 0x04000000u, 0x10},
        {0x70, true, 0x140, 0x00700000u | 0x20000000u | 0x04000000u, 0x20},
        {0x70, true, 0x600, 0x00700000u | 0x20000000u | 0x08000000u, 0x40},
        {0x70, true, 0xA00, 0x00700000u | 0x20000000u | 0x08000000u, 0x80},
        {0x70, true, 0x1000, 0x00700000u | 0x20000000u | 0x10000000u, 0x00},
        // A side flag without its "any" flag stands for nothing.
        {0x70, true, 0x10 | 0x4 | 0x80 | 0x400, 0x00700000u | 0x20000000u, 0x00},
    };
    for (const auto& c : cases) {
        const KeyCode key(c.virtualKey, c.down, 0x1234, c.flags);
        EXPECT_EQ(key.Code, c.code) << std::hex << c.virtualKey << " flags " << c.flags;
        EXPECT_EQ(key.SideModifiers, c.side) << std::hex << c.virtualKey << " flags " << c.flags;
        EXPECT_EQ(key.Extra, 0x1234u);
    }
}

TEST(KeyCodeFromCharacter, HasNoKeyDownBitAndNoExtra)
{
    const KeyCode shiftedA(0x61, 0x18);
    EXPECT_EQ(shiftedA.Code, 0x61u | 0x02000000u);
    EXPECT_EQ(shiftedA.SideModifiers, 0x01u);
    EXPECT_EQ(shiftedA.Extra, 0u);

    const KeyCode wide(0x12345, 0);  // only 16 bits of character
    EXPECT_EQ(wide.Code, 0x2345u);
}

TEST(KeyCodeEquality, CharactersIgnoreCtrlAndShiftVirtualKeysDoNot)
{
    const auto code = [](uint32_t c) { return KeyCode::FromWords(c, 0, 0); };
    const struct {
        uint32_t a;
        uint32_t b;
        bool equal;
    } cases[] = {
        {0x61, 0x61, true},
        {0x61, 0x61 | 0x02000000, true},               // Shift ignored for a character
        {0x61, 0x61 | 0x01000000, true},               // Ctrl ignored for a character
        {0x61, 0x61 | 0x04000000, false},              // Alt is not
        {0x61, 0x61 | 0x08000000, false},              // nor Cmd
        {0x61, 0x62, false},
        {0x61 | 0x20000000, 0x61, false},              // nor the key-down bit
        {0x00410000 | 0x20000000, 0x00410000 | 0x20000000, true},
        {0x00410000 | 0x21000000, 0x00410000 | 0x20000000, false},  // Ctrl counts for a virtual key
        {0x00410000 | 0x22000000, 0x00410000 | 0x20000000, false},
        {0x80000000, 0x80000000, true},
        {0x80000000, 0x80000000 | 0x02000000, false},  // the no-key code is compared whole
        {0x80000061, 0x61, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code(c.a) == code(c.b), c.equal) << std::hex << c.a << " vs " << c.b;
        EXPECT_EQ(code(c.b) == code(c.a), c.equal) << std::hex << c.b << " vs " << c.a;
    }
    // Only the code word takes part.
    EXPECT_EQ(KeyCode::FromWords(0x61, 1, 2), KeyCode::FromWords(0x61, 4, 8));
}

TEST(KeyCodeVirtualKeyDown, NeedsKeyAndDownBitAndNoNoKeyBit)
{
    EXPECT_TRUE(KeyCode(0x41, true, 0, 0).IsVirtualKeyDown());
    EXPECT_FALSE(KeyCode(0x41, false, 0, 0).IsVirtualKeyDown());
    EXPECT_FALSE(KeyCode(0x41, 0).IsVirtualKeyDown());
    EXPECT_FALSE(KeyCode::FromWords(0x20000000, 0, 0).IsVirtualKeyDown());
    EXPECT_FALSE(KeyCode::FromWords(0xA0410000, 0, 0).IsVirtualKeyDown());
    EXPECT_TRUE(KeyCode().IsNoKey());
    EXPECT_EQ(KeyCode().Code, 0x80000000u);
}

} // namespace
