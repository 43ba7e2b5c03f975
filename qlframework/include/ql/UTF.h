#pragma once
// Conversion between UTF-16 code units and UTF-8 bytes, after the Unicode
// Consortium's reference routines: cursor based, bounded on both sides, with a
// strict and a lenient mode. A caller stopped by an exhausted source or target
// may continue from the returned cursors.
#include <cstddef>

namespace QL {

enum ConversionResult : int {
    conversionOK = 0,     // the whole source was converted
    sourceExhausted = 1,  // the source ends inside a character
    targetExhausted = 2,  // the next character does not fit into the target
    sourceIllegal = 3     // the source holds an ill-formed character
};

enum ConversionFlags : int {
    strictConversion = 0,
    lenientConversion = 1  // unpaired UTF-16 surrogates pass through as their own code points
};

// On return the source cursor is on the first unit of the character that
// stopped the conversion (or at the source end), the target cursor after the
// last unit written; nothing of a stopping character is written.
ConversionResult UTF16ToUTF8(const char16_t*& source, const char16_t* sourceEnd, char*& target, char* targetEnd,
                             int flags);
ConversionResult UTF8ToUTF16(const char*& source, const char* sourceEnd, char16_t*& target,
                             char16_t* targetEnd, int flags);

// True when the `length` bytes form one well-formed UTF-8 sequence.
bool IsLegalUTF8(const unsigned char* bytes, int length);
inline bool IsLegalUTF8(const char* bytes, int length)
{
    return IsLegalUTF8(reinterpret_cast<const unsigned char*>(bytes), length);
}

} // namespace QL
