#pragma once
// One "Skin" of a control: its looks and its font.
#include <ql/LookDescriptor.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LSkinDescriptor : public virtual LRefCountedObject
{
public:
    explicit LSkinDescriptor(const WString& name) : Name(name) {}
    ~LSkinDescriptor() override = default;

    WString Name;
    ConstRCPtr<LLookList> LookList;
    bool FontInheritsFromParent = false;
    bool FontSizeIsRelative = false;  // FontSize is relative to the inherited size
    WString FontName;
    float FontSize = 0;    // 0: not given
    int32_t FontStyle = -1;  // -1: not given
};

} // namespace QL
