#include <ql/WideCRT.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace QL {

namespace {

template <class C>
bool IsBlank(C c) noexcept
{
    return c == C(' ') || (c >= C('\t') && c <= C('\r'));
}

template <class C>
int32_t ParseInt(const C* text) noexcept
{
    if (!text)
        return 0;
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    if (*text == C('+') || *text == C('-'))
        negative = *text++ == C('-');
    // Accumulate as a negative magnitude so that INT32_MIN is reachable.
    int64_t value = 0;
    for (; *text >= C('0') && *text <= C('9'); ++text) {
        value = value * 10 + (*text - C('0'));
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;  // saturated; keep reading digits
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(value);
}

// The "C" locale, made once and never freed, so that parsing is independent
// of whatever locale the process has set.
locale_t CLocale() noexcept
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

template <class C>
double ParseDouble(const C* text) noexcept
{
    if (!text)
        return 0.0;
    while (IsBlank(*text))
        ++text;
    // Only ASCII can be part of a number: copy the leading ASCII run.
    std::string ascii;
    try {
        for (; *text != C(0) && UnitValue(*text) < 0x80 && !IsBlank(*text); ++text)
            ascii.push_back(static_cast<char>(*text));
    } catch (...) {
        return 0.0;
    }
    const locale_t locale = CLocale();
    if (locale == locale_t(0))
        return std::strtod(ascii.c_str(), nullptr);
    return strtod_l(ascii.c_str(), nullptr, locale);
}

} // namespace

int32_t StrToInt(const char16_t* text) noexcept { return ParseInt(text); }
int32_t StrToInt(const char* text) noexcept { return ParseInt(text); }
double StrToDouble(const char16_t* text) noexcept { return ParseDouble(text); }
double StrToDouble(const char* text) noexcept { return ParseDouble(text); }

} // namespace QL
