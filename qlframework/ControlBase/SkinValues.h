#pragma once
// How skin and string-table documents spell values: the value kinds of
// attributes, read exactly as the shipped documents expect.
#include <ql/StringT.h>

#include <cstdint>

namespace QL::SkinValues {

// Only "True" is true.
bool ReadBool(const WString& text);
// The leading decimal number (optional sign, fraction, exponent); 0 when none.
float ReadFloat(const WString& text);
// The leading decimal integer; 0 when none ("0x10" is 0).
int32_t ReadDecimal(const WString& text);
// A decimal integer held as a double (12.7 gives 12.0).
double ReadAbsolute(const WString& text);
// "0x" and up to four hexadecimal digits (reading stops at the first other
// character; "0x" alone is 0), else the leading decimal integer.
int32_t ReadInteger(const WString& text);

} // namespace QL::SkinValues
