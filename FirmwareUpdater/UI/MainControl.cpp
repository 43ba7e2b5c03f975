#include "UI/MainControl.h"

#include "Engine/UpdateNotificationData.h"
#include "UI/UpdateProcessorSource.h"

#include <ql/ApplicationServices.h>
#include <ql/Button.h>
#include <ql/ControlFactory.h>
#include <ql/DebugOutput.h>
#include <ql/Exception.h>
#include <ql/FileDialog.h>
#include <ql/Holder.h>
#include <ql/Label.h>
#include <ql/MainMenu.h>
#include <ql/MenuDescriptor.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/ProgressBar.h>
#include <ql/RootWindow.h>
#include <ql/StringTable.h>
#include <ql/WaitCursor.h>

#include <chrono>
#include <string>
#include <thread>

namespace QL {

namespace {

using namespace StatusDisplay;
using Engine = LUpdateEngineInterface;

// The source named by this control's exceptions.
constexpr const char* kSource = "UI\\MainControl";
constexpr const char* kInitialize = "QL::LMainControl::Initialize";

constexpr char16_t kDeviceResetCursorTitle[] = u"Waiting for Device Reset To Complete...";
constexpr char16_t kUpdateModeCursorTitleKey[] = u"WAITING_FOR_DEVICE_TO_ENTER_UPDATE_MODE_CURSOR_TITLE";

// The children in the order they are bound, with the line a missing required
// one (or, for a button, its click registration) names.
struct Binding
{
    Child child;
    bool required;
    int32_t line;
    int32_t clickLine;
};
constexpr Binding kButtons[] = {
    {ButtonExit, true, 66, 67},
    {ButtonUpdateFirmware, true, 70, 71},
    {ButtonReinitialize, true, 74, 75},
    {ButtonScanForDevice, false, 0, 80},
    {ButtonManualDeviceReadyForUpdate, false, 0, 86},
    {ButtonManualDeviceHasUpdatedRescan, false, 0, 91},
    {ButtonSelectFirmwareFile, false, 0, 97},
};
constexpr Binding kLabels[] = {
    {LabelDeviceInformation, true, 101, 0},        {LabelFirmwareFileInformation, true, 104, 0},
    {LabelUpdateProcessInformation, true, 107, 0}, {LabelFileFirmwareVersion, true, 110, 0},
    {LabelDeviceFirmwareVersion, true, 113, 0},    {LabelDeviceCannotUpdateError, true, 116, 0},
};

template <class T>
ConstRCPtr<T> DataOf(const RCPtr<LNotification>& notification)
{
    return notification ? DynamicCast<T>(ConstRCPtr<LRefCountedObject>(notification->GetData())) : ConstRCPtr<T>();
}

} // namespace

LMainControl::LMainControl(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name)
{
    m_sleeper = [](uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); };
}

LMainControl::~LMainControl() = default;

// --- Binding -------------------------------------------------------------------------

template <class T>
RCPtr<T> LMainControl::Bind(Child child, bool required, int32_t line)
{
    RCPtr<T> bound(FindDescendant(WString(ChildName(child))));
    if (!bound && required)
        ThrowException(ExceptionKind::NullPointer,
                       std::string("LMainControl couldn't find ") + ToUTF8String(WString(ChildName(child))),
                       kInitialize, kSource, line);
    m_children[child] = bound;
    return bound;
}

void LMainControl::Register(Handler::Callback callback, const RCPtr<LNotificationDistributor>& sender,
                            const char16_t* id, int32_t line)
{
    const QLRESULT result = m_handler->AddHandler(callback, sender, id);
    if (Failed(result))
        ThrowException(ExceptionKind::FailedResult, ResultToString(result), kInitialize, kSource, line);
}

