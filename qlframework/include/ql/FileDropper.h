#pragma once
// A token for drag and drop between controls: a left press picks it up at
// once (no movement needed), and wherever it is let go, whether a control
// there took the drop or not, it removes itself at the next idle pass. The
// control that accepts the drop decides what it means.
#include <ql/Control.h>

namespace QL {

class LFileDropper : public LControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.FileDropper";

    LFileDropper(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    // Visible and never focusable. S_OK.
    QLRESULT OnDescriptorApplied() override;
    // A left press makes the press a drag-and-drop drag at once.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    // The base's (the drop is offered), then the parent removes the dropper.
    QLRESULT EndDrag() override;

protected:
    ~LFileDropper() override = default;
};

} // namespace QL
