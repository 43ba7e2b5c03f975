#pragma once
// The parameters of the update engine's notifications. Each is made on the
// thread that posts it and read on the UI thread afterwards, so it never
// changes once made.
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

#include <cstdint>

namespace QL {

// "NID_DEVICE_STATE_CHANGE"
class LDeviceStateChangeNotificationData : public virtual LRefCountedObject
{
public:
    static RCPtr<LDeviceStateChangeNotificationData> Create(int32_t newState, int32_t oldState);

    int32_t GetNewState() const noexcept { return m_newState; }
    int32_t GetOldState() const noexcept { return m_oldState; }

protected:
    LDeviceStateChangeNotificationData(int32_t newState, int32_t oldState) : m_newState(newState), m_oldState(oldState) {}
    ~LDeviceStateChangeNotificationData() override = default;

private:
    const int32_t m_newState;
    const int32_t m_oldState;
};

// "NID_FIRMWARE_FILE_STATE_CHANGE"
class LFirmwareFileStateChangeNotificationData : public virtual LRefCountedObject
{
public:
    static RCPtr<LFirmwareFileStateChangeNotificationData> Create(int32_t newState, int32_t oldState);

    int32_t GetNewState() const noexcept { return m_newState; }
    int32_t GetOldState() const noexcept { return m_oldState; }

protected:
    LFirmwareFileStateChangeNotificationData(int32_t newState, int32_t oldState)
        : m_newState(newState), m_oldState(oldState)
    {
    }
    ~LFirmwareFileStateChangeNotificationData() override = default;

private:
    const int32_t m_newState;
    const int32_t m_oldState;
};

// "NID_FIRMWARE_UPDATE_COMPLETED"
class LFirmwareUpdateCompletedNotificationData : public virtual LRefCountedObject
{
public:
    static RCPtr<LFirmwareUpdateCompletedNotificationData> Create(bool success);

    bool GetSuccess() const noexcept { return m_success; }

protected:
    explicit LFirmwareUpdateCompletedNotificationData(bool success) : m_success(success) {}
    ~LFirmwareUpdateCompletedNotificationData() override = default;

private:
    const bool m_success;
};

// "NID_FIRMWARE_UPDATE_PROGRESS". When estimate-automatically is false the
// window shows the seconds remaining; otherwise its progress bar estimates the
// time itself.
class LFirmwareUpdateProgressNotificationData : public virtual LRefCountedObject
{
public:
    static RCPtr<LFirmwareUpdateProgressNotificationData> Create(int32_t phase, double progress,
                                                                 int32_t secondsRemaining,
                                                                 bool estimateAutomatically, bool lastFlag);

    int32_t GetPhase() const noexcept { return m_phase; }
    // 0.0 to 1.0.
    double GetProgress() const noexcept { return m_progress; }
    int32_t GetSecondsRemaining() const noexcept { return m_secondsRemaining; }
    bool GetEstimateAutomatically() const noexcept { return m_estimateAutomatically; }
    bool GetLastFlag() const noexcept { return m_lastFlag; }

protected:
    LFirmwareUpdateProgressNotificationData(int32_t phase, double progress, int32_t secondsRemaining,
                                            bool estimateAutomatically, bool lastFlag)
        : m_phase(phase), m_progress(progress), m_secondsRemaining(secondsRemaining),
          m_estimateAutomatically(estimateAutomatically), m_lastFlag(lastFlag)
    {
    }
    ~LFirmwareUpdateProgressNotificationData() override = default;

private:
    const int32_t m_phase;
    const double m_progress;
    const int32_t m_secondsRemaining;
    const bool m_estimateAutomatically;
    const bool m_lastFlag;
};

} // namespace QL
