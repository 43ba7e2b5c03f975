#include <ql/LookDescriptor.h>

namespace QL {

LLookDescriptor::~LLookDescriptor() = default;

void LLookDescriptor::SetTextProperties(float leftRel, int32_t leftAbs, float rightRel, int32_t rightAbs, float hAlign,
                                        float topRel, int32_t topAbs, float bottomRel, int32_t bottomAbs,
                                        float vAlign, const ConstRCPtr<LVisualPartDescriptor>& foregroundPart)
{
    TextLeftRel = leftRel;
    TextLeftAbs = leftAbs;
    TextRightRel = rightRel;
    TextRightAbs = rightAbs;
    TextHAlign = hAlign;
    TextTopRel = topRel;
    TextTopAbs = topAbs;
    TextBottomRel = bottomRel;
    TextBottomAbs = bottomAbs;
    TextVAlign = vAlign;
    TextForegroundPart = foregroundPart;
    HasTextProperties = true;
}

} // namespace QL
