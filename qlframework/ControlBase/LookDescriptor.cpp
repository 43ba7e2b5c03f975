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

RectF LLookDescriptor::GetTextRect(float width, float height) const
{
    if (!HasTextProperties)
        return RectF{};
    const float x = TextLeftRel * width + static_cast<float>(TextLeftAbs);
    const float y = TextTopRel * height + static_cast<float>(TextTopAbs);
    return RectF{x, y, TextRightRel * width + static_cast<float>(TextRightAbs) - x,
                 TextBottomRel * height + static_cast<float>(TextBottomAbs) - y};
}

} // namespace QL
