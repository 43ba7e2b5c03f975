#include <ql/KeyCode.h>

#include "TextHelpers.h"

#include <gtest/gtest.h>

namespace {

using qltest::W;

TEST(KeyNames, NamesGiveWindowsVirtualKeyCodes)
{
    const struct {
        const char* name;
        uint32_t code;
    } cases[] = {
        {"VKEY_BACK", 8},           {"VKEY_TAB", 9},           {"VKEY_RETURN", 13},      {"VKEY_MENU", 18},
        {"VKEY_KANA", 21},          {"VKEY_HANGEUL", 21},      {"VKEY_HANGUL", 21},      {"VKEY_JUNJA", 23},
        {"VKEY_HANJA", 25},         {"VKEY_KANJI", 25},        {"VKEY_ESCAPE", 27},      {"VKEY_MODECHANGE", 31},
        {"VKEY_SPACE", 32},         {"VKEY_PAGEUP", 33},       {"VKEY_PAGEDN", 34},      {"VKEY_END", 35},
        {"VKEY_DOWN", 40},          {"VKEY_HELP", 47},         {"VKEY_0", 48},           {"VKEY_9", 57},
        {"VKEY_A", 65},             {"VKEY_Z", 90},            {"VKEY_LWIN", 91},        {"VKEY_APPS", 93},
        {"VKEY_SLEEP", 95},         {"VKEY_NUMPAD0", 96},      {"VKEY_NUMPAD9", 105},    {"VKEY_MULTIPLY", 106},
        {"VKEY_DIVIDE", 111},       {"VKEY_F1", 112},          {"VKEY_F5", 116},         {"VKEY_F10", 121},
        {"VKEY_F24", 135},          {"VKEY_NUMLOCK", 144},     {"VKEY_SCROLL", 145},     {"VKEY_OEM_NEC_EQUAL", 146},
        {"VKEY_OEM_FJ_JISHO", 146}, {"VKEY_OEM_FJ_ROYA", 150}, {"VKEY_LSHIFT", 160},     {"VKEY_RMENU", 165},
        {"VKEY_BROWSER_BACK", 166}, {"VKEY_BROWSER_HOME", 172}, {"VKEY_VOLUME_MUTE", 173}, {"VKEY_VOLUME_UP", 175},
        {"VKEY_MEDIA_NEXT_TRACK", 176}, {"VKEY_MEDIA_PLAY_PAUSE", 179}, {"VKEY_LAUNCH_MAIL", 180},
        {"VKEY_LAUNCH_APP2", 183},
        // Not in the table: exact names only.
        {"VKEY_PRIOR", 0},          {"VKEY_NEXT", 0},          {"vkey_a", 0},            {"VKEY_A ", 0},
        {"VKEY_F25", 0},            {"VKEY_F0", 0},            {"", 0},                  {"A", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QL::KeyNameToCode(W(c.name)), c.code) << c.name;
    EXPECT_EQ(QL::KeyNamesDetail::NameCount(), 149u);
}

TEST(KeyNames, DisplayNamesOfCodes)
{
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {8, ""},           {9, ""},              {12, "Clear"},          {21, "Kana"},
        {25, "Hanja"},     {29, "Non-convert"},  {31, "Mode Change"},    {33, "Page Up"},
        {34, "Page Down"}, {37, "Left Arrow"},   {46, "Del"},            {48, "0"},
        {57, "9"},         {65, "A"},            {90, "Z"},              {91, "Left Win"},
        {96, "Numpad 0"},  {105, "Numpad 9"},    {106, "*"},             {107, "+"},
        {109, "-"},        {110, "."},           {111, "/"},             {112, "F1"},
        {135, "F24"},      {146, "NEC Equal"},   {147, "Masshou"},       {150, "Roya"},
        {163, "Right Control"}, {171, "Browser Favorites"}, {177, "Media Prev Track"},
        {181, "Launch Media Select"}, {182, "Launch App 1"}, {183, "Launch App 2"},
        {0, ""},           {1, ""},              {94, ""},               {136, ""},
        {184, ""},         {255, ""},            {0x141, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qltest::U8(QL::KeyCodeToName(c.code)), c.text) << c.code;
    EXPECT_EQ(QL::KeyNamesDetail::DisplayNameCount(), 143u);
}

TEST(KeyNames, EveryNamedCodeButBackAndTabHasADisplayName)
{
    for (uint32_t code = 0; code < 256; ++code) {
        const bool named = !QL::KeyCodeToName(code).IsEmpty();
        if (code == 8 || code == 9) {
            EXPECT_FALSE(named);
        }
        // Letters and digits name themselves: their display text is the name's tail.
        if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
            EXPECT_TRUE(named) << code;
            EXPECT_EQ(QL::KeyNameToCode(QL::WString(u"VKEY_") + QL::KeyCodeToName(code)), code);
        }
    }
}

} // namespace
