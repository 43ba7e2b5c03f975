#pragma once
// Anything that can be handed a notification. A distributor delivers to its
// registered receivers, and asks them to drop a registration through
// UnregisterForNotification.
#include <ql/Notification.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

namespace QL {

class LNotificationDistributor;

class LNotificationReceiver : public virtual LRefCountedObject
{
public:
    // The sender is null when the notification is handed over directly.
    virtual void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) = 0;
    // Drop this receiver's registration with the distributor for the id.
    virtual QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                               const char16_t* idText) = 0;
};

} // namespace QL
