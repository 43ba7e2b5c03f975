#pragma once
// Controls with a handler table of their own offer every notification to it
// first and to their base class's after; these are the two halves of that.
#include <ql/Control.h>

namespace QL {

// True when the control's own table took the notification. Nothing reaches
// a control before its set-up has finished.
template <class T>
bool OfferToOwnHandler(const RCPtr<LNotificationHandler<T>>& handler, const LControl& control,
                       const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    return handler && control.IsSkinned() && handler->HandleNotification(sender, notification) != 0;
}

// Drops the table's entry for an ended registration.
template <class T>
void ForgetOwnHandler(const RCPtr<LNotificationHandler<T>>& handler, const RCPtr<LNotificationDistributor>& distributor,
                      const char16_t* idText)
{
    if (handler)
        handler->RemoveHandler(distributor, idText);
}

} // namespace QL
