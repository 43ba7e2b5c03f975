// Windows language identifiers from POSIX locale names.
#include <platform/version/VersionInfo.h>
#include <platform/version/sim/InjectedModule.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform::version {

namespace {

struct LanguageCode
{
    const char* code;  // ISO 639-1
    uint16_t primary;  // the Windows primary language
};

constexpr LanguageCode kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14},
    {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B},
    {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22},
    {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A},
    {"hy", 0x2B}, {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"hi", 0x39}, {"ms", 0x3E},
    {"kk", 0x3F}, {"sw", 0x41}, {"bn", 0x45}, {"ta", 0x49}, {"gl", 0x56},
};

constexpr uint16_t kDefaultSublanguage = 0x0400;

// The first of the locale variables that is set, as setlocale would read them
// for messages.
std::string UserLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

// LANG= of the system's locale file.
std::string SystemLocale()
{
    for (const char* file : {"/etc/default/locale", "/etc/locale.conf"}) {
        std::ifstream in(file);
        if (!in)
            continue;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string value;
        if (LocaleFromFileText(text, value))
            return value;
    }
    return {};
}

} // namespace

bool LocaleFromFileText(std::string_view text, std::string& locale)
{
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.substr(0, 5) != "LANG=")
            continue;
        std::string_view value = line.substr(5);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        locale.assign(value);
        return true;
    }
    return false;
}

uint16_t LanguageIdFromLocale(std::string_view locale)
{
    const size_t end = locale.find_first_of("_.@");
    const std::string_view language = locale.substr(0, end);
    for (const LanguageCode& entry : kLanguages) {
        if (language.size() != 2)
            break;
        if ((language[0] | 0x20) == entry.code[0] && (language[1] | 0x20) == entry.code[1])
            return static_cast<uint16_t>(kDefaultSublanguage | entry.primary);
    }
    return 0;
}

uint16_t GetUserDefaultLangID()
{
    if (const InjectedModule* module = CurrentInjectedModule())
        return module->userLanguage;
    return LanguageIdFromLocale(UserLocale());
}

uint16_t GetSystemDefaultLangID()
{
    if (const InjectedModule* module = CurrentInjectedModule())
        return module->systemLanguage;
    static const uint16_t language = LanguageIdFromLocale(SystemLocale());
    return language;
}

} // namespace platform::version
