#pragma once
// A listener that records every notification it hears, copying the
// parameter's fields the moment it arrives: the control base reuses one
// conditions parameter per control, so keeping a reference would show only
// its last state.
#include <ql/Control.h>
#include <ql/NotificationClient.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace qlharness {

struct ReceivedNotification
{
    std::string id;
    std::string sender;  // the sending control's name; empty for another sender
    bool hasConditions = false;
    uint32_t previous = 0;
    uint32_t current = 0;
    QL::PointD point;
    bool hasValue = false;
    double normalized = 0;
    double mapped = 0;
    bool hasFlag = false;  // a QL::LHolder<bool>
    bool flag = false;
    bool hasKey = false;   // a QL::LKeyParam
    uint32_t keyCode = 0;
};

class NotificationRecorder : public QL::LNotificationClient
{
public:
    static QL::RCPtr<NotificationRecorder> Create();

    // Registers with the distributor for each id.
    void Listen(const QL::RCPtr<QL::LNotificationDistributor>& distributor,
                std::initializer_list<const char16_t*> ids);
    // Every condition and value id the control base sends.
    void ListenToControl(const QL::RCPtr<QL::LControl>& control);

    const std::vector<ReceivedNotification>& Records() const noexcept { return m_records; }
    std::vector<std::string> Ids() const;
    void Clear() { m_records.clear(); }

    void Receive(const QL::RCPtr<QL::LNotificationDistributor>& sender,
                 const QL::RCPtr<QL::LNotification>& notification) override;

private:
    NotificationRecorder() = default;
    ~NotificationRecorder() override = default;

    std::vector<ReceivedNotification> m_records;
};

} // namespace qlharness
