// The label: static text, never focused, its own tool tip when clipped.
#include <ql/Label.h>

namespace QL {

QLRESULT LLabel::OnDescriptorApplied()
{
    SetNotFocusable(true);
    return S_OK;
}

WString LLabel::GetToolTipText() const
{
    return ClippedLabelToolTip(*this);
}

WString ClippedLabelToolTip(const LControl& control)
{
    if (control.IsLabelTextClipped())
        return control.GetText();
    return control.LControl::GetToolTipText();
}

} // namespace QL