QLRESULT LMainControl::Initialize()
{
    const QLRESULT result = LControl::Initialize();
    if (Failed(result))
        return result;

    m_handler = Handler::Create(this);
    const RCPtr<LNotificationDistributor> center(LNotificationCenterManager::GetApplicationCenter());
    Register(&LMainControl::OnDeviceStateChangeNotification, center, NID_DEVICE_STATE_CHANGE, 58);
    Register(&LMainControl::OnFirmwareFileStateChangeNotification, center, NID_FIRMWARE_FILE_STATE_CHANGE, 59);
    Register(&LMainControl::OnFoundDeviceListChangeNotification, center, NID_FOUND_DEVICE_LIST_CHANGE, 60);
    Register(&LMainControl::OnFirmwareUpdateProgressNotification, center, NID_FIRMWARE_UPDATE_PROGRESS, 61);
    Register(&LMainControl::OnFirmwareUpdateCompletedNotification, center, NID_FIRMWARE_UPDATE_COMPLETED, 63);

    const Handler::Callback clicks[] = {
        &LMainControl::OnExitRequest,       &LMainControl::OnUpdateFirmwareClick,
        &LMainControl::OnReinitializeClick, &LMainControl::OnScanForDeviceClick,
        &LMainControl::OnDeviceReadyForUpdateClick, &LMainControl::OnDeviceHasUpdatedRescanClick,
        &LMainControl::OnSelectFirmwareFileClick,
    };
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const RCPtr<LButton> button = Bind<LButton>(kButtons[i].child, kButtons[i].required, kButtons[i].line);
        if (button)
            Register(clicks[i], RCPtr<LNotificationDistributor>(button), NID_LEFT_CLICK, kButtons[i].clickLine);
    }
    for (const Binding& label : kLabels)
        Bind<LLabel>(label.child, label.required, label.line);
    Bind<LProgressBar>(ProgressBar, true, 119);
    // The bar's menus ask this control for their items' states.
    m_mainMenu = RCPtr<LMainMenu>(FindDescendant(WString(kMainMenuName)));
    if (m_mainMenu)
        m_mainMenu->SetMenuItemUpdater(GetMenuItemUpdater());

    m_updateStarted = false;
    const IUpdateProcessorSource* source = GetUpdateProcessorSource();
    m_processor = source ? source->GetUpdateProcessor() : RCPtr<LUpdateProcessor>();
    const RCPtr<Engine> engine = GetUpdateEngine();
    m_initialDeviceState = engine ? engine->GetDeviceState() : Engine::NoDeviceDefined;
    m_backgroundScan = !m_children[ButtonScanForDevice];
    RefreshDisplay(engine ? engine->GetUpdateState(false) : Engine::Idle, m_initialDeviceState,
                   engine ? engine->GetFirmwareFileState() : Engine::NoFileDefined);
    if (engine)
        engine->SetPostingEnabled(true);
    return result;
}

QLRESULT LMainControl::ProcessRootWindowAquired()
{
    const QLRESULT result = LControl::ProcessRootWindowAquired();
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!root)
        ThrowException(ExceptionKind::Runtime, "No Root Window!", "QL::LMainControl::ProcessRootWindowAquired",
                       kSource, 956);
    if (!m_handler)
        m_handler = Handler::Create(this);
    const RCPtr<LNotificationDistributor> window(root);
    m_handler->AddHandler(&LMainControl::OnSelectFirmwareFile, window, NID_MENU_FILE_SELECT);
    m_handler->AddHandler(&LMainControl::OnExitRequest, window, NID_MENU_FILE_EXIT_REQ);
    m_handler->AddHandler(&LMainControl::OnAllowDowngrade, window, NID_MENU_OPTIONS_ALLOW_DOWNGRADE);
    return result;
}

