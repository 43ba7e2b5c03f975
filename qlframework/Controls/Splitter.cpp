// The splitters: the drag range from the neighbour and the tied siblings,
// the neighbour resized while dragging, and the range kept on resizing.
#include <ql/Splitter.h>

#include <ql/CursorNames.h>

#include <algorithm>
#include <utility>

namespace QL {

namespace {

// Axis 0 picks x, any other value y, so one routine serves both horizontal and vertical splitters.
double At(const PointD& p, int32_t axis)
{
    return axis == 0 ? p.x : p.y;
}

// A copy of the control's rules on the axis (defaults without a layout).
struct AxisRules
{
    LPositionRules position;
    LSizeRules size;
};

AxisRules RulesOf(const LControl& control, int32_t axis)
{
    // The rules start at their defaults and are filled only when a layout exists, so callers may
    // read them without testing for one.
    AxisRules rules;
    if (control.GetLayout())
        control.GetLayout()->GetAxisPlacement(axis, rules.position, rules.size);
    return rules;
}

// The control's size rule on the axis with another absolute part.
void SetSizeAbs(LControl& control, int32_t axis, double sizeAbs)
{
    // Reads both rules, changes one number and writes both back, so the position rule and the
    // relative part of the size stay as they were.
    AxisRules rules = RulesOf(control, axis);
    rules.size.SizeAbs = sizeAbs;
    control.SetAxisPlacement(axis, rules.position, rules.size);
}

} // namespace

LSplitterBase::~LSplitterBase() = default;

QLRESULT LSplitterBase::Initialize()
{
    const QLRESULT result = LControl::Initialize();
    SetCursor(WString(m_orientation == 0 ? cursor::kSizeNS : cursor::kSizeWE));
    return result;
}

// The index is a base look plus 3 with focus: 0 at rest, 1 hovered or dragged with the pointer off
// the bar, 2 dragged with the pointer on it. A focused bar dragged under the pointer gives 2 + 3 =
// 5; disabled gives 6 whatever else is set. A captured bar that is not being dragged shows the
// rest look even when hovered.
int32_t LSplitterBase::GetStateLookIndex() const
{
    const uint32_t c = GetConditions();
    const bool focus = (c & kCondHasFocus) != 0;
    if ((c & kCondEnabled) == 0)
        return 6;
    if ((c & kCondCapture) != 0 && (c & kCondLeftDrag) != 0)
        return ((c & kCondHover) != 0 ? 2 : 1) + (focus ? 3 : 0);
    if ((c & kCondHover) != 0 && (c & kCondCapture) == 0)
        return 1 + (focus ? 3 : 0);
    return focus ? 3 : 0;
}

void LSplitterBase::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    const uint32_t before = param ? param->PreviousConditions : 0;
    const uint32_t after = param ? param->CurrentConditions : GetConditions();
    // Only a change of the drag flag matters: its rise sets the drag mode for the axis, its fall
    // lets go of the neighbour, which EndDrag itself leaves set.
    const bool dragBefore = (before & kCondLeftDrag) != 0;
    const bool dragAfter = (after & kCondLeftDrag) != 0;
    if (!dragBefore && dragAfter)
        SetDragMode(3, GetAxis() == 0 ? 1 : 2);
    else if (dragBefore && !dragAfter)
        m_neighbour = nullptr;
    SelectLook(GetStateLookIndex());
}

double LSplitterBase::Position() const
{
    return At(PointD{GetRect().x, GetRect().y}, GetAxis());
}

// Narrows the range from 0 to kCoordLimit by how far the neighbour and each tied sibling may still
// shrink or grow. Each limit is p plus or minus that room, and the tightest one wins. With
// conflicting limits the start can end up beyond the end.
LSplitterBase::Range LSplitterBase::ComputeRange(double p)
{
    Range range{0, kCoordLimit, nullptr};
    const RCPtr<LControl> parent = GetParent();
    if (!parent || !GetLayout())
        return range;
    const int32_t axis = GetAxis();
    const LPositionRules own = RulesOf(*this, axis).position;
    if (own.PositionToControl == RefPositionNamed)
        range.neighbour = parent->FindChild(own.PositionControlName);
    // A splitter whose position rule names itself has no neighbour.
    if (range.neighbour.Get() == this)
        range.neighbour = nullptr;
    // The neighbour ends at the splitter, so it shrinks as the bar moves back. With p = 200, size
    // 200, minimum 50 and maximum 300 the range is 50 to 300. Its size is the absolute part of its
    // rule, the number the drag later changes. A maximum of 0 means no maximum.
    if (range.neighbour) {
        const double s = RulesOf(*range.neighbour, axis).size.SizeAbs;
        const double m = At(range.neighbour->GetMinSize(), axis);
        const double M = At(range.neighbour->GetMaxSize(), axis);
        range.start = std::max(range.start, p - (s - m));
        if (M > 0)
            range.end = std::min(range.end, p + (M - s));
    }
    const int32_t order = GetLayout()->LayoutOrder;
    for (uint32_t i = 0; i < parent->GetChildren().GetCount(); ++i) {
        const RCPtr<LControl> sibling = parent->GetChildren().GetAt(i, 0);
        // Siblings without a layout, or laid out no later than the splitter, do not limit it.
        if (sibling.Get() == this || !sibling->GetLayout() || sibling->GetLayout()->LayoutOrder <= order)
            continue;
        const AxisRules rules = RulesOf(*sibling, axis);
        const LPositionRules& position = rules.position;
        const LSizeRules& size = rules.size;
        float rel = 0;
        // A size tied to the splitter by name is looked at before a position tied to it; a sibling
        // tied in neither way sets no limit. The relative part then tells which side of the bar
        // the sibling lies on.
        if (size.SizeToControl == RefSizeNamed && size.SizeControlName == GetName())
            rel = size.SizeRel;
        else if (position.PositionToControl == RefPositionNamed && position.PositionControlName == GetName() &&
                 size.SizeToControl != RefSelf)
            rel = position.PositionRel;
        else
            continue;
        // Unlike the neighbour, a sibling is measured by its present rectangle.
        const double t = At(PointD{sibling->GetRect().width, sibling->GetRect().height}, axis);
        const double m = At(sibling->GetMinSize(), axis);
        const double M = At(sibling->GetMaxSize(), axis);
        if (rel != 0) {
            // The sibling starts after the splitter: it shrinks as the
            // splitter moves on.
            range.end = std::min(range.end, p + (t - m));
            if (M > 0)
                range.start = std::max(range.start, p - (M - t));
        } else {
            // With a relative part of 0 the sibling grows as the splitter moves on, so minimum and
            // maximum limit the opposite ends.
            range.start = std::max(range.start, p - (t - m));
            if (M > 0)
                range.end = std::min(range.end, p + (M - t));
        }
    }
    return range;
}

