#include "NotificationRecorder.h"

#include <ql/ControlConventions.h>
#include <ql/ControlParams.h>
#include <ql/Holder.h>
#include <ql/InputParams.h>

namespace qlharness {

QL::RCPtr<NotificationRecorder> NotificationRecorder::Create()
{
    return QL::RCPtr<NotificationRecorder>(new NotificationRecorder());
}

void NotificationRecorder::Listen(const QL::RCPtr<QL::LNotificationDistributor>& distributor,
                                  std::initializer_list<const char16_t*> ids)
{
    for (const char16_t* id : ids)
        RegisterForNotification(distributor, id);
}

void NotificationRecorder::ListenToControl(const QL::RCPtr<QL::LControl>& control)
{
    namespace nid = QL::nid;
    Listen(control, {nid::kConditionChange, nid::kHasFocusConditionChange, nid::kContainsFocusConditionChange,
                     nid::kHoverConditionChange, nid::kCaptureConditionChange, nid::kLeftDragConditionChange,
                     nid::kMiddleDragConditionChange, nid::kRightDragConditionChange,
                     nid::kEnabledConditionChange, nid::kVisibilityConditionChange, nid::kScrollOffsetChange,
                     nid::kValueChange});
}

std::vector<std::string> NotificationRecorder::Ids() const
{
    std::vector<std::string> ids;
    for (const ReceivedNotification& r : m_records)
        ids.push_back(r.id);
    return ids;
}

void NotificationRecorder::Receive(const QL::RCPtr<QL::LNotificationDistributor>& sender,
                                   const QL::RCPtr<QL::LNotification>& notification)
{
    if (!notification)
        return;
    ReceivedNotification r;
    r.id = QL::ToUTF8String(QL::LNotification::GetIdText(notification->GetId()));
    if (const auto* control = dynamic_cast<const QL::LControl*>(sender.Get()))
        r.sender = QL::ToUTF8String(control->GetName());
    const QL::LRefCountedObject* data = notification->GetData().Get();
    if (const auto* c = dynamic_cast<const QL::LConditionsParam*>(data)) {
        r.hasConditions = true;
        r.previous = c->PreviousConditions;
        r.current = c->CurrentConditions;
        r.point = c->Point;
    }
    if (const auto* v = dynamic_cast<const QL::LValueParam*>(data)) {
        r.hasValue = true;
        r.normalized = v->NormalizedValue;
        r.mapped = v->MappedValue;
    }
    if (const auto* h = dynamic_cast<const QL::LHolder<bool>*>(data)) {
        r.hasFlag = true;
        r.flag = h->GetValue();
    }
    if (const auto* k = dynamic_cast<const QL::LKeyParam*>(data)) {
        r.hasKey = true;
        r.keyCode = k->Code;
    }
    m_records.push_back(std::move(r));
}

} // namespace qlharness
