/*
 * Sets the horizontal position of a drop-down part so that it does not run past the right edge of
 * the top-level control, working in that control's coordinates and converting back to the owner's.
 */
#include <ql/DropDownPlacement.h>

#include <algorithm>

namespace QL {

void PlaceDropDownAcross(LControl& owner, LControl& part, double x)
{
    const RCPtr<LControl> top = owner.GetTopLevelControl();
    if (!top || !part.GetLayout())
        return;
    const PointL inTop = top->ConvertPointFromControl(&owner, PointL{Geometry::DoubleToInt(x), 0});
    const int32_t topWidth = Geometry::DoubleToInt(top->GetRect().width);
    const int32_t width = Geometry::DoubleToInt(part.GetRect().width);
    int32_t across = inTop.x;
    // With a top width of 400, a part 150 wide at 300 would end at 450 and moves to 250. A part
    // wider than the top goes to 0.
    if (int64_t{width} + across > topWidth)
        across = std::max(topWidth - width, 0);
    const PointL back = owner.ConvertPointFromControl(top.Get(), PointL{across, inTop.y});
    LPositionRules position;
    LSizeRules size;
    part.GetLayout()->GetAxisPlacement(0, position, size);
    if (position.PositionAbs != back.x) {
        position.PositionAbs = back.x;
        part.SetAxisPlacement(0, position, size);
    }
}

} // namespace QL
