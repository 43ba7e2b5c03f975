#include <ql/DistributingReceiver.h>

namespace QL {

RCPtr<LDistributingReceiver> LDistributingReceiver::Create(const RCPtr<LNotificationDistributor>& target)
{
    return RCPtr<LDistributingReceiver>(new LDistributingReceiver(target));
}

void LDistributingReceiver::Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    if (m_target && notification)
        m_target->DistributeNotification(notification);
}

QLRESULT LDistributingReceiver::UnregisterForNotification(const RCPtr<LNotificationDistributor>&, const char16_t*)
{
    return E_FAIL;
}

} // namespace QL
