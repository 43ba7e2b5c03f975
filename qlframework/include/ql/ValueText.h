#pragma once
// The text of a value shown without decimals: the nearest whole number,
// halves to the even one as printf's "%.0f" rounds them, never "-0".
#include <ql/StringT.h>

#include <cmath>
#include <cstdio>

namespace QL {

inline WString WholeNumberText(double value)
{
    const double shown = std::nearbyint(value) + 0.0;
    char text[512];
    const int n = std::snprintf(text, sizeof text, "%.0f", shown);
    WString result;
    result.AssignUTF8(text, n > 0 ? n : 0);
    return result;
}

} // namespace QL
