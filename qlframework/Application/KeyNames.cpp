// The vocabulary of shortcut texts: "VKEY_" names to virtual-key codes (the
// Windows numbering, which string tables are written in) and the codes'
// display names for menus.
#include <ql/KeyCode.h>

#include <map>
#include <string>

namespace QL {

namespace {

struct NameRow {
    const char16_t* name;
    uint32_t code;
};

struct TextRow {
    uint32_t code;
    const char16_t* text;
};

// In table order; names that Windows shares keep their shared code.
constexpr NameRow kNamedKeys[] = {
    {u"VKEY_BACK", 8},           {u"VKEY_TAB", 9},         {u"VKEY_CLEAR", 12},     {u"VKEY_RETURN", 13},
    {u"VKEY_SHIFT", 16},         {u"VKEY_CONTROL", 17},    {u"VKEY_MENU", 18},      {u"VKEY_PAUSE", 19},
    {u"VKEY_CAPITAL", 20},       {u"VKEY_KANA", 21},       {u"VKEY_HANGEUL", 21},   {u"VKEY_HANGUL", 21},
    {u"VKEY_JUNJA", 23},         {u"VKEY_FINAL", 24},      {u"VKEY_HANJA", 25},     {u"VKEY_KANJI", 25},
    {u"VKEY_ESCAPE", 27},        {u"VKEY_CONVERT", 28},    {u"VKEY_NONCONVERT", 29}, {u"VKEY_ACCEPT", 30},
    {u"VKEY_MODECHANGE", 31},    {u"VKEY_SPACE", 32},      {u"VKEY_PAGEUP", 33},    {u"VKEY_PAGEDN", 34},
    {u"VKEY_END", 35},           {u"VKEY_HOME", 36},       {u"VKEY_LEFT", 37},      {u"VKEY_UP", 38},
    {u"VKEY_RIGHT", 39},         {u"VKEY_DOWN", 40},       {u"VKEY_SELECT", 41},    {u"VKEY_PRINT", 42},
    {u"VKEY_EXECUTE", 43},       {u"VKEY_SNAPSHOT", 44},   {u"VKEY_INSERT", 45},    {u"VKEY_DELETE", 46},
    {u"VKEY_HELP", 47},
    // VKEY_0..VKEY_9, VKEY_A..VKEY_Z, VKEY_NUMPAD0..9 and VKEY_F1..F24 are
    // added in runs below.
    {u"VKEY_LWIN", 91},          {u"VKEY_RWIN", 92},       {u"VKEY_APPS", 93},      {u"VKEY_SLEEP", 95},
    {u"VKEY_MULTIPLY", 106},     {u"VKEY_ADD", 107},       {u"VKEY_SEPARATOR", 108}, {u"VKEY_SUBTRACT", 109},
    {u"VKEY_DECIMAL", 110},      {u"VKEY_DIVIDE", 111},
    {u"VKEY_NUMLOCK", 144},      {u"VKEY_SCROLL", 145},    {u"VKEY_OEM_NEC_EQUAL", 146},
    {u"VKEY_OEM_FJ_JISHO", 146}, {u"VKEY_OEM_FJ_MASSHOU", 147}, {u"VKEY_OEM_FJ_TOUROKU", 148},
    {u"VKEY_OEM_FJ_LOYA", 149},  {u"VKEY_OEM_FJ_ROYA", 150},
    {u"VKEY_LSHIFT", 160},       {u"VKEY_RSHIFT", 161},    {u"VKEY_LCONTROL", 162}, {u"VKEY_RCONTROL", 163},
    {u"VKEY_LMENU", 164},        {u"VKEY_RMENU", 165},
    {u"VKEY_BROWSER_BACK", 166}, {u"VKEY_BROWSER_FORWARD", 167}, {u"VKEY_BROWSER_REFRESH", 168},
    {u"VKEY_BROWSER_STOP", 169}, {u"VKEY_BROWSER_SEARCH", 170}, {u"VKEY_BROWSER_FAVORITES", 171},
    {u"VKEY_BROWSER_HOME", 172}, {u"VKEY_VOLUME_MUTE", 173}, {u"VKEY_VOLUME_DOWN", 174},
    {u"VKEY_VOLUME_UP", 175},    {u"VKEY_MEDIA_NEXT_TRACK", 176}, {u"VKEY_MEDIA_PREV_TRACK", 177},
    {u"VKEY_MEDIA_STOP", 178},   {u"VKEY_MEDIA_PLAY_PAUSE", 179}, {u"VKEY_LAUNCH_MAIL", 180},
    {u"VKEY_LAUNCH_MEDIA_SELECT", 181}, {u"VKEY_LAUNCH_APP1", 182}, {u"VKEY_LAUNCH_APP2", 183},
};

// Codes that several names share keep the first text inserted.
constexpr TextRow kDisplayNames[] = {
    {12, u"Clear"},          {13, u"Return"},         {16, u"Shift"},          {17, u"Control"},
    {18, u"Menu"},           {19, u"Pause"},          {20, u"Capital"},        {21, u"Kana"},
    {23, u"Junja"},          {24, u"Final"},          {25, u"Hanja"},          {27, u"Escape"},
    {28, u"Convert"},        {29, u"Non-convert"},    {30, u"Accept"},         {31, u"Mode Change"},
    {32, u"Space"},          {33, u"Page Up"},        {34, u"Page Down"},      {35, u"End"},
    {36, u"Home"},           {37, u"Left Arrow"},     {38, u"Up Arrow"},       {39, u"Right Arrow"},
    {40, u"Down Arrow"},     {41, u"Select"},         {42, u"Print"},          {43, u"Execute"},
    {44, u"Snapshot"},       {45, u"Insert"},         {46, u"Del"},            {47, u"Help"},
    {91, u"Left Win"},       {92, u"Right Win"},      {93, u"Apps"},           {95, u"Sleep"},
    {106, u"*"},             {107, u"+"},             {108, u"Separator"},     {109, u"-"},
    {110, u"."},             {111, u"/"},             {144, u"Numlock"},       {145, u"Scroll"},
    {146, u"NEC Equal"},     {147, u"Masshou"},       {148, u"Touroku"},       {149, u"Loya"},
    {150, u"Roya"},          {160, u"Left Shift"},    {161, u"Right Shift"},   {162, u"Left Control"},
    {163, u"Right Control"}, {164, u"Left Menu"},     {165, u"Right Menu"},    {166, u"Browser Back"},
    {167, u"Browser Forward"}, {168, u"Browser Refresh"}, {169, u"Browser Stop"}, {170, u"Browser Search"},
    {171, u"Browser Favorites"}, {172, u"Browser Home"}, {173, u"Volume Mute"}, {174, u"Volume Down"},
    {175, u"Volume Up"},     {176, u"Media Next Track"}, {177, u"Media Prev Track"}, {178, u"Media Stop"},
    {179, u"Media Play Pause"}, {180, u"Launch Mail"}, {181, u"Launch Media Select"}, {182, u"Launch App 1"},
    {183, u"Launch App 2"},
};

struct KeyTables {
    std::map<std::u16string, uint32_t> codeByName;
    std::map<uint32_t, std::u16string> nameByCode;

