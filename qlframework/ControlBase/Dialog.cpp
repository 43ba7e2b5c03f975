#include <ql/Dialog.h>

#include <ql/RootWindow.h>

namespace QL {

QLRESULT LDialog::Close(int32_t result)
{
    // A listener may let go of the dialog while it is being asked.
    const RCPtr<LDialog> self(this);
    m_result = result;
    const RCPtr<LCancelArgs> args = LCancelArgs::Create();
    SendNotification(NID_DIALOG_CLOSING, RCPtr<LRefCountedObject>(args));
    if (args->Cancel)
        return S_FALSE;
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        root->RequestClose(result);
    SendNotification(NID_DIALOG_CLOSED);
    OnClosed();
    return S_OK;
}

} // namespace QL
