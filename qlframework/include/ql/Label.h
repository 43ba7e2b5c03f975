#pragma once
// The static text of the skins: a control whose label is drawn by its look.
// A label never takes the focus, and when its text does not fit its text box
// the tool tip shows the whole text.
#include <ql/Control.h>

namespace QL {

class LLabel : public LControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.Label";

    LLabel(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    // Not focusable, whatever the create parameters said.
    QLRESULT OnDescriptorApplied() override;
    WString GetToolTipText() const override;

protected:
    ~LLabel() override = default;
};

// The tool tip of a control that shows its own label when the label is
// clipped: the label text then, else the control's "TOOLTIP" text.
WString ClippedLabelToolTip(const LControl& control);

} // namespace QL