QLRESULT LMainControl::UpdateMenuItem(const RCPtr<LRefCountedObject>&, int32_t, const char16_t* command,
                                      const RCPtr<LRefCountedObject>& itemState)
{
    // Only the downgrade switch has a state here: checked while updates are
    // forced. Every other item keeps the state its menu gave it.
    auto* state = dynamic_cast<LHolder<LMenuItemState>*>(itemState.Get());
    if (state && m_processor && command && WString(command) == NID_MENU_OPTIONS_ALLOW_DOWNGRADE)
        state->GetValue().checked = m_processor->GetAlwaysUpdate();
    return S_OK;
}

void LMainControl::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    if (m_handler && IsSkinned() && m_handler->HandleNotification(sender, notification) != 0)
        return;
    LControl::Receive(sender, notification);
}

QLRESULT LMainControl::ReleaseInternalReferences()
{
    for (RCPtr<LControl>& child : m_children)
        child = nullptr;
    m_mainMenu = nullptr;
    m_fileDialog = nullptr;
    return LControl::ReleaseInternalReferences();
}

// --- Display -------------------------------------------------------------------------

RCPtr<LUpdateEngineInterface> LMainControl::GetUpdateEngine() const
{
    return m_processor ? m_processor->GetEngine() : RCPtr<Engine>();
}

RCPtr<LControl> LMainControl::GetChild(Child child) const
{
    return m_children[child];
}

void LMainControl::SetChildText(Child label, const WString& text)
{
    if (const RCPtr<LControl> control = GetChild(label))
        control->SetText(text);
}

void LMainControl::RefreshDisplay()
{
    const RCPtr<Engine> engine = GetUpdateEngine();
    if (!engine) {
        RefreshDisplay(Engine::Idle, Engine::NoDeviceDefined, Engine::NoFileDefined);
        return;
    }
    RefreshDisplay(engine->GetUpdateState(false), engine->GetDeviceState(), engine->GetFirmwareFileState());
}

void LMainControl::RefreshDisplay(int32_t updateState, int32_t deviceState, int32_t fileState)
{
    ShowStates(updateState, deviceState, fileState, true);
}

void LMainControl::ShowStates(int32_t updateState, int32_t deviceState, int32_t fileState, bool logTexts)
{
    Input in;
    in.updateState = updateState;
    in.deviceState = deviceState;
    in.fileState = fileState;
    in.updateStarted = m_updateStarted;
    in.backgroundScan = m_backgroundScan;
    if (const RCPtr<Engine> engine = GetUpdateEngine()) {
        in.updateNeeded = engine->IsUpdateNeeded();
        in.updateWanted = (m_processor && m_processor->GetAlwaysUpdate()) || in.updateNeeded;
        Engine::FailureReason reason = Engine::NoReason;
        if (deviceState == Engine::CannotBeUpdated && Succeeded(engine->GetSelectedDeviceErrorReason(reason)))
            in.failureReason = reason;
        in.deviceVersionReadable = Succeeded(engine->GetDeviceFirmwareVersionString(in.deviceVersion));
        in.fileVersionReadable = Succeeded(engine->GetFirmwareVersionString(in.fileVersion));
    }
    for (int32_t label = 0; label < kLabelCount; ++label)
        if (const RCPtr<LControl> control = GetChild(static_cast<Child>(label)))
            in.currentTexts[label] = control->GetText();

    const TextLookup lookup = [this](Child child, const char16_t* key, WString& text) {
        ConstRCPtr<LStringTable> table;
        if (const RCPtr<LControl> control = GetChild(child))
            table = control->GetStringTable();
        else if (const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory())
            table = factory->FindStringTable(this, WString(ChildName(child)));
        return table && table->GetString(WString(key), text);
    };
    const Display display = Derive(in, lookup);
    for (int32_t label = 0; label < kLabelCount; ++label)
        SetChildText(static_cast<Child>(label), display.texts[label]);
    for (int32_t child = 0; child < ChildCount; ++child)
        if (display.visible[child].has_value())
            if (const RCPtr<LControl> control = GetChild(static_cast<Child>(child)))
                control->SetVisible(*display.visible[child]);
    if (logTexts)
        LogShownTexts();
}

