#include <ql/NotificationCenter.h>

namespace QL {

LNotificationCenter::LNotificationCenter(const WString& name) : m_name(name) {}

LNotificationCenter::~LNotificationCenter() = default;

RCPtr<LNotificationCenter> LNotificationCenter::Create(const WString& name)
{
    RCPtr<LNotificationCenter> center(new LNotificationCenter(name));
    if (center->SetDistributor(RCPtr<LNotificationDistributor>(center)) == S_OK) {
        // The queue's reference to its own center is a cycle.
        center->AddInternalReferences(1);
        center->m_holdsSelf = true;
    }
    return center;
}

QLRESULT LNotificationCenter::ReleaseInternalReferences()
{
    UnregisterAllClients();
    // The self-reference stops counting as internal before Close lets it go,
    // as every cycle reference here is uncounted before it is released.
    if (m_holdsSelf) {
        m_holdsSelf = false;
        AddInternalReferences(-1);
    }
    Close();
    return LRefCountedObject::ReleaseInternalReferences();
}

} // namespace QL
