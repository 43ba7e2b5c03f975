#include "PostedRecorder.h"

#include "Engine/UpdateNotificationData.h"

#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationClient.h>
#include <ql/NotificationIds.h>
#include <ql/StringT.h>

namespace qltest {

class PostedRecorder::Client : public QL::LNotificationClient
{
public:
    void Receive(const QL::RCPtr<QL::LNotificationDistributor>&, const QL::RCPtr<QL::LNotification>& notification) override
    {
        received.push_back({std::u16string(QL::LNotification::GetIdText(notification->GetId()).View()),
                            notification->GetData()});
    }
    std::vector<Posted> received;
};

PostedRecorder::PostedRecorder() : m_client(new Client())
{
    const QL::RCPtr<QL::LNotificationCenter> center = QL::LNotificationCenterManager::GetApplicationCenter();
    center->Flush();  // nothing left from earlier tests
    for (const char16_t* id : {QL::NID_DEVICE_STATE_CHANGE, QL::NID_FIRMWARE_FILE_STATE_CHANGE,
                               QL::NID_FIRMWARE_UPDATE_PROGRESS, QL::NID_FIRMWARE_UPDATE_COMPLETED,
                               QL::NID_FOUND_DEVICE_LIST_CHANGE})
        m_client->RegisterForNotification(QL::RCPtr<QL::LNotificationDistributor>(center), id);
}

PostedRecorder::~PostedRecorder()
{
    m_client->UnregisterFromAllDistributors();
    QL::LNotificationCenterManager::GetApplicationCenter()->Flush();
}

std::vector<Posted> PostedRecorder::Drain()
{
    QL::LNotificationCenterManager::GetApplicationCenter()->ProcessNotifications(false);
    std::vector<Posted> drained;
    drained.swap(m_client->received);
    return drained;
}

std::vector<std::pair<int, int>> StateChanges(const std::vector<Posted>& posted, const char16_t* id)
{
    std::vector<std::pair<int, int>> changes;
    for (const Posted& p : posted) {
        if (p.id != id)
            continue;
        if (const auto device = QL::DynamicCast<QL::LDeviceStateChangeNotificationData>(p.data))
            changes.emplace_back(device->GetNewState(), device->GetOldState());
        else if (const auto file = QL::DynamicCast<QL::LFirmwareFileStateChangeNotificationData>(p.data))
            changes.emplace_back(file->GetNewState(), file->GetOldState());
        else
            changes.emplace_back(-1, -1);  // shows a change without its data
    }
    return changes;
}

std::vector<std::pair<int, int>> DeviceStateChanges(const std::vector<Posted>& posted)
{
    return StateChanges(posted, QL::NID_DEVICE_STATE_CHANGE);
}

int CountOf(const std::vector<Posted>& posted, const char16_t* id)
{
    int count = 0;
    for (const Posted& p : posted)
        count += p.id == id ? 1 : 0;
    return count;
}

} // namespace qltest
