#include "Zellary/ZellaryMainControl.h"

#include "Engine/ProgramFolder.h"
#include "Engine/UpdateNotificationData.h"

#include <ql/DebugOutput.h>
#include <ql/FrameworkApp.h>
#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>

#include <platform/dialogs/Dialogs.h>
#include <platform/process/ProcessLauncher.h>

#include <cstring>

namespace QL {

using Engine = LUpdateEngineInterface;

LZellaryMainControl::LZellaryMainControl(const RCPtr<LControl>& parent, const WString& name)
    : LMainControl(parent, name)
{
}

LZellaryMainControl::~LZellaryMainControl() = default;

QLRESULT LZellaryMainControl::Initialize()
{
    const QLRESULT result = LMainControl::Initialize();
    if (GetInitialDeviceState() == Engine::NotInUpdateMode)
        HandOver();
    return result;
}

void LZellaryMainControl::Receive(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification)
{
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    if (notification && IsSkinned() && center && sender.Get() == center.Get() &&
        notification->GetId() == LNotification::InternId(NID_DEVICE_STATE_CHANGE)) {
        const ConstRCPtr<LDeviceStateChangeNotificationData> data =
            DynamicCast<LDeviceStateChangeNotificationData>(ConstRCPtr<LRefCountedObject>(notification->GetData()));
        if (data && data->GetNewState() == Engine::NotInUpdateMode)
            HandOver();
    }
    LMainControl::Receive(sender, notification);
}

bool LZellaryMainControl::IsReadyToLaunchStm32Updater(int32_t /*deviceState*/, int32_t updateState,
                                                      int32_t fileState) const
{
    if (fileState != Engine::FileFoundVersionUnknown && fileState != Engine::FileFoundVersionKnown)
        return false;
    const RCPtr<LUpdateProcessor>& processor = GetUpdateProcessor();
    const RCPtr<Engine> engine = GetUpdateEngine();
    if (!processor || !engine)
        return false;
    if (processor->GetAlwaysUpdate())
        return updateState == Engine::Finished;
    return !engine->IsUpdateNeeded();
}

WString LZellaryMainControl::GetStm32UpdaterPath()
{
    WString folder;
    if (Failed(GetProgramFolder(folder, 0)) || folder.IsEmpty())
        return WString();
    return folder + WString(u"/") + WString(kStm32FolderName) + WString(u"/") + WString(kStm32UpdaterName);
}

bool LZellaryMainControl::LaunchStm32Updater()
{
    const WString path = GetStm32UpdaterPath();
    const platform::process::LaunchResult result = platform::process::Launch(ToUTF8String(path));
    if (result.started) {
        LDebugOutput::Get().Narrow() << "LMainControl: started " << ToUTF8String(path) << " (process " << result.pid
                                     << ")" << std::endl;
        return true;
    }
    LDebugOutput::Get().Narrow() << "LMainControl: " << ToUTF8String(path)
                                 << " could not be started: " << std::strerror(result.error) << std::endl;
    if (LFrameworkApp* app = GetFrameworkApp())
        app->ShowMessageBox(WString(kLaunchErrorText), WString(kLaunchErrorCaption), LFrameworkApp::MB_ICONERROR);
    else
        platform::dialogs::MessageBox(nullptr, kLaunchErrorText, kLaunchErrorCaption, platform::dialogs::kIconError);
    return false;
}

void LZellaryMainControl::HandOver()
{
    const RCPtr<Engine> engine = GetUpdateEngine();
    // A program asked to end (a signal, a lost display) starts no other.
    if (!engine || m_handedOver || IsEndRequested())
        return;
    const auto ready = [&] {
        return IsReadyToLaunchStm32Updater(engine->GetDeviceState(), engine->GetUpdateState(false),
                                           engine->GetFirmwareFileState());
    };
    if (!ready())
        return;
    m_handedOver = true;
    LaunchStm32Updater();
    // The user has been told if the start failed; this program's part is done.
    if (ready())
        if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
            center->PostNotification(LNotification::Create(NID_APP_EXIT_REQ));
}

} // namespace QL
