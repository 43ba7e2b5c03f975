/*
 * Reads a whole text as one finite number and leaves the caller's value untouched when it fails.
 */
#include <ql/TextValidationParams.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace QL {

bool LTextValidationParams::ReadFiniteNumber(const WString& text, double& value)
{
    std::string narrow;
    for (char16_t c : text.View()) {
        // Only ASCII can be part of a number; anything else makes it no number.
        if (c == 0 || c > 0x7E)
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    // Created once and kept, so that "1.5" reads the same under a locale with a decimal comma;
    // strtod serves if creation fails.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const char* begin = narrow.c_str();
    char* end = nullptr;
    const double parsed = c ? strtod_l(begin, &end, c) : std::strtod(begin, &end);
    if (end == begin)
        return false;
    while (*end != 0 && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // Trailing spaces are accepted but "12 px" is not, nor are "nan" and "1e999", which overflows
    // to infinity.
    if (*end != 0 || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace QL
