#include "KeepAlive.h"

#include <ql/NotificationClient.h>

namespace QL {

using NotificationDetail::KeepAlive;

LNotificationClient::LNotificationClient() = default;

LNotificationClient::~LNotificationClient() = default;

void LNotificationClient::Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {}

QLRESULT LNotificationClient::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                        const char16_t* idText)
{
    return RemoveNotificationRegistration(distributor, idText);
}

bool LNotificationClient::IsRegisteredWith(const LNotificationDistributor* distributor) const
{
    return distributor != nullptr && m_distributors.IndexOf(distributor) >= 0;
}

const char16_t* LNotificationClient::RegisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                             const char16_t* idText, uint32_t flags)
{
    if (!distributor)
        return nullptr;
    const char16_t* id = LNotification::InternId(idText);
    if (id == nullptr)
        return nullptr;
    const QLRESULT result = distributor->RegisterClient(RCPtr<LNotificationReceiver>(this), id, flags);
    if (result == S_OK) {
        // The registration's reference to this client belongs to a cycle.
        AddInternalReferences(1);
        ++m_registrationCount;
    }
    if ((result == S_OK || result == S_FALSE) && !IsRegisteredWith(distributor.Get()))
        m_distributors.AddItem(distributor.Get());
    return id;
}

QLRESULT LNotificationClient::RemoveNotificationRegistration(const RCPtr<LNotificationDistributor>& distributor,
                                                             const char16_t* idText)
{
    if (m_registrationCount == 0)
        return S_FALSE;
    if (!distributor || idText == nullptr)
        return E_INVALIDARG;
    const RCPtr<LNotificationClient> self = KeepAlive(this);
    const RCPtr<LNotificationReceiver> receiver(this);
    const QLRESULT result = distributor->UnregisterClient(receiver, idText);
    if (result == S_OK) {
        AddInternalReferences(-1);
        --m_registrationCount;
        if (!distributor->HasClient(receiver)) {
            const int32_t index = m_distributors.IndexOf(distributor.Get());
            if (index >= 0)
                m_distributors.RemoveItems(static_cast<uint32_t>(index), 1);
        }
    }
    return result;
}

int32_t LNotificationClient::UnregisterFromAllDistributors()
{
    if (m_registrationCount < 1)
        return 0;
    // The internal references go first, so that the releases below are never
    // taken for the last outside one.
    AddInternalReferences(-m_registrationCount);
    const RCPtr<LNotificationClient> self = KeepAlive(this);
    const RCPtr<LNotificationReceiver> receiver(this);
    int32_t removed = 0;
    for (int32_t i = static_cast<int32_t>(m_distributors.GetCount()) - 1; i >= 0; --i) {
        if (static_cast<uint32_t>(i) >= m_distributors.GetCount())
            continue;
        LNotificationDistributor* distributor = m_distributors.GetAt(static_cast<uint32_t>(i));
        const int32_t count = distributor->UnregisterClientFromAll(receiver);
        m_distributors.RemoveItems(static_cast<uint32_t>(i), 1);
        if (count > 0)
            removed += count;
    }
    m_registrationCount = 0;
    return removed;
}

QLRESULT LNotificationClient::ReleaseInternalReferences()
{
    UnregisterFromAllDistributors();
    return LRefCountedObject::ReleaseInternalReferences();
}

} // namespace QL
