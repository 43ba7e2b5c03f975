#pragma once
// The parameters of the update engine's notifications. Each is made on the
// thread that posts it and read on the UI thread afterwards, so it never
// changes once made.
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>
#include <string>
#include <utility>

namespace QL {

// "NID_DEVICE_STATE_CHANGE". It also carries what the selected device
// reported when the change was made: by the time the notification is read,
// the device may have moved on (restarted into update mode, say, where it
// has no version to tell).
class LDeviceStateChangeNotificationData : public virtual LRefCountedObject
{
public:
    // `deviceVersion` null when no version could be read; `failureReason`
    // is 0 (none) unless the device cannot be updated.
    static RCPtr<LDeviceStateChangeNotificationData> Create(int32_t newState, int32_t oldState,
                                                            const WString* deviceVersion = nullptr,
                                                            int32_t failureReason = 0);

    int32_t GetNewState() const noexcept { return m_newState; }
    int32_t GetOldState() const noexcept { return m_oldState; }
    // The selected device's firmware version text at the change, and
    // whether there was one.
    bool HasDeviceVersion() const noexcept { return m_hasDeviceVersion; }
    const WString& GetDeviceVersion() const noexcept { return m_deviceVersion; }
    int32_t GetFailureReason() const noexcept { return m_failureReason; }

protected:
    LDeviceStateChangeNotificationData(int32_t newState, int32_t oldState, const WString* deviceVersion,
                                       int32_t failureReason)
        : m_newState(newState), m_oldState(oldState), m_hasDeviceVersion(deviceVersion != nullptr),
          m_deviceVersion(deviceVersion ? *deviceVersion : WString()), m_failureReason(failureReason)
    {
    }
    ~LDeviceStateChangeNotificationData() override = default;

private:
    const int32_t m_newState;
    const int32_t m_oldState;
    const bool m_hasDeviceVersion;
    const WString m_deviceVersion;
    const int32_t m_failureReason;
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

// "NID_ENGINE_REPORT": a line of the engine's own debug log, posted so that
// it reaches the log in order with the engine's other notifications.
inline constexpr char16_t NID_ENGINE_REPORT[] = u"NID_ENGINE_REPORT";

class LEngineReportNotificationData : public virtual LRefCountedObject
{
public:
    static RCPtr<LEngineReportNotificationData> Create(std::string line)
    {
        return RCPtr<LEngineReportNotificationData>(new LEngineReportNotificationData(std::move(line)));
    }

    const std::string& GetLine() const noexcept { return m_line; }

protected:
    explicit LEngineReportNotificationData(std::string line) : m_line(std::move(line)) {}
    ~LEngineReportNotificationData() override = default;

private:
    const std::string m_line;
};

} // namespace QL
