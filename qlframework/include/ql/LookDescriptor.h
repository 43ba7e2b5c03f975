#pragma once
// One named look of a skin: the part drawn in the client area, the parts
// drawn around it and, optionally, where and in which colour text goes.
#include <ql/DockedPart.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>
#include <ql/VisualPartDescriptor.h>

#include <cstdint>

namespace QL {

class LLookDescriptor : public virtual LRefCountedObject
{
public:
    explicit LLookDescriptor(const WString& name) : Name(name) {}
    ~LLookDescriptor() override;

    void SetClientPart(const ConstRCPtr<LDockedPart>& part) { ClientPart = part; }
    void AddNonClientPart(const ConstRCPtr<LDockedPart>& part) { NonClientParts.AddItem(part); }
    // Sets the text box, its alignment and the part whose colour paints the
    // text, and marks the look as having text properties.
    void SetTextProperties(float leftRel, int32_t leftAbs, float rightRel, int32_t rightAbs, float hAlign,
                           float topRel, int32_t topAbs, float bottomRel, int32_t bottomAbs, float vAlign,
                           const ConstRCPtr<LVisualPartDescriptor>& foregroundPart);
    // The text box a look of this descriptor has at that size (x, y, width,
    // height), unrounded; all zero without text properties.
    RectF GetTextRect(float width, float height) const;

    WString Name;
    ConstRCPtr<LDockedPart> ClientPart;
    RCPtrArray<LDockedPart, 1, 0> NonClientParts;  // in document order
    bool HasTextProperties = false;
    // Valid when HasTextProperties is set.
    float TextLeftRel = 0;
    int32_t TextLeftAbs = 0;
    float TextRightRel = 0;
    int32_t TextRightAbs = 0;
    float TextHAlign = 0;
    float TextTopRel = 0;
    int32_t TextTopAbs = 0;
    float TextBottomRel = 0;
    int32_t TextBottomAbs = 0;
    float TextVAlign = 0;
    ConstRCPtr<LVisualPartDescriptor> TextForegroundPart;
};

// A control's looks by look number; slots the skin does not fill stay null.
using LLookList = LRCPtrArray<LLookDescriptor, 1, 0>;

} // namespace QL
