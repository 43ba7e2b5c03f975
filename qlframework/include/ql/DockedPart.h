#pragma once
// A visual part placed in a look: distances from the control's edges and an
// optional fixed width and height.
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/VisualPartDescriptor.h>

#include <cstdint>

namespace QL {

class LDockedPart : public virtual LRefCountedObject
{
public:
    // Bits of OffsetMask: which offsets the skin gave.
    static constexpr int32_t OffsetLeftGiven = 1;
    static constexpr int32_t OffsetTopGiven = 2;
    static constexpr int32_t OffsetRightGiven = 4;
    static constexpr int32_t OffsetBottomGiven = 8;
    static constexpr int32_t AllOffsetsGiven = 15;

    LDockedPart(const ConstRCPtr<LVisualPartDescriptor>& part, int32_t offsetMask, int32_t offsetLeft,
                int32_t offsetTop, int32_t offsetRight, int32_t offsetBottom, bool hasWidth, int32_t width,
                bool hasHeight, int32_t height)
        : Part(part), OffsetMask(offsetMask), OffsetLeft(offsetLeft), OffsetTop(offsetTop), OffsetRight(offsetRight),
          OffsetBottom(offsetBottom), HasWidth(hasWidth), Width(width), HasHeight(hasHeight), Height(height)
    {
    }
    ~LDockedPart() override = default;

    ConstRCPtr<LVisualPartDescriptor> Part;
    int32_t OffsetMask;
    int32_t OffsetLeft;
    int32_t OffsetTop;
    int32_t OffsetRight;
    int32_t OffsetBottom;
    bool HasWidth;
    int32_t Width;
    bool HasHeight;
    int32_t Height;
};

} // namespace QL
