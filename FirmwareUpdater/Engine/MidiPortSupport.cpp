#include "Engine/MidiPortSupport.h"

namespace QL::MidiPortSupport {

bool MatchesName(const WString& deviceName, const WString& requestedName)
{
    return deviceName.ToLower().Find(requestedName.ToLower()) >= 0;
}

WString ToWString(const std::u16string& text)
{
    return WString(text.c_str(), static_cast<int32_t>(text.size()));
}

uint32_t ShortMessageLength(uint8_t status)
{
    if (status >= 0xC0 && status <= 0xDF)
        return 2;
    if (status >= 0x80 && status <= 0xEF)
        return 3;
    return 1;
}

} // namespace QL::MidiPortSupport
