#include "Engine/UpdateNotificationData.h"

namespace QL {

RCPtr<LDeviceStateChangeNotificationData> LDeviceStateChangeNotificationData::Create(int32_t newState,
                                                                                     int32_t oldState,
                                                                                     const WString* deviceVersion,
                                                                                     int32_t failureReason)
{
    return RCPtr<LDeviceStateChangeNotificationData>(
        new LDeviceStateChangeNotificationData(newState, oldState, deviceVersion, failureReason));
}

RCPtr<LFirmwareFileStateChangeNotificationData> LFirmwareFileStateChangeNotificationData::Create(int32_t newState,
                                                                                                 int32_t oldState)
{
    return RCPtr<LFirmwareFileStateChangeNotificationData>(
        new LFirmwareFileStateChangeNotificationData(newState, oldState));
}

RCPtr<LFirmwareUpdateCompletedNotificationData> LFirmwareUpdateCompletedNotificationData::Create(bool success)
{
    return RCPtr<LFirmwareUpdateCompletedNotificationData>(new LFirmwareUpdateCompletedNotificationData(success));
}

RCPtr<LFirmwareUpdateProgressNotificationData> LFirmwareUpdateProgressNotificationData::Create(
    int32_t phase, double progress, int32_t secondsRemaining, bool estimateAutomatically, bool lastFlag)
{
    return RCPtr<LFirmwareUpdateProgressNotificationData>(new LFirmwareUpdateProgressNotificationData(
        phase, progress, secondsRemaining, estimateAutomatically, lastFlag));
}

} // namespace QL