void LMainControl::LogShownTexts()
{
    // A text is logged when the user can read it: once when it appears, and
    // again when it changes or appears anew. A hidden label's text is not.
    for (int32_t label = 0; label < kLabelCount; ++label) {
        const RCPtr<LControl> control = GetChild(static_cast<Child>(label));
        std::optional<WString>& logged = m_shownTexts[static_cast<size_t>(label)];
        if (!control || !control->IsVisible(false)) {
            logged.reset();
            continue;
        }
        const WString text = control->GetText();
        if (logged == text)
            continue;
        logged = text;
        LDebugOutput::Get().Narrow() << "LMainControl: " << ToUTF8String(WString(ChildName(static_cast<Child>(label))))
                                     << " reads \"" << ToUTF8String(text) << "\"" << std::endl;
    }
}

void LMainControl::RedrawNow()
{
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        root->RedrawNow();
}

bool LMainControl::IsEndRequested() const
{
    return m_processor && m_processor->IsEndRequested();
}

void LMainControl::Sleep(uint32_t milliseconds)
{
    if (m_sleeper)
        m_sleeper(milliseconds);
}

WString LMainControl::GetApplicationString(const char16_t* key) const
{
    WString text;
    if (const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory())
        if (const ConstRCPtr<LStringTable> table = factory->GetApplicationStringTable())
            table->GetString(WString(key), text);
    return text;
}

// --- Engine notifications ----------------------------------------------------------------

int32_t LMainControl::OnDeviceStateChangeNotification(const RCPtr<LNotificationDistributor>&,
                                                      const RCPtr<LNotification>& notification)
{
    const ConstRCPtr<LDeviceStateChangeNotificationData> data = DataOf<LDeviceStateChangeNotificationData>(notification);
    const RCPtr<Engine> engine = GetUpdateEngine();
    if (!data || !engine)
        return 1;
    const int32_t state = data->GetNewState();
    const int32_t updateState = engine->GetUpdateState(false);
    const int32_t fileState = engine->GetFirmwareFileState();
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        root->SetCursor(nullptr);
    if (state == Engine::NoDeviceFound && m_backgroundScan)
        ScanForDeviceInBackground();
    if (state == Engine::DevicesAvailableNoneSelected) {
        // Only one device at a time can be followed: the first one found is
        // updated, and the user is told so in the log rather than by ending
        // the program.
        engine->SelectDevice(0);
        LDebugOutput::Get().Narrow() << "LMainControl: multiple devices found; only the first connected device "
                                        "will be updated."
                                     << std::endl;
    }
    // A change the engine has moved on from since (a notification drained
    // late) is shown only until the next one in the queue: the user never
    // reads it, so the log does not either.
    ShowStates(updateState, state, fileState, state == engine->GetDeviceState());
    return 1;
}

int32_t LMainControl::OnFirmwareFileStateChangeNotification(const RCPtr<LNotificationDistributor>&,
                                                            const RCPtr<LNotification>&)
{
    RefreshDisplay();
    return 1;
}

int32_t LMainControl::OnFoundDeviceListChangeNotification(const RCPtr<LNotificationDistributor>&,
                                                          const RCPtr<LNotification>&)
{
    return 1;
}

int32_t LMainControl::OnFirmwareUpdateProgressNotification(const RCPtr<LNotificationDistributor>&,
                                                           const RCPtr<LNotification>& notification)
{
    const ConstRCPtr<LFirmwareUpdateProgressNotificationData> data =
        DataOf<LFirmwareUpdateProgressNotificationData>(notification);
    const RCPtr<LProgressBar> bar = RCPtr<LProgressBar>(GetChild(ProgressBar));
    if (!data || !bar)
        return 1;
    bar->SetValue(data->GetProgress());
    if (!data->GetEstimateAutomatically())
        bar->SetTimeRemaining(data->GetSecondsRemaining());
    bar->SetEstimateTimeRemaining(data->GetEstimateAutomatically());
    // The display after the start may have been derived before the job
    // thread marked the update running; the first progress shows the bar.
    if (!bar->IsVisible(false))
        RefreshDisplay();
    return 1;
}

