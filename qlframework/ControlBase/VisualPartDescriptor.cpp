#include <ql/VisualPartDescriptor.h>

namespace QL {

LVisualPartDescriptor::LVisualPartDescriptor(const WString& name, int32_t width, int32_t height, int32_t resizeType,
                                             const ConstRCPtr<LColorizer>& colorizer, float colorizerAlphaMod,
                                             const WString& maskFile, const RectL& maskRect)
    : Name(name), Width(width), Height(height), ResizeType(resizeType), Colorizer(colorizer),
      ColorizerAlphaMod(colorizerAlphaMod), MaskFile(maskFile), MaskRect(maskRect)
{
}

LVisualPartDescriptor::LVisualPartDescriptor(const WString& name, const WString& imageFile, const RectL& imageRect,
                                             int32_t resizeType, const ConstRCPtr<LColorizer>& colorizer,
                                             float colorizerAlphaMod, const WString& maskFile, const RectL& maskRect)
    : Name(name), ImageFile(imageFile), ImageRect(imageRect), Width(imageRect.width), Height(imageRect.height),
      ResizeType(resizeType), Colorizer(colorizer), ColorizerAlphaMod(colorizerAlphaMod), MaskFile(maskFile),
      MaskRect(maskRect)
{
}

LVisualPartDescriptor::~LVisualPartDescriptor() = default;

} // namespace QL
