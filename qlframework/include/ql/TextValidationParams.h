#pragma once
// What a text box's validation hands its listeners: the text to accept
// (which a listener may replace), the text when validation began, and
// whether the text is valid (a listener clears it to refuse the text).
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LTextValidationParams : public virtual LRefCountedObject
{
public:
    explicit LTextValidationParams(const WString& text) : Text(text), InitialText(text) {}

    // The whole text (blanks around it allowed) read as a decimal number in
    // the C locale: false for anything else, and for "nan", "inf" and
    // numbers too large to hold, which no numeric field can show or keep.
    static bool ReadFiniteNumber(const WString& text, double& value);

    WString Text;
    WString InitialText;
    uint8_t Valid = 1;

protected:
    ~LTextValidationParams() override = default;
};

} // namespace QL