QLRESULT LSplitterBase::BeginDrag()
{
    const RCPtr<LControl> self(this);
    const int32_t axis = GetAxis();
    const double p = Position();
    Range range = ComputeRange(p);
    m_neighbour = nullptr;
    if (range.neighbour) {
        m_neighbour = range.neighbour;
        const AxisRules own = RulesOf(*this, axis);
        const AxisRules neighbour = RulesOf(*m_neighbour, axis);
        // The rules are saved before SetAxisPlacement below replaces the splitter's own: EndDrag
        // puts the position back, OnDragMoved counts from the neighbour's size.
        m_savedPosition = own.position;
        m_neighbourPositionAbs = neighbour.position.PositionAbs;
        m_neighbourSizeAbs = neighbour.size.SizeAbs;
        // Free of its neighbour, the splitter moves on its own during the
        // drag; the neighbour follows it.
        const LPositionRules free{0, RefClient, WString(), 0, p, own.position.IsDocked};
        SetAxisPlacement(axis, free, own.size);
    }
    m_dragStart = p;
    // The range applies to the pointer, which holds the bar where it was
    // pressed.
    const double shift = At(GetPressPoint(), axis) - p;
    m_rangeStart = range.start + shift;
    m_rangeEnd = range.end + shift;
    return LControl::BeginDrag();
}

// Only the drag axis is narrowed; the bounds across it stay as passed in.
void LSplitterBase::AdjustDragBounds(RectD& bounds)
{
    if (GetAxis() == 0) {
        bounds.x = m_rangeStart;
        bounds.width = m_rangeEnd - m_rangeStart;
    } else {
        bounds.y = m_rangeStart;
        bounds.height = m_rangeEnd - m_rangeStart;
    }
}

void LSplitterBase::OnDragMoved(const RCPtr<LPointWithModifiersParam>&)
{
    if (!m_neighbour)
        return;
    const RCPtr<LControl> self(this);
    // The whole distance since the start is added to the saved size, not the last step to the
    // present one, so repeated moves add up no error. From 200 to 230 with a saved size of 180 the
    // neighbour gets 210.
    const double moved = RulesOf(*this, GetAxis()).position.PositionAbs - m_dragStart;
    SetSizeAbs(*m_neighbour, GetAxis(), m_neighbourSizeAbs + moved);
}

QLRESULT LSplitterBase::EndDrag()
{
    const RCPtr<LControl> self(this);
    // The saved rule ties the splitter to its neighbour again; the neighbour keeps the size it got
    // in the drag, so the bar's place now follows from that.
    if (m_neighbour)
        SetAxisPlacement(GetAxis(), m_savedPosition, RulesOf(*this, GetAxis()).size);
    return LControl::EndDrag();
}

QLRESULT LSplitterBase::OnWindowResized(int32_t width, int32_t height)
{
    const RCPtr<LControl> self(this);
    // The base call comes first, because the range is computed from the rectangles after the
    // resize.
    const QLRESULT result = LControl::OnWindowResized(width, height);
    const double p = Position();
    Range range = ComputeRange(p);
    // The limits cross when both sides are below their minimum. At p = 200, limits of 220 and 180
    // become 180 to 220, p lies between them and nothing is resized.
    if (range.start > range.end)
        std::swap(range.start, range.end);
    if (range.neighbour) {
        const int32_t axis = GetAxis();
        const double s = RulesOf(*range.neighbour, axis).size.SizeAbs;
        // The splitter is brought back through its neighbour's size, by just the distance it lies
        // outside. At p = 350 with an end of 300, a neighbour of 200 becomes 150.
        if (p < range.start)
            SetSizeAbs(*range.neighbour, axis, s + (range.start - p));
        else if (p > range.end)
            SetSizeAbs(*range.neighbour, axis, s + (range.end - p));
    }
    return result;
}

} // namespace QL
