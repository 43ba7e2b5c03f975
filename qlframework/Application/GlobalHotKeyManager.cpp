#include <ql/GlobalHotKeyManager.h>
#include <ql/Notification.h>
#include <ql/NotificationDistributor.h>

namespace QL {

LGlobalHotKeyManager::LGlobalHotKeyManager(const RCPtr<LNotificationReceiver>& receiver) : m_receiver(receiver) {}

LGlobalHotKeyManager::~LGlobalHotKeyManager() = default;

QLRESULT LGlobalHotKeyManager::ProcessKey(const KeyCode& key)
{
    const WString command = m_bindings.FindCommand(key);
    if (command.IsEmpty())
        return S_FALSE;
    const RCPtr<LNotification> notification = LNotification::Create(command.c_str());
    if (notification && m_receiver)
        m_receiver->Receive(RCPtr<LNotificationDistributor>(), notification);
    return S_OK;
}

} // namespace QL
