#pragma once
// A named distributor with a queue that delivers to itself: senders on any
// thread post to its queue part, receivers register with its distributor part,
// and the drain on the owner's thread delivers.
#include <ql/NotificationDistributor.h>
#include <ql/NotificationQueue.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

namespace QL {

class LNotificationCenter : public LNotificationDistributor, public LNotificationQueue
{
public:
    // A new center whose queue delivers to the center.
    static RCPtr<LNotificationCenter> Create(const WString& name);

    // Called once only cycles hold the center: drops every registration,
    // closes the queue and lets go of the center's reference to itself.
    QLRESULT ReleaseInternalReferences() override;

    const WString& GetName() const noexcept { return m_name; }

private:
    explicit LNotificationCenter(const WString& name);
    ~LNotificationCenter() override;

    WString m_name;
    // Whether the queue's reference to the center is still counted as internal.
    bool m_holdsSelf = false;
};

} // namespace QL
