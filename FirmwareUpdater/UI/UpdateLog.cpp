/*
 * Turns the engine's notifications into lines of the debug log and, when asked, sums up where the
 * engine stands. Receive picks a handler by the notification's id, and the handlers share a little
 * state that decides whether a line is written, held back or dropped. They word the states the
 * notifications carry, while the description methods ask the engine again through CurrentEngine,
 * so the two can differ when delivery lags. A device lost while updating has its line held in
 * m_lostAtTheEnd until the completion, the next device change or the summary writes it. After
 * Detach there is no engine to ask, so the summary has to come first.
 */
#include "UI/UpdateLog.h"

#include "Engine/UpdateNotificationData.h"

#include <ql/DebugOutput.h>
#include <ql/Notification.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

using Engine = LUpdateEngineInterface;

namespace {

// Create registers for these ids and Receive has a branch for each of them; an id added here alone
// would be delivered and then ignored.
const char16_t* const kLoggedIds[] = {QL::NID_DEVICE_STATE_CHANGE, QL::NID_FIRMWARE_FILE_STATE_CHANGE,
                                      QL::NID_FIRMWARE_UPDATE_PROGRESS, QL::NID_FIRMWARE_UPDATE_COMPLETED,
                                      QL::NID_ENGINE_REPORT};

// Shared by the summary, the held line and the "(was ...)" part, so that a restart reads the same
// in all three.
const char kRestartingText[] = "the device is restarting after the update";

bool Is(const QL::RCPtr<QL::LNotification>& notification, const char16_t* idText)
{
    return notification->GetId() == QL::LNotification::InternId(idText);
}

} // namespace

QL::RCPtr<LUpdateLog> LUpdateLog::Create(const QL::RCPtr<LUpdateProcessor>& processor, const std::string& programName)
{
    // The center learns of the log only here, not in the constructor, so the object is complete
    // and held by an RCPtr before anything can be delivered to it.
    QL::RCPtr<LUpdateLog> log(new LUpdateLog(processor, programName));
    const QL::RCPtr<QL::LNotificationDistributor> center(QL::LNotificationCenterManager::GetApplicationCenter());
    for (const char16_t* id : kLoggedIds)
        log->RegisterForNotification(center, id);
    return log;
}

LUpdateLog::LUpdateLog(const QL::RCPtr<LUpdateProcessor>& processor, const std::string& programName)
    : m_processor(processor), m_prefix(programName + ": ")
{
}

LUpdateLog::~LUpdateLog() = default;

void LUpdateLog::Detach()
{
    // Leaves the center before the processor is dropped, so the handlers are not left registered
    // without an engine to ask.
    UnregisterFromAllDistributors();
    m_processor = nullptr;
}

QL::RCPtr<Engine> LUpdateLog::CurrentEngine() const
{
    // Asked anew on each call and not cached, so the log follows the processor's current engine.
    // The result is null after Detach as well as when the processor has no engine, and callers
    // must test it.
    return m_processor ? m_processor->GetEngine() : QL::RCPtr<LUpdateEngineInterface>();
}

std::string LUpdateLog::DeviceStateText(int32_t state)
{
    switch (state) {
    case Engine::NoDeviceDefined:
        return "no device defined";
    case Engine::NoDeviceFound:
        return "no device found";
    case Engine::Scanning:
        return "scanning for the device";
    case Engine::DevicesAvailableNoneSelected:
        return "several devices found, none selected";
    case Engine::CannotBeUpdated:
        return "the device cannot be updated";
    case Engine::NotInUpdateMode:
        return "device found, not in update mode";
    case Engine::TransitioningToUpdateMode:
        return "waiting for the device to enter update mode";
    case Engine::InUpdateMode:
        return "device found in update mode";
    case Engine::Updating:
        return "updating";
    default:
        // A state without a case still gives a usable line: if 42 had none, the text would be
        // "device state 42". The other three wordings fall back in the same way.
        return "device state " + std::to_string(state);
    }
}

std::string LUpdateLog::UpdateStateText(int32_t state)
{
    switch (state) {
    case Engine::Idle:
        return "no update";
    case Engine::InProgress:
        return "update in progress";
    case Engine::Failed:
        return "update failed";
    case Engine::Aborted:
        return "update aborted";
    case Engine::Finished:
        return "update finished";
    default:
        return "update state " + std::to_string(state);
    }
}

std::string LUpdateLog::FailureReasonText(int32_t reason)
{
    switch (reason) {
    case Engine::NoReason:
        return "no reason given";
    case Engine::DriverTooOld:
        return "the device's driver is too old";
    case Engine::SystemFailure:
        return "a system call failed";
    case Engine::FileAccessFailure:
        return "the firmware file cannot be read";
    case Engine::DeviceAccessFailure:
        return "the device cannot be opened or written";
    default:
        return "reason " + std::to_string(reason);
    }
}

