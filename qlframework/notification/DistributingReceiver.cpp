#include <ql/DistributingReceiver.h>

namespace QL {

LDistributingReceiver::LDistributingReceiver(const RCPtr<LNotificationDistributor>& target) : m_target(target)
{
    if (m_target)
        m_target->AddInternalReferences(1);
}

LDistributingReceiver::~LDistributingReceiver()
{
    // The internal count goes first, so that the release below can free it.
    if (m_target)
        m_target->AddInternalReferences(-1);
}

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
