#pragma once
// A thin bar between two areas of a window that the user drags to share
// the space between them differently. It works through the layout rules:
// its neighbour is the sibling its own position rule names (the area it
// follows), and siblings after it in LayoutOrder whose rules name the
// splitter follow it. A drag grows or shrinks the neighbour's size rule,
// within the minimum and maximum sizes of the neighbour and of the tied
// siblings, and changes no rectangle directly.
//
// LSplitterH is a horizontal bar dragged up and down, LSplitterV a vertical
// one dragged left and right. Looks: 0 normal, 1 hover, 2 dragged over the
// bar, 3 to 5 the same with the focus, 6 disabled.
#include <ql/Control.h>

#include <cstdint>

namespace QL {

class LSplitterBase : public LControl
{
public:
    // 0: a horizontal bar, moving along Y; 1: a vertical bar, moving along X.
    LSplitterBase(const RCPtr<LControl>& parent, const WString& name, int32_t orientation)
        : LControl(parent, name), m_orientation(orientation)
    {
    }

    int32_t GetOrientation() const noexcept { return m_orientation; }
    // The drag axis: 0 X, 1 Y.
    int32_t GetAxis() const noexcept { return m_orientation == 0 ? 1 : 0; }
    // The range the pointer may move in during the current drag (on the
    // drag axis, parent content coordinates).
    double GetRangeStart() const noexcept { return m_rangeStart; }
    double GetRangeEnd() const noexcept { return m_rangeEnd; }
    const RCPtr<LControl>& GetNeighbour() const noexcept { return m_neighbour; }
    // The look for the current conditions.
    int32_t GetStateLookIndex() const;

    // The base's, then the sizing cursor of the orientation.
    QLRESULT Initialize() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    QLRESULT BeginDrag() override;
    QLRESULT EndDrag() override;
    // The base's, then a splitter the new size leaves outside its range is
    // brought back into it through its neighbour's size.
    QLRESULT OnWindowResized(int32_t width, int32_t height) override;

protected:
    ~LSplitterBase() override;

    void AdjustDragBounds(RectD& bounds) override;
    void OnDragMoved(const RCPtr<LPointWithModifiersParam>& pointer) override;

private:
    struct Range
    {
        double start;
        double end;
        RCPtr<LControl> neighbour;
    };
    // The allowed range of the splitter's position p from its neighbour and
    // the siblings tied to it; changes nothing.
    Range ComputeRange(double p);
    double Position() const;

    int32_t m_orientation;
    double m_rangeStart = 0;
    double m_rangeEnd = kCoordLimit;
    LPositionRules m_savedPosition;
    RCPtr<LControl> m_neighbour;
    double m_neighbourPositionAbs = 0;
    double m_neighbourSizeAbs = 0;
    double m_dragStart = 0;
};

class LSplitterH : public LSplitterBase
{
public:
    static constexpr char16_t kClassName[] = u"Framework.SplitterH";
    LSplitterH(const RCPtr<LControl>& parent, const WString& name) : LSplitterBase(parent, name, 0) {}

protected:
    ~LSplitterH() override = default;
};

class LSplitterV : public LSplitterBase
{
public:
    static constexpr char16_t kClassName[] = u"Framework.SplitterV";
    LSplitterV(const RCPtr<LControl>& parent, const WString& name) : LSplitterBase(parent, name, 1) {}

protected:
    ~LSplitterV() override = default;
};

} // namespace QL
