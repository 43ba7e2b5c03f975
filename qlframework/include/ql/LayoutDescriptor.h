#pragma once
// The layout rules of one control as its skin gives them: where it sits on
// each axis, how big it is, its size limits, clipping, order and text overflow.
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

// What a position or size is measured against.
enum : int32_t {
    RefParent = 0,        // "Parent" or "Screen"
    RefClient = 1,        // "Client" or "Active Window"
    RefPositionNamed = 2, // position: the control named by PositionControlName
    RefSelf = 2,          // size: the control itself
    RefSizeNamed = 3      // size: the control named by SizeControlName
};

// Text that does not fit its box.
enum : int32_t { OverflowClip = 0, OverflowExpand = 1, OverflowWrap = 2 };

struct LPositionRules
{
    float PlacementAnchor = 0;
    int32_t PositionToControl = RefClient;
    WString PositionControlName;
    float PositionRel = 0;
    double PositionAbs = 0;
    bool IsDocked = false;

    bool operator==(const LPositionRules&) const = default;
};

struct LSizeRules
{
    int32_t SizeToControl = RefSelf;
    WString SizeControlName;
    float SizeRel = 0;
    double SizeAbs = 0;

    bool operator==(const LSizeRules&) const = default;
};

// A minimum or maximum size; unbound unless Bound is set.
struct LSizeLimit
{
    bool Bound = false;
    WString ControlName;  // "Children": the box around the control's children
    float Rel = 0;
    double Abs = 0;

    bool operator==(const LSizeLimit&) const = default;
};

class LLayoutDescriptor : public virtual LRefCountedObject
{
public:
    LLayoutDescriptor();
    LLayoutDescriptor(const LLayoutDescriptor& other) = default;
    ~LLayoutDescriptor() override = default;

    // axis 0 is X, 1 is Y; S_OK, or E_INVALIDARG (outputs untouched) for
    // another axis.
    QLRESULT GetAxisPlacement(int32_t axis, LPositionRules& position, LSizeRules& size) const;
    // A new descriptor with every field copied, to be changed without
    // touching the skin.
    RCPtr<LLayoutDescriptor> Clone() const;

    // Every field equal (the counted-object base is not compared).
    bool FieldsEqual(const LLayoutDescriptor& other) const;

    bool ClipToParent = true;
    int32_t ZOrder = 0;
    int32_t TabStop = 0;
    bool IsVisible = true;
    bool IsEnabled = true;  // no skin attribute: kept by a control across skin changes
    LPositionRules XPosition;
    LPositionRules YPosition;
    LSizeRules XSize;
    LSizeRules YSize;
    LSizeLimit XMinSize;
    LSizeLimit YMinSize;
    LSizeLimit XMaxSize;
    LSizeLimit YMaxSize;
    WString TextDecoration;
    int32_t TextOverflowXType = OverflowClip;
    int32_t TextOverflowYType = OverflowClip;
    int32_t LayoutOrder = 0;
};

} // namespace QL