std::string LUpdateLog::FileStateText(int32_t state)
{
    switch (state) {
    case Engine::NoFileDefined:
        return "no firmware file defined";
    case Engine::FileInvalid:
        return "firmware file missing or invalid";
    case Engine::FileFoundVersionUnknown:
        return "firmware file found, version unknown";
    case Engine::FileFoundVersionKnown:
        return "firmware file found";
    default:
        return "file state " + std::to_string(state);
    }
}

std::string LUpdateLog::FileDescription()
{
    const QL::RCPtr<Engine> engine = CurrentEngine();
    if (!engine)
        return "no engine";
    const int32_t state = engine->GetFirmwareFileState();
    std::string text = FileStateText(state);
    QL::WString path;
    // The path is asked for only when a file is defined, and a call that fails leaves it out of
    // the text rather than showing empty quotes.
    if (state != Engine::NoFileDefined && QL::Succeeded(engine->GetFirmwareFilePath(path)))
        text += ": \"" + QL::ToUTF8String(path) + "\"";
    QL::WString version;
    if (QL::Succeeded(engine->GetFirmwareVersionString(version)))
        text += ", version " + QL::ToUTF8String(version);
    return text;
}

std::string LUpdateLog::WantedDescription()
{
    const QL::RCPtr<Engine> engine = CurrentEngine();
    if (!engine)
        return "no";
    // Asked before the versions are looked at, so the flag is the reason given even where the
    // comparison would want the update too.
    if (m_processor && m_processor->GetAlwaysUpdate())
        return "yes (always update)";
    if (!engine->IsUpdateNeeded())
        return "no";
    // A device found in update mode does not tell its version: nothing was
    // compared, the update is wanted because its version is not known. One
    // switched into update mode keeps the version it told before.
    if (engine->IsDeviceInUpdateMode(engine->GetSelectedDeviceIndex()) && !IsDeviceVersionKnown(*engine))
        return "yes (the device's version is unknown)";
    return "yes (the file is newer than the device)";
}

std::string LUpdateLog::OutcomeDescription()
{
    const QL::RCPtr<Engine> engine = CurrentEngine();
    if (!engine)
        return "no update";
    const int32_t updateState = engine->GetUpdateState(false);
    // Only a finished transfer needs a look at the device; for the other states the update's own
    // words are the outcome.
    if (updateState != Engine::Finished)
        return UpdateStateText(updateState);
    // The transfer ended; what the device says since decides. It restarted
    // with the new version only when it reports the file's version: one
    // that reports another never took the file (a mixer that was not in
    // update mode, say, and only answered late).
    if (engine->GetDeviceState() == Engine::NotInUpdateMode) {
        if (engine->IsUpdateNeeded())
            return "update sent, but the device still reports an older version: it does not appear to have been "
                   "successful";
        Engine::FirmwareVersion device;
        Engine::FirmwareVersion file;
        // Needing no update does not prove success. With a file at 2.1, a device at 2.1 compares
        // as 0 and counts as updated, while one at 2.3 gives another result and falls through to
        // the text that names both versions.
        if (QL::Succeeded(engine->GetDeviceFirmwareVersion(engine->GetSelectedDeviceIndex(), device)) &&
            QL::Succeeded(engine->GetFirmwareVersion(file)) && Engine::FirmwareVersion::Compare(device, file, false) == 0)
            return "update finished: the device restarted with the new version";
        return "update sent, but the device reports version " + QL::ToUTF8String(device.text) +
               ", not the file's " + QL::ToUTF8String(file.text) + ": it does not appear to have taken the update";
    }
    // Reached in every device state but NotInUpdateMode, so also while the device is still shown
    // as updating or has gone away to restart.
    return "update sent; the device has not restarted yet, so its success is unknown (replug the device and run "
           "again to check)";
}

bool LUpdateLog::IsDeviceVersionKnown(Engine& engine)
{
    Engine::FirmwareVersion version;
    if (QL::Failed(engine.GetDeviceFirmwareVersion(engine.GetSelectedDeviceIndex(), version)))
        return false;
    return version.majorNumber != 0 || version.minorNumber != 0 || version.buildNumber != 0 ||
           version.revisionNumber != 0;
}

