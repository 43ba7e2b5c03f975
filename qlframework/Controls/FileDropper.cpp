// The file dropper: picked up by a left press, gone after the drop.
#include <ql/FileDropper.h>

namespace QL {

QLRESULT LFileDropper::OnDescriptorApplied()
{
    SetNotFocusable(true);
    SetVisible(true);
    return S_OK;
}

void LFileDropper::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    const uint32_t before = param ? param->PreviousConditions : 0;
    const uint32_t after = param ? param->CurrentConditions : GetConditions();
    if ((before & kCondLeftPressed) == 0 && (after & kCondLeftPressed) != 0) {
        SetDragMode(1, 3);
        SetDragThreshold(0);
    }
}

QLRESULT LFileDropper::EndDrag()
{
    const RCPtr<LControl> self(this);
    const QLRESULT result = LControl::EndDrag();
    if (const RCPtr<LControl> parent = GetParent())
        parent->QueueChildRemoval(self);
    return result;
}

} // namespace QL
