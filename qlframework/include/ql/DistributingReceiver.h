#pragma once
// A receiver that hands what it receives at once to every client registered
// with a distributor for its id: how a window, which is a distributor and
// no receiver, takes the commands of its menus, so that handlers registered
// with the window hear them synchronously, on the calling thread.
//
// Its reference to the distributor counts as an internal one: a window whose
// menus hold such receivers is still freed once nothing outside holds it.
#include <ql/NotificationDistributor.h>
#include <ql/NotificationReceiver.h>

namespace QL {

class LDistributingReceiver : public LNotificationReceiver
{
public:
    static RCPtr<LDistributingReceiver> Create(const RCPtr<LNotificationDistributor>& target);

    const RCPtr<LNotificationDistributor>& GetTarget() const noexcept { return m_target; }

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    // Always E_FAIL: it is handed notifications, never registered.
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

private:
    explicit LDistributingReceiver(const RCPtr<LNotificationDistributor>& target);
    ~LDistributingReceiver() override;

    RCPtr<LNotificationDistributor> m_target;
};

} // namespace QL
