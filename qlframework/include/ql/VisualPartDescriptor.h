#pragma once
// One drawable piece of a skin: a piece of an image, or a colorizer's fill of
// a given size, either of them optionally cut by a mask.
#include <ql/Colorizer.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LVisualPartDescriptor : public virtual LRefCountedObject
{
public:
    static constexpr int32_t ResizeStretch = 0;
    static constexpr int32_t ResizeTile = 1;
    static constexpr int32_t ResizeCenter = 2;

    // A colorizer part: no image, the given size.
    LVisualPartDescriptor(const WString& name, int32_t width, int32_t height, int32_t resizeType,
                          const ConstRCPtr<LColorizer>& colorizer, float colorizerAlphaMod, const WString& maskFile,
                          const RectL& maskRect);
    // An image part: its size is the image rectangle's.
    LVisualPartDescriptor(const WString& name, const WString& imageFile, const RectL& imageRect, int32_t resizeType,
                          const ConstRCPtr<LColorizer>& colorizer, float colorizerAlphaMod, const WString& maskFile,
                          const RectL& maskRect);
    ~LVisualPartDescriptor() override;

    WString Name;
    WString ImageFile;  // skin base path and image name in lower case; empty for a colorizer part
    RectL ImageRect;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ResizeType = ResizeStretch;
    ConstRCPtr<LColorizer> Colorizer;
    float ColorizerAlphaMod = 1.0f;
    WString MaskFile;  // skin base path and mask name as written; empty when none
    RectL MaskRect;
    // The drawable part built from this descriptor on first use, held through
    // its base class so that descriptors need not know the drawing classes.
    mutable ConstRCPtr<LRefCountedObject> VisualPart;
};

} // namespace QL