int32_t LMainControl::OnFirmwareUpdateCompletedNotification(const RCPtr<LNotificationDistributor>&,
                                                            const RCPtr<LNotification>& notification)
{
    const ConstRCPtr<LFirmwareUpdateCompletedNotificationData> data =
        DataOf<LFirmwareUpdateCompletedNotificationData>(notification);
    if (!data || !data->GetSuccess()) {
        m_updateStarted = false;
        RefreshDisplay();
        return 1;
    }
    LWaitCursor wait{WString(kDeviceResetCursorTitle)};
    RefreshDisplay();
    RedrawNow();
    const RCPtr<Engine> engine = GetUpdateEngine();
    if (!engine)
        return 1;
    if (GetChild(ButtonManualDeviceHasUpdatedRescan)) {
        // The user confirms that the device is back with that button.
        engine->RefreshSelectedDeviceState();
        return 1;
    }
    WaitForDeviceAfterUpdate();
    return 1;
}

void LMainControl::WaitForDeviceAfterUpdate()
{
    const RCPtr<Engine> engine = GetUpdateEngine();
    // A request to end (a signal, a lost display) is not kept waiting for
    // the device: the window's waits hold its thread.
    for (int32_t step = 0; step < kWaitSteps && !IsEndRequested(); ++step) {
        Sleep(kWaitStepMs);
        if (IsEndRequested() || Failed(engine->RefreshSelectedDeviceState()))
            break;
        if (engine->GetDeviceState() == Engine::NotInUpdateMode)
            break;
    }
    m_updateStarted = false;
    RefreshDisplay();
}

// --- Starting and following an update -------------------------------------------------------

QLRESULT LMainControl::StartFirmwareUpdate()
{
    const RCPtr<Engine> engine = GetUpdateEngine();
    if (!engine || engine->GetFirmwareFileState() != Engine::FileFoundVersionKnown)
        return S_FALSE;
    if (engine->GetDeviceState() == Engine::NotInUpdateMode) {
        RefreshDisplay(Engine::Idle, Engine::TransitioningToUpdateMode, Engine::FileFoundVersionKnown);
        RedrawNow();
        LWaitCursor wait(GetApplicationString(kUpdateModeCursorTitleKey));
        if (Succeeded(engine->EnterUpdateMode()) && engine->GetDeviceState() == Engine::TransitioningToUpdateMode &&
            !GetChild(ButtonManualDeviceReadyForUpdate))
            WaitForUpdateMode();
    }
    RefreshDisplay();
    QLRESULT result = S_FALSE;
    // A program asked to end never starts a transfer.
    if (engine->GetDeviceState() == Engine::InUpdateMode && !IsEndRequested()) {
        m_updateStarted = true;
        if (const RCPtr<LProgressBar> bar = RCPtr<LProgressBar>(GetChild(ProgressBar))) {
            bar->SetValue(0.0);
            bar->SetEstimateTimeRemaining(false);
        }
        result = engine->StartUpdate();
        // An update the engine refused was never started here.
        if (Failed(result))
            m_updateStarted = false;
    }
    RefreshDisplay();
    RedrawNow();
    return result;
}

QLRESULT LMainControl::WaitForUpdateMode()
{
    const RCPtr<Engine> engine = GetUpdateEngine();
    if (!engine || engine->GetUpdateModeEntryKind() != 4)
        return E_FAIL;
    for (int32_t step = 0; step < kWaitSteps && !IsEndRequested(); ++step) {
        InvalidateWhole();
        LWaitCursor wait(GetApplicationString(kUpdateModeCursorTitleKey));
        Sleep(kWaitStepMs);
        if (!IsEndRequested() && Succeeded(engine->RefreshSelectedDeviceState()) && engine->GetDeviceState() == Engine::InUpdateMode)
            return S_OK;
    }
    return E_FAIL;
}

