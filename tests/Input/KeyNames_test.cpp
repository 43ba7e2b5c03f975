#include <ql/KeyCode.h>

#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using qltest::W;

struct NameRow {
    std::string name;
    uint32_t code;
};

// "VKEY_<first>" ... in a run of `count` names and codes.
void AddRun(std::vector<NameRow>& rows, const std::string& prefix, int first, int count, uint32_t code,
            bool letters = false)
{
    for (int i = 0; i < count; ++i) {
        const std::string tail = letters ? std::string(1, static_cast<char>('A' + i)) : std::to_string(first + i);
        rows.push_back({prefix + tail, code + static_cast<uint32_t>(i)});
    }
}

// The key-name table as written down for the shortcut texts, row by row.
std::vector<NameRow> ExpectedKeyNames()
{
    std::vector<NameRow> rows = {
        {"VKEY_BACK", 8},        {"VKEY_TAB", 9},         {"VKEY_CLEAR", 12},       {"VKEY_RETURN", 13},
        {"VKEY_SHIFT", 16},      {"VKEY_CONTROL", 17},    {"VKEY_MENU", 18},        {"VKEY_PAUSE", 19},
        {"VKEY_CAPITAL", 20},    {"VKEY_KANA", 21},       {"VKEY_HANGEUL", 21},     {"VKEY_HANGUL", 21},
        {"VKEY_JUNJA", 23},      {"VKEY_FINAL", 24},      {"VKEY_HANJA", 25},       {"VKEY_KANJI", 25},
        {"VKEY_ESCAPE", 27},     {"VKEY_CONVERT", 28},    {"VKEY_NONCONVERT", 29},  {"VKEY_ACCEPT", 30},
        {"VKEY_MODECHANGE", 31}, {"VKEY_SPACE", 32},      {"VKEY_PAGEUP", 33},      {"VKEY_PAGEDN", 34},
        {"VKEY_END", 35},        {"VKEY_HOME", 36},       {"VKEY_LEFT", 37},        {"VKEY_UP", 38},
        {"VKEY_RIGHT", 39},      {"VKEY_DOWN", 40},       {"VKEY_SELECT", 41},      {"VKEY_PRINT", 42},
        {"VKEY_EXECUTE", 43},    {"VKEY_SNAPSHOT", 44},   {"VKEY_INSERT", 45},      {"VKEY_DELETE", 46},
        {"VKEY_HELP", 47},
    };
    AddRun(rows, "VKEY_", 0, 10, 48);
    AddRun(rows, "VKEY_", 0, 26, 65, true);
    rows.insert(rows.end(), {{"VKEY_LWIN", 91}, {"VKEY_RWIN", 92}, {"VKEY_APPS", 93}, {"VKEY_SLEEP", 95}});
    AddRun(rows, "VKEY_NUMPAD", 0, 10, 96);
    rows.insert(rows.end(), {{"VKEY_MULTIPLY", 106}, {"VKEY_ADD", 107}, {"VKEY_SEPARATOR", 108},
                             {"VKEY_SUBTRACT", 109}, {"VKEY_DECIMAL", 110}, {"VKEY_DIVIDE", 111}});
    AddRun(rows, "VKEY_F", 1, 24, 112);
    rows.insert(rows.end(), {
        {"VKEY_NUMLOCK", 144},          {"VKEY_SCROLL", 145},
        {"VKEY_OEM_NEC_EQUAL", 146},    {"VKEY_OEM_FJ_JISHO", 146},
        {"VKEY_OEM_FJ_MASSHOU", 147},   {"VKEY_OEM_FJ_TOUROKU", 148},
        {"VKEY_OEM_FJ_LOYA", 149},      {"VKEY_OEM_FJ_ROYA", 150},
        {"VKEY_LSHIFT", 160},           {"VKEY_RSHIFT", 161},
        {"VKEY_LCONTROL", 162},         {"VKEY_RCONTROL", 163},
        {"VKEY_LMENU", 164},            {"VKEY_RMENU", 165},
        {"VKEY_BROWSER_BACK", 166},     {"VKEY_BROWSER_FORWARD", 167},
        {"VKEY_BROWSER_REFRESH", 168},  {"VKEY_BROWSER_STOP", 169},
        {"VKEY_BROWSER_SEARCH", 170},   {"VKEY_BROWSER_FAVORITES", 171},
        {"VKEY_BROWSER_HOME", 172},     {"VKEY_VOLUME_MUTE", 173},
        {"VKEY_VOLUME_DOWN", 174},      {"VKEY_VOLUME_UP", 175},
        {"VKEY_MEDIA_NEXT_TRACK", 176}, {"VKEY_MEDIA_PREV_TRACK", 177},
        {"VKEY_MEDIA_STOP", 178},       {"VKEY_MEDIA_PLAY_PAUSE", 179},
        {"VKEY_LAUNCH_MAIL", 180},      {"VKEY_LAUNCH_MEDIA_SELECT", 181},
        {"VKEY_LAUNCH_APP1", 182},      {"VKEY_LAUNCH_APP2", 183},
    });
    return rows;
}

