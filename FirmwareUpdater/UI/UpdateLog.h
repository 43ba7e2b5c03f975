#pragma once
// Writes what the update engine reports to the debug log: the device found and
// its firmware version, the firmware file, the progress of an update (in steps
// of ten percent) and its result. It listens to the application's notification
// center like the updater window does, so it sees the engine's notifications
// on the thread that drains that center.
#include "Engine/UpdateEngineInterface.h"
#include "Engine/UpdateNotificationData.h"
#include "Engine/UpdateProcessor.h"

#include <ql/NotificationClient.h>
#include <ql/RCPtr.h>

#include <cstdint>
#include <string>

class LUpdateLog : public QL::LNotificationClient
{
public:
    // Registered with the application center for the engine's notifications;
    // the engine is the processor's current one.
    // Each line starts with the program's name and ": ".
    static QL::RCPtr<LUpdateLog> Create(const QL::RCPtr<LUpdateProcessor>& processor,
                                        const std::string& programName = "Vornick");

    void Receive(const QL::RCPtr<QL::LNotificationDistributor>& sender,
                 const QL::RCPtr<QL::LNotification>& notification) override;

    // Where the run stands now: device, versions, whether an update is
    // needed, and the update's result.
    void LogSummary();

    // Leaves the center and the processor.
    void Detach();

    // The words for the states and reasons.
    static std::string DeviceStateText(int32_t state);
    static std::string UpdateStateText(int32_t state);
    static std::string FailureReasonText(int32_t reason);
    static std::string FileStateText(int32_t state);

protected:
    LUpdateLog(const QL::RCPtr<LUpdateProcessor>& processor, const std::string& programName);
    ~LUpdateLog() override;

private:
    QL::RCPtr<LUpdateEngineInterface> CurrentEngine() const;
    void OnDeviceStateChange(const QL::LDeviceStateChangeNotificationData& change);
    void OnFileStateChange(int32_t newState);
    void OnProgress(double progress);
    void OnCompleted(bool success);
    std::string DeviceDescription();

    std::string FileDescription();
    // Whether the update is wanted, and why: the always-update flag, or else
    // the file's version against the device's (unknown in update mode).
    std::string WantedDescription();
    // The update's outcome as the window would word it.
    std::string OutcomeDescription();
    // Whether the selected device told a version (one found in update mode
    // has none: all its numbers are 0).
    static bool IsDeviceVersionKnown(LUpdateEngineInterface& engine);

    QL::RCPtr<LUpdateProcessor> m_processor;
    std::string m_prefix;
    // The device state the log last heard of (an engine starts with none
    // defined); a change from another state was made silently, and its old
    // state is not worth a word.
    int32_t m_knownDeviceState = LUpdateEngineInterface::NoDeviceDefined;
    // The last tenth of the transfer logged, -1 before the first; and the
    // last share reported.
    int m_loggedTenth = -1;
    double m_lastProgress = 0.0;
    // An aborted update reports its completion twice; one line is enough.
    bool m_completionLogged = false;
    // A device lost at the end of an update: a failed transfer, or a device
    // restarting after a good one. Its line waits for the completion, which
    // tells which.
    std::string m_lostAtTheEnd;
    // The device was last heard of restarting after a finished transfer.
    bool m_restarting = false;
    // Writes the held line as what the completion says it was.
    void ReportLostAtTheEnd(bool finished);
};