QLRESULT LMainControl::Reinitialize()
{
    if (!m_processor)
        return E_FAIL;
    const QLRESULT result = m_processor->Reinitialize();
    const RCPtr<Engine> engine = GetUpdateEngine();
    m_initialDeviceState = engine ? engine->GetDeviceState() : Engine::NoDeviceDefined;
    m_backgroundScan = !m_children[ButtonScanForDevice];
    // A new engine has no update that this window started.
    m_updateStarted = false;
    RefreshDisplay();
    return result;
}

bool LMainControl::IsExitAllowed() const
{
    const RCPtr<Engine> engine = GetUpdateEngine();
    return !engine || engine->GetDeviceState() != Engine::Updating;
}

void LMainControl::ScanForDeviceInBackground()
{
    LDebugOutput::Get().Narrow() << "LMainControl: no device found and no scan button; waiting for a restart"
                                 << std::endl;
}

// --- Clicks and menu commands ------------------------------------------------------------------

int32_t LMainControl::OnExitRequest(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
        center->PostNotification(LNotification::Create(NID_APP_EXIT_REQ));
    return 1;
}

int32_t LMainControl::OnUpdateFirmwareClick(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    StartFirmwareUpdate();
    return 1;
}

int32_t LMainControl::OnReinitializeClick(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    Reinitialize();
    return 1;
}

int32_t LMainControl::OnScanForDeviceClick(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (const RCPtr<Engine> engine = GetUpdateEngine())
        engine->ScanForDevices();
    return 1;
}

int32_t LMainControl::OnDeviceReadyForUpdateClick(const RCPtr<LNotificationDistributor>&,
                                                  const RCPtr<LNotification>&)
{
    const RCPtr<Engine> engine = GetUpdateEngine();
    if (!engine || Failed(engine->RefreshSelectedDeviceState()) || engine->GetDeviceState() != Engine::InUpdateMode)
        return 1;
    RefreshDisplay();
    StartFirmwareUpdate();
    return 1;
}

int32_t LMainControl::OnDeviceHasUpdatedRescanClick(const RCPtr<LNotificationDistributor>&,
                                                    const RCPtr<LNotification>&)
{
    const RCPtr<Engine> engine = GetUpdateEngine();
    if (!engine || Failed(engine->RefreshSelectedDeviceState()) ||
        engine->GetDeviceState() != Engine::NotInUpdateMode)
        return 1;
    m_updateStarted = false;
    RefreshDisplay();
    return 1;
}

int32_t LMainControl::OnSelectFirmwareFileClick(const RCPtr<LNotificationDistributor>& sender,
                                                const RCPtr<LNotification>& notification)
{
    return OnSelectFirmwareFile(sender, notification);
}

int32_t LMainControl::OnSelectFirmwareFile(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const WString title = GetApplicationString(u"SELECT_FIRMWARE_FILE_DIALOG_TITLE");
    const WString filter = GetApplicationString(u"SELECT_FIRMWARE_FILE_DIALOG_FILE_FILTER");
    const WString extension = GetApplicationString(u"SELECT_FIRMWARE_FILE_DEFAULT_FILE_EXTENSION");
    if (!m_fileDialog)
        m_fileDialog = RCPtr<LFileDialog>(new LFileDialog(WString()));
    if (Succeeded(m_fileDialog->ShowOpenDialog(filter, extension, title, false)))
        if (const RCPtr<Engine> engine = GetUpdateEngine())
            engine->SetFirmwareFilePath(m_fileDialog->GetFileName());
    return 1;
}

int32_t LMainControl::OnAllowDowngrade(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (m_processor)
        m_processor->SetAlwaysUpdate(!m_processor->GetAlwaysUpdate());
    RefreshDisplay();
    return 1;
}

} // namespace QL
