#include "UI/Application.h"

#include "UI/MainControl.h"

#include <ql/Control.h>
#include <ql/RootWindow.h>
#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>

LApplication::LApplication(const QL::RCPtr<QL::LControlFactory>& factory,
                           const QL::ConstRCPtr<QL::LStringTable>& frameworkTable, const QL::WString& commandLine)
    : QL::LApplicationBase<LApplication>(factory, frameworkTable, commandLine)
{
    m_previousSource = SetUpdateProcessorSource(this);
}

LApplication::~LApplication()
{
    if (m_run)
        m_run->Finish();
    SetUpdateProcessorSource(m_previousSource);
}

void* LApplication::LoadCursor(const QL::WString& name)
{
    static constexpr const char16_t* kOwnCursors[] = {
        u"UI_CURSOR_DROP_MOVE", u"UI_CURSOR_DROP_COPY", u"UI_CURSOR_SPLIT_V",   u"UI_CURSOR_SPLIT_H",
        u"UI_CURSOR_ROTATE",    u"UI_CURSOR_MAG",       u"UI_CURSOR_MAG_PLUS", u"UI_CURSOR_MAG_MINUS",
    };
    for (const char16_t* own : kOwnCursors)
        if (name == own)
            return nullptr;
    return QL::LApplicationBase<LApplication>::LoadCursor(name);
}

void LApplication::RequestEnd(int signal)
{
    LUpdateRun::RequestEnd(signal);
}

uint32_t LApplication::GetSettingsFile(int32_t kind)
{
    if (kind != 0 && kind != 1)
        return 0;
    if (!m_settingsTried[kind]) {
        m_settingsTried[kind] = true;
        const QL::WString folder = GetFolder(kind == 0 ? 2 : 3);
        if (QL::IIniFileManager* ini = GetIniFileManager(); ini && !folder.IsEmpty()) {
            const QL::WString path = folder + QL::WString(kind == 0 ? u"/AppSettings.ini" : u"/UserSettings.ini");
            uint32_t handle = 0;
            if (ini->OpenIniFile(path, GetSettingsVersion(), GetProductName(), handle) >= 0)
                m_settings[kind] = handle;
        }
    }
    return m_settings[kind];
}

QLRESULT LApplication::RunApplicationStartup()
{
    if (const QLRESULT result = QL::LApplicationBase<LApplication>::RunApplicationStartup(); result < 0)
        return result;
    GetControlFactory()->RegisterControlCreateFunction(QL::WString(QL::LMainControl::kClassName),
                                                       &QL::CreateControlOfType<QL::LMainControl>);
    m_run = CreateRun();
    return m_run->Start(QL::WString(GetCommandLine().c_str()));
}

QLRESULT LApplication::RunApplicationShutdown()
{
    if (m_run)
        m_run->Finish();
    return QL::LApplicationBase<LApplication>::RunApplicationShutdown();
}

QL::RCPtr<LUpdateProcessor> LApplication::GetUpdateProcessor() const
{
    return m_run ? m_run->GetProcessor() : nullptr;
}

bool LApplication::CanExit()
{
    // Never while the device takes its firmware: it must not be left with
    // part of it.
    const QL::RCPtr<LUpdateProcessor> processor = GetUpdateProcessor();
    const QL::RCPtr<LUpdateEngineInterface> engine = processor ? processor->GetEngine() : nullptr;
    return !engine || engine->GetDeviceState() != LUpdateEngineInterface::Updating;
}

void LApplication::BeforeRun()
{
    if (GetRootWindows().empty() || !GetRootWindows().front())
        return;
    const QL::RCPtr<QL::LRootWindow> root = GetRootWindows().front();
    const QL::PointL client = root->GetClientSize();
    root->OnWindowResized(client.x, client.y);
    root->RedrawNow();
}

bool LApplication::ProcessIdle(bool idle)
{
    const bool more = QL::LApplicationBase<LApplication>::ProcessIdle(idle);
    // A request from outside ends the program as its close button would,
    // once a running update has been aborted.
    if (m_run && !m_exitPosted && m_run->CheckEndRequest() && CanExit()) {
        m_exitPosted = true;
        if (const QL::RCPtr<QL::LNotificationCenter> center = QL::LNotificationCenterManager::GetApplicationCenter())
            center->PostNotification(QL::LNotification::Create(QL::NID_APP_EXIT_REQ));
    }
    return more;
}
