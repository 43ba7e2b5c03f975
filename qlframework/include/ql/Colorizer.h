#pragma once
// A named fill of a skin: a solid colour or a linear or radial gradient.
#include <ql/Color.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LColorizer : public virtual LRefCountedObject
{
public:
    static constexpr int32_t SolidFill = 0;
    static constexpr int32_t LinearGradient = 1;
    static constexpr int32_t RadialGradient = 2;

    LColorizer(const WString& name, int32_t colorType, const QL::Color& color, const QL::Color& gradientEndColor,
               float gradientStartX, float gradientStartY, float gradientEndX, float gradientEndY)
        : Name(name), ColorType(colorType), Color(color), GradientEndColor(gradientEndColor),
          GradientStartX(gradientStartX), GradientStartY(gradientStartY), GradientEndX(gradientEndX),
          GradientEndY(gradientEndY)
    {
    }
    ~LColorizer() override = default;

    WString Name;
    int32_t ColorType;
    QL::Color Color;             // the fill, or the gradient's start colour
    QL::Color GradientEndColor;  // all zero for a solid fill
    float GradientStartX;
    float GradientStartY;
    float GradientEndX;
    float GradientEndY;
};

} // namespace QL
