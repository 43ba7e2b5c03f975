#pragma once
// A receiver that keeps track of its own registrations, so that it can drop
// them all at once, and does so by itself when nothing but its registrations
// holds it any more.
#include <ql/Array.h>
#include <ql/NotificationDistributor.h>
#include <ql/NotificationReceiver.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>

#include <cstdint>

namespace QL {

class LNotificationClient : public LNotificationReceiver
{
public:
    LNotificationClient();

    // Ignores the notification; classes that handle notifications override it.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    // RemoveNotificationRegistration.
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // Registers with the distributor for the id (flags: bit 0 coalescing).
    // The interned id, or null when the distributor is null or the id text
    // null or empty. Registering again only replaces the flags.
    const char16_t* RegisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                            const char16_t* idText, uint32_t flags = 0);
    // S_FALSE when this client holds no registration at all; E_INVALIDARG for
    // a null distributor or id text; otherwise the distributor's
    // UnregisterClient result (S_FALSE when there was no such registration).
    QLRESULT RemoveNotificationRegistration(const RCPtr<LNotificationDistributor>& distributor,
                                            const char16_t* idText);
    // Drops every registration, the last distributor first; the number dropped.
    int32_t UnregisterFromAllDistributors();

    // Breaks the registration cycles once only they hold the client.
    QLRESULT ReleaseInternalReferences() override;

    int32_t GetRegistrationCount() const noexcept { return m_registrationCount; }
    // Whether the client holds a registration with the distributor.
    bool IsRegisteredWith(const LNotificationDistributor* distributor) const;

protected:
    ~LNotificationClient() override;

private:
    int32_t m_registrationCount = 0;
    // Each distributor with at least one registration of this client, once.
    // Plain pointers: the registrations themselves hold the references.
    Array<LNotificationDistributor*> m_distributors;
};

} // namespace QL
