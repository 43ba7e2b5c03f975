/*
 * Turns a row's state into the look it shows. Value, conditions and the alternate and blank flags
 * feed one look number, and a change to any of them selects the look anew and repaints the row.
 * The list box writes the item's data into the row; the row itself does not know which item it
 * shows.
 */
#include <ql/Label.h>
#include <ql/ListBox.h>

namespace QL {

// The look of a row, first match wins ("hot": hovered or highlighted):
//   blank                                        13
//   disabled                                     13 selected, else 6
//   captured, left-dragging and hot              selected 9 (alternate 12), else 2 (5)
//   hot without capture, or captured and
//   left-dragging while not hot                  selected 8 (11), else 1 (4)
//   otherwise                                    selected 7 (10), else 0 (3)
int32_t LListBoxItem::GetLookIndex() const
{
    const uint32_t conditions = GetConditions();
    const bool selected = GetValue() >= 0.5;
    if (mBlank)
        return 13;
    if ((conditions & kCondEnabled) == 0)
        return selected ? 13 : 6;
    const bool hot = (conditions & kCondHoverOrHighlighted) != 0;
    const bool captured = (conditions & kCondCapture) != 0;
    const bool dragging = (conditions & kCondLeftDrag) != 0;
    int32_t look;
    if (captured && dragging && hot)
        look = 2;
    else if ((hot && !captured) || (captured && dragging && !hot))
        look = 1;
    else
        look = 0;
    // A selected alternate row under the pointer, without capture, gives 1 + 7 + 3 = 11.
    return look + (selected ? 7 : 0) + (mAlternate ? 3 : 0);
}

void LListBoxItem::RefreshLook()
{
    SelectLook(GetLookIndex());
    InvalidateWhole();
}

void LListBoxItem::OnValueChanged()
{
    RefreshLook();
}

void LListBoxItem::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    RefreshLook();
}

QLRESULT LListBoxItem::OnDescriptorApplied()
{
    const QLRESULT result = LControl::OnDescriptorApplied();
    // Comes after the base class has applied the descriptor, so this setting is the one that
    // stays.
    SetNotFocusable(true);
    return result;
}

WString LListBoxItem::GetToolTipText() const
{
    return ClippedLabelToolTip(*this);
}

QLRESULT LListBoxItem::BeginCapture(int32_t button, int32_t x, int32_t y)
{
    if (mDropDownItem && GetParent()) {
        const RectD& rect = GetRect();
        // The parent expects its own coordinates, so the row's position is added: y 5 in a row at
        // 28 becomes 33.
        return GetParent()->BeginCapture(button, x + static_cast<int32_t>(rect.x), y + static_cast<int32_t>(rect.y));
    }
    return LControl::BeginCapture(button, x, y);
}

void LListBoxItem::SetAlternate(bool alternate)
{
    if (alternate == mAlternate)
        return;
    mAlternate = alternate;
    RefreshLook();
}

void LListBoxItem::SetBlank(bool blank)
{
    // Cleared even if the row is blank already, because UpdateItemControl writes the item's text
    // just before it calls this.
    if (blank)
        SetText(WString());
    if (blank == mBlank)
        return;
    mBlank = blank;
    RefreshLook();
}

} // namespace QL
