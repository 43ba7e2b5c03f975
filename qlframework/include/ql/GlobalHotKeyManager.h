#pragma once
// The application's own keyboard shortcuts: a key that reaches the manager and
// is bound becomes a notification named after its command, posted to the
// application's notification center and handled at the next idle pass. Not a
// system-wide hot key: only keys the application's windows receive count.
//
// User-interface thread only.
#include <ql/KeyBindingMap.h>
#include <ql/NotificationReceiver.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

namespace QL {

class LGlobalHotKeyManager : public virtual LRefCountedObject
{
public:
    // `receiver` gets the notifications: the posting receiver of the
    // application center's queue. The bindings are loaded afterwards.
    explicit LGlobalHotKeyManager(const RCPtr<LNotificationReceiver>& receiver);

    LKeyBindingMap& GetKeyBindingMap() noexcept { return m_bindings; }
    const LKeyBindingMap& GetKeyBindingMap() const noexcept { return m_bindings; }

    // S_OK when the key is bound (its command's notification is handed to the
    // receiver), S_FALSE when it is not, so the key's handling goes on.
    QLRESULT ProcessKey(const KeyCode& key);

protected:
    ~LGlobalHotKeyManager() override;

private:
    LKeyBindingMap m_bindings;
    RCPtr<LNotificationReceiver> m_receiver;
};

} // namespace QL
