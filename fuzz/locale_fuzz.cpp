// The locale comes from the environment and the system's files: outside
// input. Checked against models: a locale's language is its text up to the
// first "_", "." or "@", known when it is one of the table's two-letter codes
// in either case; a locale file's value is the first line starting "LANG=",
// without one pair of matching quotes around it.
// fuzz-link: platform_version
#include <platform/version/VersionInfo.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool ModelFile(const std::string& text, std::string& value)
{
    size_t start = 0;
    for (;;) {
        const size_t newline = text.find('\n', start);
        const std::string line = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        if (line.compare(0, 5, "LANG=") == 0) {
            value = line.substr(5);
            const char q = value.empty() ? '\0' : value.front();
            if (value.size() >= 2 && (q == '"' || q == '\'') && value.back() == q)
                value = value.substr(1, value.size() - 2);
            return true;
        }
        if (newline == std::string::npos)
            return false;
        start = newline + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string value, expected;
    const bool found = platform::version::LocaleFromFileText(text, value);
    if (found != ModelFile(text, expected) || (found && value != expected))
        std::abort();

    // A language id always has the default sublanguage and a known primary
    // language, and depends only on the language part, in either case.
    const uint16_t id = platform::version::LanguageIdFromLocale(text);
    const std::string language = text.substr(0, text.find_first_of("_.@"));
    if (id != 0 && ((id & 0xFC00) != 0x0400 || (id & 0x3FF) == 0 || language.size() != 2))
        std::abort();
    std::string lower = language;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (platform::version::LanguageIdFromLocale(lower + ".UTF-8") != id)
        std::abort();
    if (id != 0 && (lower[0] < 'a' || lower[0] > 'z' || lower[1] < 'a' || lower[1] > 'z'))
        std::abort();
    return 0;
}