std::string LUpdateLog::DeviceDescription()
{
    const QL::RCPtr<Engine> engine = CurrentEngine();
    if (!engine)
        return "no engine";
    const int32_t state = engine->GetDeviceState();
    // Gone after a finished transfer: it restarts with what it was sent.
    if (state == Engine::CannotBeUpdated && engine->GetUpdateState(false) == Engine::Finished)
        return kRestartingText;
    std::string text = DeviceStateText(state);
    if (state == Engine::CannotBeUpdated) {
        Engine::FailureReason reason = Engine::NoReason;
        // The result is not checked: the reason starts as NoReason, so if the call leaves it alone
        // the text says that no reason was given.
        engine->GetDeviceErrorReason(engine->GetSelectedDeviceIndex(), reason);
        text += " (" + FailureReasonText(reason) + ")";
    }
    QL::WString version;
    // A device in update mode has no version to tell.
    if (QL::Succeeded(engine->GetDeviceFirmwareVersionString(version)) && !version.IsEmpty())
        text += ", firmware version " + QL::ToUTF8String(version);
    return text;
}

void LUpdateLog::Receive(const QL::RCPtr<QL::LNotificationDistributor>& /*sender*/,
                         const QL::RCPtr<QL::LNotification>& notification)
{
    if (!notification)
        return;
    const QL::RCPtr<QL::LRefCountedObject>& data = notification->GetData();
    if (Is(notification, QL::NID_DEVICE_STATE_CHANGE)) {
        // Data of another type makes the cast give null, and the notification is passed over
        // without a line. The other branches do the same.
        if (const auto change = QL::DynamicCast<QL::LDeviceStateChangeNotificationData>(data))
            OnDeviceStateChange(*change);
    } else if (Is(notification, QL::NID_FIRMWARE_FILE_STATE_CHANGE)) {
        if (const auto change = QL::DynamicCast<QL::LFirmwareFileStateChangeNotificationData>(data))
            OnFileStateChange(change->GetNewState());
    } else if (Is(notification, QL::NID_FIRMWARE_UPDATE_PROGRESS)) {
        if (const auto progress = QL::DynamicCast<QL::LFirmwareUpdateProgressNotificationData>(data))
            OnProgress(progress->GetProgress());
    } else if (Is(notification, QL::NID_ENGINE_REPORT)) {
        // The engine's own report lines are written as they come, without the program's prefix.
        if (const auto report = QL::DynamicCast<QL::LEngineReportNotificationData>(data))
            QL::LDebugOutput::Get().Narrow() << report->GetLine() << std::endl;
    } else if (Is(notification, QL::NID_FIRMWARE_UPDATE_COMPLETED)) {
        if (const auto completed = QL::DynamicCast<QL::LFirmwareUpdateCompletedNotificationData>(data))
            OnCompleted(completed->GetSuccess());
    }
}

void LUpdateLog::OnDeviceStateChange(const QL::LDeviceStateChangeNotificationData& change)
{
    const int32_t newState = change.GetNewState();
    const int32_t oldState = change.GetOldState();
    // Has to be compared before m_knownDeviceState is overwritten. If the log last heard of
    // Scanning and the change names NotInUpdateMode as the old state, the "(was ...)" part is left
    // out.
    const bool oldStateKnown = oldState == m_knownDeviceState;
    // The flag describes the state being left, so it is copied for this line's "(was ...)" part
    // and then cleared for the new state.
    const bool wasRestarting = m_restarting;
    m_knownDeviceState = newState;
    m_restarting = false;
    // Another change arrived before the completion, so the held line is written with its failure
    // wording, ahead of this change's line to keep the log in order.
    if (!m_lostAtTheEnd.empty())
        ReportLostAtTheEnd(false);
    // A new transfer begins. With -1 even a progress of 0 is logged, and without clearing
    // m_completionLogged the result of a second update would be dropped.
    if (newState == Engine::Updating) {
        m_loggedTenth = -1;
        m_lastProgress = 0.0;
        m_completionLogged = false;
    }
    if (newState == Engine::NoDeviceFound && oldState == Engine::NoDeviceDefined) {
        // The device to look for is named; nothing was looked for yet.
        QL::LDebugOutput::Get().Narrow() << m_prefix << "looking for the device" << std::endl;
        return;
    }
    std::string text = DeviceStateText(newState);
    if (oldStateKnown)
        text += " (was " + (wasRestarting ? std::string(kRestartingText) : DeviceStateText(oldState)) + ")";
    // The reason and version the engine recorded with the change: the
    // notification is drained later, when the device may have moved on.
    if (newState == Engine::CannotBeUpdated)
        text += ": " + FailureReasonText(change.GetFailureReason());
    if ((newState == Engine::NotInUpdateMode || newState == Engine::InUpdateMode) && change.HasDeviceVersion() &&
        !change.GetDeviceVersion().IsEmpty())
        text += ", firmware version " + QL::ToUTF8String(change.GetDeviceVersion());
    // A device gone at the end of a transfer has failed it, or is
    // restarting after it: the completion that follows tells which.
    if (newState == Engine::CannotBeUpdated && oldState == Engine::Updating) {
        // The full failure text is kept, since the reason belongs to this change; if the
        // completion reports success, the restart wording replaces it.
        m_lostAtTheEnd = text;
        return;
    }
    QL::LDebugOutput::Get().Narrow() << m_prefix << text << std::endl;
}

