// The skin colorizer's forms of the bitmap operations: each passes on the
// colorizer's fill kind and colours. Built once the skin colorizer exists.
#include <ql/Bitmap.h>

#if __has_include(<ql/Colorizer.h>)
#include <ql/Colorizer.h>

namespace QL {

namespace {

// Null stays null, so the operations report a missing colorizer themselves.
const ColorizerFill* FillOf(const LColorizer* colorizer, ColorizerFill& storage)
{
    if (!colorizer)
        return nullptr;
    storage = ColorizerFill::From(*colorizer);
    return &storage;
}

} // namespace

void LBitmap::ApplyColorizer(const ConstRCPtr<LBitmap>& bitmap, const LColorizer* colorizer, float alphaModifier)
{
    ColorizerFill fill;
    ApplyColorizer(bitmap, FillOf(colorizer, fill), alphaModifier);
}

void LBitmap::ApplyColorizer(const ConstRCPtr<LBitmap>& bitmap, const LColorizer* colorizer, float alphaModifier,
                             const ConstRCPtr<LBitmap>& secondImage)
{
    ColorizerFill fill;
    ApplyColorizer(bitmap, FillOf(colorizer, fill), alphaModifier, secondImage);
}

RCPtr<LBitmap> LBitmap::CreateColorizedBitmap(const LColorizer* colorizer, float alphaModifier, const PointL& size)
{
    ColorizerFill fill;
    return CreateColorizedBitmap(FillOf(colorizer, fill), alphaModifier, size);
}

RCPtr<LBitmap> LBitmap::CreatePartBitmap(const LColorizer* colorizer, float alphaModifier, const PointL& size,
                                         const ConstRCPtr<LBitmap>& image, const ConstRCPtr<LBitmap>& secondImage)
{
    ColorizerFill fill;
    return CreatePartBitmap(FillOf(colorizer, fill), alphaModifier, size, image, secondImage);
}

} // namespace QL

#endif