// The display-name table, code by code.
std::map<uint32_t, std::string> ExpectedDisplayNames()
{
    std::map<uint32_t, std::string> names = {
        {12, "Clear"},          {13, "Return"},           {16, "Shift"},           {17, "Control"},
        {18, "Menu"},           {19, "Pause"},            {20, "Capital"},         {21, "Kana"},
        {23, "Junja"},          {24, "Final"},            {25, "Hanja"},           {27, "Escape"},
        {28, "Convert"},        {29, "Non-convert"},      {30, "Accept"},          {31, "Mode Change"},
        {32, "Space"},          {33, "Page Up"},          {34, "Page Down"},       {35, "End"},
        {36, "Home"},           {37, "Left Arrow"},       {38, "Up Arrow"},        {39, "Right Arrow"},
        {40, "Down Arrow"},     {41, "Select"},           {42, "Print"},           {43, "Execute"},
        {44, "Snapshot"},       {45, "Insert"},           {46, "Del"},             {47, "Help"},
        {91, "Left Win"},       {92, "Right Win"},        {93, "Apps"},            {95, "Sleep"},
        {106, "*"},             {107, "+"},               {108, "Separator"},      {109, "-"},
        {110, "."},             {111, "/"},               {144, "Numlock"},        {145, "Scroll"},
        {146, "NEC Equal"},     {147, "Masshou"},         {148, "Touroku"},        {149, "Loya"},
        {150, "Roya"},          {160, "Left Shift"},      {161, "Right Shift"},    {162, "Left Control"},
        {163, "Right Control"}, {164, "Left Menu"},       {165, "Right Menu"},     {166, "Browser Back"},
        {167, "Browser Forward"}, {168, "Browser Refresh"}, {169, "Browser Stop"}, {170, "Browser Search"},
        {171, "Browser Favorites"}, {172, "Browser Home"}, {173, "Volume Mute"},   {174, "Volume Down"},
        {175, "Volume Up"},     {176, "Media Next Track"}, {177, "Media Prev Track"}, {178, "Media Stop"},
        {179, "Media Play Pause"}, {180, "Launch Mail"},  {181, "Launch Media Select"}, {182, "Launch App 1"},
        {183, "Launch App 2"},
    };
    for (uint32_t i = 0; i < 10; ++i) {
        names[48 + i] = std::to_string(i);
        names[96 + i] = "Numpad " + std::to_string(i);
    }
    for (uint32_t i = 0; i < 26; ++i)
        names[65 + i] = std::string(1, static_cast<char>('A' + i));
    for (uint32_t i = 0; i < 24; ++i)
        names[112 + i] = "F" + std::to_string(i + 1);
    return names;
}

TEST(KeyNames, EveryNameOfTheTableGivesItsWindowsVirtualKeyCode)
{
    const std::vector<NameRow> rows = ExpectedKeyNames();
    ASSERT_EQ(rows.size(), 149u);
    for (const NameRow& row : rows)
        EXPECT_EQ(QL::KeyNameToCode(W(row.name)), row.code) << row.name;
    // And the table holds no other name.
    EXPECT_EQ(QL::KeyNamesDetail::NameCount(), 149u);
    // Exact names only.
    for (const char* name : {"VKEY_PRIOR", "VKEY_NEXT", "vkey_a", "VKEY_A ", "VKEY_F25", "VKEY_F0", "", "A"})
        EXPECT_EQ(QL::KeyNameToCode(W(name)), 0u) << name;
}

TEST(KeyNames, EveryCodeGivesItsDisplayNameOrNone)
{
    const std::map<uint32_t, std::string> names = ExpectedDisplayNames();
    ASSERT_EQ(names.size(), 143u);
    for (uint32_t code = 0; code < 0x200; ++code) {
        const auto found = names.find(code);
        EXPECT_EQ(qltest::U8(QL::KeyCodeToName(code)), found == names.end() ? "" : found->second) << code;
    }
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