void LUpdateLog::ReportLostAtTheEnd(bool finished)
{
    // Lets the next device change say that the device was restarting, instead of that it could not
    // be updated.
    m_restarting = finished;
    QL::LDebugOutput::Get().Narrow() << m_prefix
                                     << (finished ? std::string(kRestartingText) + " (was updating)" : m_lostAtTheEnd)
                                     << std::endl;
    // An empty string means that no line is held; left filled, the same line would be written
    // again by the next caller.
    m_lostAtTheEnd.clear();
}

void LUpdateLog::OnFileStateChange(int32_t newState)
{
    const QL::RCPtr<Engine> engine = CurrentEngine();
    QL::WString path;
    QL::WString version;
    // The notification gives only the new state, so path and version are the engine's at delivery.
    if (engine) {
        engine->GetFirmwareFilePath(path);
        engine->GetFirmwareVersionString(version);
    }
    std::string text = FileStateText(newState);
    if (newState != Engine::NoFileDefined)
        text += ": \"" + QL::ToUTF8String(path) + "\"";
    if (newState == Engine::FileFoundVersionKnown)
        text += ", version " + QL::ToUTF8String(version);
    QL::LDebugOutput::Get().Narrow() << m_prefix << text << std::endl;
}

void LUpdateLog::OnProgress(double progress)
{
    // Stored before the early return below, so an abort can name a finer share than the last line
    // logged: 38.4 % after a line for 30.0 %.
    m_lastProgress = std::clamp(progress, 0.0, 1.0);
    // A progress of 0.37 gives 3 and is logged as 37.0 %; 0.39 gives 3 again and is dropped. A
    // jump to 0.62 writes one line and skips the tenths between. With 0 to 10 possible, a transfer
    // writes at most eleven lines.
    const int tenth = static_cast<int>(std::floor(m_lastProgress * 10.0));
    if (tenth <= m_loggedTenth)
        return;
    m_loggedTenth = tenth;
    QL::LDebugOutput::Get().Narrow() << m_prefix << "progress " << std::fixed << std::setprecision(1) << progress * 100.0
                                     << " %" << std::defaultfloat << std::endl;
}

void LUpdateLog::OnCompleted(bool success)
{
    if (m_completionLogged)
        return;
    // Stays set until a device change to Updating clears it, so further completions of the same
    // transfer are dropped.
    m_completionLogged = true;
    const QL::RCPtr<Engine> engine = CurrentEngine();
    // Without an engine the state counts as Idle and is worded as "no update".
    const int32_t updateState = engine ? engine->GetUpdateState(false) : Engine::Idle;
    // The loss is called a restart only if the notification and the engine's state both say the
    // transfer succeeded. It is written first, so the device's line precedes the result.
    if (!m_lostAtTheEnd.empty())
        ReportLostAtTheEnd(success && updateState == Engine::Finished);
    std::string text = UpdateStateText(updateState);
    if (updateState == Engine::Failed)
        text += ": " + DeviceDescription();
    if (updateState == Engine::Aborted) {
        // A stream of its own keeps the number format away from the shared log stream; a last
        // progress of 0.384 becomes "38.4".
        std::ostringstream share;
        share << std::fixed << std::setprecision(1) << m_lastProgress * 100.0;
        text += " after " + share.str() + " % of the file was sent";
    }
    QL::LDebugOutput::Get().Narrow() << m_prefix << "update completed " << (success ? "successfully" : "without success")
                                     << ": " << text << std::endl;
}

void LUpdateLog::LogSummary()
{
    // No completion has explained the loss, so it is written as a failure before the summary. This
    // comes ahead of the engine test, so the line is not lost when there is no engine.
    if (!m_lostAtTheEnd.empty())
        ReportLostAtTheEnd(false);
    const QL::RCPtr<Engine> engine = CurrentEngine();
    if (!engine)
        return;
    QL::LDebugOutput::Get().Narrow() << m_prefix << "device: " << DeviceDescription() << "; " << FileDescription()
                                     << "; update wanted: " << WantedDescription() << "; " << OutcomeDescription()
                                     << std::endl;
}
