#include "SkinValues.h"

#include <ql/WideCRT.h>

namespace QL::SkinValues {

bool ReadBool(const WString& text)
{
    return text == u"True";
}

float ReadFloat(const WString& text)
{
    return static_cast<float>(StrToDouble(text.c_str()));
}

int32_t ReadDecimal(const WString& text)
{
    return StrToInt(text.c_str());
}

double ReadAbsolute(const WString& text)
{
    return static_cast<double>(StrToInt(text.c_str()));
}

int32_t ReadInteger(const WString& text)
{
    const NString narrow(text);
    const char* p = narrow.c_str();
    if (p[0] == '0' && p[1] == 'x') {
        int32_t value = 0;
        p += 2;
        for (int digits = 0; digits < 4; ++digits, ++p) {
            int32_t digit;
            if (*p >= '0' && *p <= '9')
                digit = *p - '0';
            else if (*p >= 'a' && *p <= 'f')
                digit = *p - 'a' + 10;
            else if (*p >= 'A' && *p <= 'F')
                digit = *p - 'A' + 10;
            else
                break;
            value = value * 16 + digit;
        }
        return value;
    }
    return StrToInt(p);
}

} // namespace QL::SkinValues
