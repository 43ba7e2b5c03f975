#pragma once
// The run-time library's string functions for the framework's character types
// (UTF-16 char16_t and UTF-8 char), with the meaning they have on Windows:
// case mapping and case-insensitive comparison fold ASCII letters only, so the
// results never depend on the process locale; number parsing always reads "."
// as the decimal point.
#include <cstddef>
#include <cstdint>

namespace QL {

// Characters before the first NUL, at most `maxCount` (wcsnlen / strnlen).
template <class C>
size_t StrNLen(const C* text, size_t maxCount) noexcept
{
    size_t n = 0;
    while (n < maxCount && text[n] != C(0))
        ++n;
    return n;
}

template <class C>
size_t StrLen(const C* text) noexcept
{
    return StrNLen(text, SIZE_MAX);
}

// ASCII-only case mapping (towupper / towlower in the "C" locale).
template <class C>
constexpr C ToUpperChar(C c) noexcept
{
    return (c >= C('a') && c <= C('z')) ? C(c - C('a') + C('A')) : c;
}
template <class C>
constexpr C ToLowerChar(C c) noexcept
{
    return (c >= C('A') && c <= C('Z')) ? C(c - C('A') + C('a')) : c;
}

// Code units as unsigned values, so that ordering is by code unit.
template <class C>
constexpr uint32_t UnitValue(C c) noexcept
{
    if constexpr (sizeof(C) == 1)
        return static_cast<unsigned char>(c);
    else
        return static_cast<uint32_t>(c);
}

// Ordinal comparison (wcscmp): negative, 0 or positive.
template <class C>
int StrCmp(const C* a, const C* b) noexcept
{
    for (;; ++a, ++b) {
        const uint32_t x = UnitValue(*a), y = UnitValue(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// Comparison of ASCII-lower-cased units (_wcsicmp / _stricmp).
template <class C>
int StrICmp(const C* a, const C* b) noexcept
{
    for (;; ++a, ++b) {
        const uint32_t x = UnitValue(ToLowerChar(*a)), y = UnitValue(ToLowerChar(*b));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// First / last occurrence of a character (wcschr / wcsrchr); the NUL itself
// is not searched for. Null when absent.
template <class C>
const C* StrChr(const C* text, C c) noexcept
{
    for (; *text != C(0); ++text)
        if (*text == c)
            return text;
    return nullptr;
}
template <class C>
const C* StrRChr(const C* text, C c) noexcept
{
    const C* found = nullptr;
    for (; *text != C(0); ++text)
        if (*text == c)
            found = text;
    return found;
}

// First occurrence of `sub` (wcsstr); an empty `sub` is found at the start.
template <class C>
const C* StrStr(const C* text, const C* sub) noexcept
{
    if (*sub == C(0))
        return text;
    for (; *text != C(0); ++text) {
        size_t i = 0;
        while (sub[i] != C(0) && text[i] == sub[i])
            ++i;
        if (sub[i] == C(0))
            return text;
    }
    return nullptr;
}

// Length of the leading run of characters in / not in `set` (wcsspn / wcscspn).
template <class C>
size_t StrSpn(const C* text, const C* set) noexcept
{
    size_t n = 0;
    while (text[n] != C(0) && StrChr(set, text[n]))
        ++n;
    return n;
}
template <class C>
size_t StrCSpn(const C* text, const C* set) noexcept
{
    size_t n = 0;
    while (text[n] != C(0) && !StrChr(set, text[n]))
        ++n;
    return n;
}

// The longest prefix of text[0, length) of at most `limit` units that does
// not split a character: a UTF-16 surrogate pair or a UTF-8 sequence is kept
// whole or left out.
template <class C>
size_t WholeCharacterPrefix(const C* text, size_t length, size_t limit) noexcept
{
    if (length <= limit)
        return length;
    size_t cut = limit;
    if constexpr (sizeof(C) == 2) {
        if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF && text[cut] >= 0xDC00 &&
            text[cut] <= 0xDFFF)
            --cut;
    } else {
        // A continuation byte at the cut: its character began before; step
        // back to its lead byte (at most three bytes back).
        auto continuation = [](C c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
        while (cut > 0 && limit - cut < 3 && continuation(text[cut]))
            --cut;
    }
    return cut;
}

// _wtoi: optional blanks and sign, then decimal digits; saturates at the
// 32-bit limits; 0 when no number starts the text.
int32_t StrToInt(const char16_t* text) noexcept;
int32_t StrToInt(const char* text) noexcept;

// _wtof: a decimal (or hexadecimal, "inf", "nan") floating-point number after
// optional blanks, with "." as the decimal point whatever the locale; 0 when
// no number starts the text; overflow gives an infinity.
double StrToDouble(const char16_t* text) noexcept;
double StrToDouble(const char* text) noexcept;

} // namespace QL