    KeyTables()
    {
        for (const NameRow& row : kNamedKeys)
            codeByName.emplace(row.name, row.code);
        for (const TextRow& row : kDisplayNames)
            nameByCode.emplace(row.code, row.text);

        // Runs of names and texts made by counting: digits, letters, the
        // number pad and the function keys.
        for (char16_t d = 0; d < 10; ++d) {
            codeByName.emplace(std::u16string(u"VKEY_") + char16_t(u'0' + d), 48u + d);
            nameByCode.emplace(48u + d, std::u16string(1, char16_t(u'0' + d)));
            codeByName.emplace(std::u16string(u"VKEY_NUMPAD") + char16_t(u'0' + d), 96u + d);
            nameByCode.emplace(96u + d, std::u16string(u"Numpad ") + char16_t(u'0' + d));
        }
        for (char16_t l = 0; l < 26; ++l) {
            codeByName.emplace(std::u16string(u"VKEY_") + char16_t(u'A' + l), 65u + l);
            nameByCode.emplace(65u + l, std::u16string(1, char16_t(u'A' + l)));
        }
        for (uint32_t f = 1; f <= 24; ++f) {
            std::u16string number;
            for (char c : std::to_string(f))
                number += char16_t(c);
            codeByName.emplace(u"VKEY_F" + number, 111u + f);
            nameByCode.emplace(111u + f, u"F" + number);
        }
    }
};

// Built once, on the first lookup of either kind.
const KeyTables& Tables()
{
    static const KeyTables tables;
    return tables;
}

} // namespace

uint32_t KeyNameToCode(const WString& name)
{
    const auto& table = Tables().codeByName;
    const auto found = table.find(std::u16string(name.View()));
    return found == table.end() ? 0 : found->second;
}

WString KeyCodeToName(uint32_t virtualKey)
{
    const auto& table = Tables().nameByCode;
    const auto found = table.find(virtualKey);
    return found == table.end() ? WString() : WString(found->second.c_str());
}

namespace KeyNamesDetail {

// Sizes of the two tables, for the tests that check the vocabulary is whole.
size_t NameCount() { return Tables().codeByName.size(); }
size_t DisplayNameCount() { return Tables().nameByCode.size(); }

} // namespace KeyNamesDetail

} // namespace QL
