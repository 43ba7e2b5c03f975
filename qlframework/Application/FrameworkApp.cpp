/*
 * Carries an application from construction to exit: it publishes itself as the running application
 * and as the services object, prepares control types and a skin, then alternates between draining
 * notifications and dispatching window messages until WM_QUIT. The root window list is the central
 * shared state: index 0 is the main window, and searches for the active window run from the newest
 * entry back. An exit request arrives as a notification, sets a flag that stops idle work and
 * closes the secondary windows. Shutdown lets go of the factory and hot keys, after which skin
 * changes and framework strings fail, and the destructor puts back the services, clipboard and
 * error template that were in place before.
 */
#include <ql/Control.h>
#include <ql/DebugOutput.h>
#include <ql/Exception.h>
#include <ql/Font.h>
#include <ql/Format.h>
#include <ql/FrameworkApp.h>
#include <ql/GDIRenderer.h>
#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/QLFile.h>
#include <ql/StatusBarText.h>
#include <ql/WaitCursor.h>
#include <ql/WindowOSServices.h>

#include <platform/clock/Clock.h>
#include <platform/dialogs/Dialogs.h>
#include <platform/registry/RegistryApi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

namespace QL {

namespace {
// Not owned. The constructor sets it and the destructor clears it, so it is null outside an
// application's lifetime.
std::atomic<LFrameworkApp*> g_app{nullptr};

// The version reader's error texts come from the running application's table.
bool RunningApplicationErrorTemplate(WString& text)
{
    const LFrameworkApp* app = g_app.load();
    return app && app->GetErrorTemplate(text);
}
} // namespace

LFrameworkApp* GetFrameworkApp()
{
    return g_app.load();
}

// Each global that is replaced here has its former value saved, and the destructor relies on those
// saved values to undo the replacement.
LFrameworkApp::LFrameworkApp(const RCPtr<LControlFactory>& factory, const ConstRCPtr<LStringTable>& frameworkTable,
                             const std::string& commandLine)
    : m_factory(factory), m_commandLine(commandLine), m_frameworkTable(frameworkTable)
{
    // Stored before the error template provider is installed, because that provider finds the
    // application through g_app.
    g_app.store(this);
    m_previousServices = SetApplicationServices(this);
    m_previousErrorTemplate = Version::SetErrorTemplateProvider(&RunningApplicationErrorTemplate);
    // Starting point for GetElapsedTime, whose first call therefore counts from construction.
    m_lastElapsedMs = GetTimeMilliseconds();
    // Without an application center there is no hot key manager, and ProcessGlobalHotKey then
    // answers S_FALSE.
    if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
        m_hotKeys = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(center->GetPostingReceiver()));
    if (m_factory)
        m_applicationTable = m_factory->GetApplicationStringTable();
    // The active window is looked up each time the function is called, since it can change or
    // close after this point. The function holds a plain pointer to this object.
    m_clipboard = RCPtr<LClipboard>(new LClipboard([this] { return GetActiveRootWindow(); }));
    m_previousClipboard = LClipboard::SetApplicationClipboard(m_clipboard);
}

LFrameworkApp::~LFrameworkApp()
{
    // The former clipboard comes back only if ours is still the current one; a clipboard installed
    // later by someone else is left in place.
    if (LClipboard::GetApplicationClipboard().Get() == m_clipboard.Get())
        LClipboard::SetApplicationClipboard(m_previousClipboard);
    if (m_clipboard)
        m_clipboard->UnregisterFromAllDistributors();
    LNotificationCenterManager::ReleaseInstance();
    LNotification::SetRecycling(false);
    SetApplicationServices(m_previousServices);
    Version::SetErrorTemplateProvider(m_previousErrorTemplate);
    // A failed compare-exchange overwrites its first argument, so a local copy of this is passed.
    // If another application object has since stored itself in g_app, that pointer stays.
    LFrameworkApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

// Acts on the exit request alone. The flag set here makes OnIdle stop, but the message loop itself
// still runs until WM_QUIT arrives.
void LFrameworkApp::Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    if (!notification || notification->GetId() != LNotification::InternId(NID_APP_EXIT_REQ))
        return;
    m_exitRequested = true;
    // The first window is the main one: the program's own exit closes it.
    const std::vector<RCPtr<LRootWindow>> windows = m_rootWindows;
    // Runs from the newest window down to index 1: with three windows, 2 and then 1 are asked to
    // close. The loop walks a copy because closing can remove entries from m_rootWindows.
    for (size_t i = windows.size(); i-- > 1;)
        windows[i]->RequestClose(0);
}

// Standard exceptions are turned into E_FAIL after being logged, so a caller has only the result
// to look at for them.
QLRESULT LFrameworkApp::RunApplicationStartup()
{
    try {
        LNotification::SetRecycling(true);
        // With no factory the registrar answers E_FAIL, which RegisterControlTypes turns into an
        // exception at the first row.
        RegisterControlTypes(FrameworkControlTypes(), [this](const WString& name, ControlCreateFunction create) {
            return m_factory ? m_factory->RegisterControlCreateFunction(name, create) : E_FAIL;
        });
        if (m_hotKeys && m_applicationTable)
            m_hotKeys->GetKeyBindingMap().LoadFromStringTable(m_applicationTable, u"GHK");
        // Without edit requests the program still runs: the result is not asked.
        if (m_clipboard)
            m_clipboard->Initialize();
        if (!m_factory)
            return E_FAIL;
        const int32_t count = static_cast<int32_t>(m_factory->GetSkinList().GetCount());
        const int32_t index = GetCurrentSkinIndex();
        // Caps a stored index at the last skin: with 3 skins, 5 becomes 2. A negative index passes
        // through and is raised to 0 in SetSkin; with no skins SetSkin fails and start-up with it.
        if (SetSkin(count - 1 >= index ? index : count - 1) != S_OK)
            return E_FAIL;
        // Exit requests are subscribed to last, so a start-up that failed on the factory or the
        // skin never registers for them.
        if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
            RegisterForNotification(RCPtr<LNotificationDistributor>(center), NID_APP_EXIT_REQ);
        return S_OK;
    } catch (const std::exception& error) {
        LDebugOutput::Get().Narrow() << "LFrameworkApp: start-up failed: " << error.what() << std::endl;
        return E_FAIL;
    }
}

// Stops at the first row whose result is negative and throws, leaving the earlier rows registered.
// Non-negative results such as S_FALSE count as success. The row's own line number is reported as
// the place of the error.
void RegisterControlTypes(const std::vector<FrameworkControlType>& rows, const ControlTypeRegistrar& registrar)
{
    for (const FrameworkControlType& row : rows)
        if (const QLRESULT result = registrar(WString(row.name), row.create); result < 0)
            ThrowException(ExceptionKind::FailedResult, ResultToString(result), "QL::LFrameworkApp::RunApplicationStartup",
                           "Application\\FrameworkApp", row.line);
}

// Shows the main window and drains waiting notifications before the first message is fetched. The
// result is whether the last drain left work behind, not the exit code of the message loop.
bool LFrameworkApp::RunApplication()
{
    if (!m_rootWindows.empty())
        m_rootWindows[0]->RedrawNow();
    BeforeRun();
    ProcessIdle(true);
    try {
        // An exception of any kind ends the loop for good: it is not entered again after the
        // message box.
        RunMessageLoop();
    } catch (...) {
        // Without a framework table both texts are empty, and the box is shown all the same.
        const auto text = [this](const char16_t* key) {
            WString value;
            if (m_frameworkTable)
                m_frameworkTable->GetString(WString(key), value);
            return value;
        };
        ShowMessageBox(text(u"STARTUP_ERROR"), text(u"STARTUP_ERROR_CAPTION"), MB_ICONERROR);
        if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
            center->PostNotification(LNotification::Create(NID_APP_EXIT_REQ));
    }
    // Runs after a normal quit and after an exception alike; in the second case it gives the exit
    // request just posted a chance to be delivered.
    return ProcessIdle(true);
}

// Limits idle work to three passes in a row: counts 0 and 1 may ask for another, count 2 never
// does, even if notifications remain. Only count 0 passes true on to ProcessIdle.
bool LFrameworkApp::OnIdle(int32_t count)
{
    if (m_exitRequested)
        return false;
    const bool more = ProcessIdle(count == 0);
    return more && count < 2;
}

// Returns the value carried by WM_QUIT. Idle passes run only while no message is waiting, so input
// is not held up behind a long queue of notifications.
int32_t LFrameworkApp::RunMessageLoop()
{
    namespace m = platform::window::msg;
    platform::window::IWindowSystem& system = platform::window::GetWindowSystem();
    bool idle = true;
    int32_t count = 0;
    for (;;) {
        while (idle && !system.HasMessage())
            if (!OnIdle(count++))
                idle = false;
        platform::window::Message message;
        // No message within the limit: go round again with idle and count untouched, so a timeout
        // alone does not restart idle passes that have finished.
        if (!system.GetMessage(message, 1000))
            continue;
        if (message.message == m::WM_QUIT)
            return static_cast<int32_t>(message.wParam);
        system.DispatchMessage(message);
        // Closed windows are deleted only once dispatch has returned, so a window that closes in
        // its own handler is not destroyed while that handler is running.
        OSWindow::DeleteClosedWindows();
        // Paints and timers of the system do not restart idling; every
        // other message does (the 33 ms window timer included).
        if (message.message != m::WM_PAINT && message.message != m::WM_SYSTIMER) {
            idle = true;
            count = 0;
        }
    }
}

// Drops the references taken for running. Afterwards SetSkin gives E_FAIL, GetFrameworkString
// gives false and ProcessGlobalHotKey gives S_FALSE. The clipboard object itself is kept, as the
// destructor still compares against it.
QLRESULT LFrameworkApp::RunApplicationShutdown()
{
    m_factory = nullptr;
    m_hotKeys = nullptr;
    if (m_clipboard)
        m_clipboard->UnregisterFromAllDistributors();
    return S_OK;
}

// --- Root windows ----------------------------------------------------------------------

int32_t LFrameworkApp::AddRootWindow(const RCPtr<LRootWindow>& window)
{
    // Adding a window twice is harmless: the same object, compared by pointer, gives back the
    // index it already has.
    for (size_t i = 0; i < m_rootWindows.size(); ++i)
        if (m_rootWindows[i].Get() == window.Get())
            return static_cast<int32_t>(i);
    m_rootWindows.push_back(window);
    return static_cast<int32_t>(m_rootWindows.size()) - 1;
}

// Returns S_OK or -1, not an index. Later entries move down by one, so indexes from AddRootWindow
// can go stale, and removing entry 0 makes the next window the main one.
int32_t LFrameworkApp::RemoveRootWindow(const RCPtr<LRootWindow>& window)
{
    for (size_t i = 0; i < m_rootWindows.size(); ++i)
        if (m_rootWindows[i].Get() == window.Get()) {
            m_rootWindows.erase(m_rootWindows.begin() + static_cast<std::ptrdiff_t>(i));
            return S_OK;
        }
    return -1;
}

bool LFrameworkApp::IsFirstRootWindow(const LRootWindow* window) const
{
    return !m_rootWindows.empty() && m_rootWindows[0].Get() == window;
}

// Searches from the newest window back. Null means that no listed window is active, as when
// another program has the focus; callers have to expect it.
RCPtr<LRootWindow> LFrameworkApp::GetActiveRootWindow() const
{
    for (size_t i = m_rootWindows.size(); i-- > 0;)
        if (IWindowOSServices* services = m_rootWindows[i]->GetWindowServices(); services && services->IsActive())
            return m_rootWindows[i];
    return nullptr;
}

// Drains the shared notification centers first, then every window from newest to oldest. A window
// with work left does not stop the others from being drained; the result is true if any of them
// has more.
bool LFrameworkApp::ProcessIdle(bool idle)
{
    bool more = false;
    if (const RCPtr<LNotificationCenterManager> manager = LNotificationCenterManager::GetInstance())
        more = manager->ProcessNotifications(idle);
    // A snapshot of counted references: a window closed (and removed from the
    // list) while another is drained stays alive until this pass is over.
    const std::vector<RCPtr<LRootWindow>> windows = m_rootWindows;
    for (size_t i = windows.size(); i-- > 0;)
        if (windows[i]->ProcessNotifications(idle))
            more = true;
    return more;
}

// --- Status bar --------------------------------------------------------------------

RCPtr<LControl> LFrameworkApp::GetStatusBar() const
{
    // The process-wide status bar, which nothing in these programs assigns.
    return nullptr;
}

// A bar that is absent, or is not an IStatusBarText, gives E_FAIL: dynamic_cast turns both into
// null.
QLRESULT LFrameworkApp::SetStatusText(const WString& text, bool immediately)
{
    const RCPtr<LControl> bar = m_rootWindows.empty() ? RCPtr<LControl>() : GetStatusBar();
    auto* status = dynamic_cast<IStatusBarText*>(bar.Get());
    if (status == nullptr)
        return E_FAIL;
    return immediately ? status->SetTextNow(text) : status->PostText(text);
}

// Sends the bar's own current text through SetStatusText again.
QLRESULT LFrameworkApp::RestoreStatusText(bool immediately)
{
    const RCPtr<LControl> bar = m_rootWindows.empty() ? RCPtr<LControl>() : GetStatusBar();
    const auto* status = dynamic_cast<const IStatusBarText*>(bar.Get());
    return status != nullptr ? SetStatusText(status->GetText(), immediately) : E_FAIL;
}

// --- Skins -----------------------------------------------------------------------------

int32_t LFrameworkApp::GetCurrentSkinIndex()
{
    // No settings file, no manager or an unreadable value all mean skin 0. The value is not
    // checked against the skin list here; SetSkin does that.
    const uint32_t handle = GetSettingsFile(1);
    IIniFileManager* ini = GetIniFileManager();
    if (handle == 0 || ini == nullptr)
        return 0;
    int32_t value = 0;
    if (ini->GetIniValueInt(handle, u"CurrentSkinIndex", 0, value) != S_OK)
        return 0;
    return value;
}

// Selects a skin in the factory, rebuilds the default font, restyles every open window and stores
// the choice. It also runs at start-up.
QLRESULT LFrameworkApp::SetSkin(int32_t index)
{
    if (!m_factory)
        return E_FAIL;
    const int32_t count = static_cast<int32_t>(m_factory->GetSkinList().GetCount());
    // A stored index may be anything: it is kept inside the skin list, and a
    // program without skins cannot start.
    if (count <= 0)
        return E_FAIL;
    // With 3 skins, 7 becomes 2 and -1 becomes 0. The count has to be at least 1 by now, because
    // std::clamp needs its upper bound not to be below the lower one.
    index = std::clamp(index, 0, count - 1);
    WString name;
    float size = 0;
    int32_t style = 0;
    // The platform font fills name, size and style before the skin is asked, so GetSkinFont starts
    // from usable values.
    if (GetDefaultFont(name, size, style) < 0)
        ThrowException(ExceptionKind::FailedResult, ResultToString(E_FAIL), "QL::LFrameworkApp::SetSkin",
                       "qlframework/Application/FrameworkApp.cpp", 227);
    // Has to come before the font and control calls below: they take no index and so depend on the
    // factory's current skin.
    m_factory->SetCurrentSkinIndex(index);
    m_factory->GetSkinFont(name, size, style);
    m_defaultFont = LFont::Create(name, size, style);
    // A copy of the list, so a window added or removed while skins are applied cannot upset the
    // loop.
    const std::vector<RCPtr<LRootWindow>> windows = m_rootWindows;
    // The wait cursor exists only if there are windows to restyle, and lasts until this method
    // returns.
    std::optional<LWaitCursor> wait;
    if (!windows.empty())
        wait.emplace(WString(u"Loading Skin..."));
    for (const RCPtr<LRootWindow>& window : windows) {
        IWindowOSServices* services = window->GetWindowServices();
        // Read before anything changes, so that the window which loses focus here is the one that
        // gets it back below.
        const bool active = services && services->IsActive();
        if (active)
            window->OnFocusLost();
        // The root control is told its size again although the window has not changed: a new skin
        // can alter the layout within the same area.
        if (const RCPtr<LControl> root = window->GetRootControl()) {
            m_factory->ApplySkinToControl(root);
            const PointL client = window->GetClientSize();
            root->OnWindowResized(client.x, client.y);
        }
        const PointL client = window->GetClientSize();
        window->InvalidateRect(0, 0, client.x, client.y);
        if (active)
            window->RestoreFocus();
    }
    // Stores the index after clamping, so an out-of-range value is replaced by a valid one. A
    // failed write is ignored, since the skin is already in use.
    if (const uint32_t handle = GetSettingsFile(1))
        if (IIniFileManager* ini = GetIniFileManager())
            ini->SetIniValueInt(handle, u"CurrentSkinIndex", index);
    return S_OK;
}

// --- Profile ---------------------------------------------------------------------------------

namespace {
// Builds a path of the form Software\company\profile\section under the current user. An empty part
// is refused and leaves the key untouched, as it would otherwise put an empty level into the path.
bool ProfileKey(const WString& company, const WString& profile, const WString& section, platform::registry::KeyName& key)
{
    if (company.IsEmpty() || profile.IsEmpty() || section.IsEmpty())
        return false;
    key.hive = platform::registry::Hive::CurrentUser;
    key.path = "Software\\" + ToUTF8String(company) + "\\" + ToUTF8String(profile) + "\\" + ToUTF8String(section);
    return true;
}
} // namespace

// The key is created before the value is set; the chain stops at the first step that fails, and
// the result is true only if both succeed.
bool LFrameworkApp::WriteProfileBinary(const WString& section, const WString& entry, const std::vector<uint8_t>& data)
{
    platform::registry::KeyName key;
    if (!ProfileKey(m_registryKey, m_profileName, section, key) || entry.IsEmpty())
        return false;
    const auto registry = platform::registry::CurrentRegistry();
    return registry && registry->CreateKey(key) == platform::registry::Status::Ok &&
           registry->SetValue(key, ToUTF8String(entry), platform::registry::kTypeBinary, data) ==
               platform::registry::Status::Ok;
}

bool LFrameworkApp::GetProfileBinary(const WString& section, const WString& entry, std::vector<uint8_t>& data) const
{
    data.clear();
    platform::registry::KeyName key;
    if (!ProfileKey(m_registryKey, m_profileName, section, key) || entry.IsEmpty())
        return false;
    const auto registry = platform::registry::CurrentRegistry();
    uint32_t type = 0;
    // A value of another type counts as missing. The query may already have filled the buffer by
    // then, so it is cleared again: false always comes with empty data.
    if (!registry || registry->QueryValue(key, ToUTF8String(entry), type, data) != platform::registry::Status::Ok ||
        type != platform::registry::kTypeBinary) {
        data.clear();
        return false;
    }
    return true;
}

// The profile name doubles as the section: for profile "App" the record is value WP under
// Software\<registry key>\App\App.
bool LFrameworkApp::SaveWindowPlacement(const std::vector<uint8_t>& record)
{
    return WriteProfileBinary(m_profileName, u"WP", record);
}

// --- Operating-system services -------------------------------------------------------------

double LFrameworkApp::GetElapsedTime()
{
    // Adds only the time since the previous call. Across a wrap, from 4294967290 to 10, the
    // unsigned difference is 16, which adds 0.016 s. Calls further apart than one full wrap would
    // lose that whole period.
    const uint32_t now = GetTimeMilliseconds();
    // Unsigned: the millisecond clock wraps every 49.7 days.
    m_elapsed += static_cast<uint32_t>(now - m_lastElapsedMs) / 1000.0;
    m_lastElapsedMs = now;
    return m_elapsed;
}

// Fills eight fields in UTC: year, month 1-12, weekday with Sunday as 0, day, hour, minute,
// second, millisecond. The caller's array must have room for all eight.
QLRESULT LFrameworkApp::GetSystemTime(int32_t fields[8]) const
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // std::tm counts years from 1900 and months from 0, hence the two corrections: 124 and 0
    // become 2024 and 1.
    fields[0] = utc.tm_year + 1900;
    fields[1] = utc.tm_mon + 1;
    fields[2] = utc.tm_wday;
    fields[3] = utc.tm_mday;
    fields[4] = utc.tm_hour;
    fields[5] = utc.tm_min;
    fields[6] = utc.tm_sec;
    // The remainder of the same instant, so it belongs to the second above: 1234567 ms since the
    // epoch gives 567.
    fields[7] = static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return S_OK;
}

// The owner is the active window, else the main window, else none, so a message can still be shown
// before any window exists.
int32_t LFrameworkApp::ShowMessageBox(const WString& text, const WString& caption, uint32_t flags)
{
    void* owner = nullptr;
    RCPtr<LRootWindow> window = GetActiveRootWindow();
    if (!window && !m_rootWindows.empty())
        window = m_rootWindows[0];
    if (window && window->GetWindowServices())
        owner = window->GetWindowServices()->GetNativeHandle();
    return PresentMessageBox(owner, ToUTF8String(text), ToUTF8String(caption), flags);
}

int32_t LFrameworkApp::PresentMessageBox(void* owner, const std::string& text, const std::string& caption,
                                         uint32_t flags)
{
    return platform::dialogs::MessageBox(owner, text, caption, flags);
}

// Reads the factory's table, not m_frameworkTable, which is why it stops working after shutdown
// while error templates remain available.
bool LFrameworkApp::GetFrameworkString(const WString& key, WString& text) const
{
    const ConstRCPtr<LStringTable> table = m_factory ? m_factory->GetFrameworkStringTable() : nullptr;
    return table && table->GetString(key, text);
}

RectL LFrameworkApp::GetDesktopWorkArea() const
{
    const platform::window::Rect r = GetWorkArea();
    return RectL{r.x, r.y, r.width, r.height};
}

QLRESULT LFrameworkApp::ProcessGlobalHotKey(uint32_t code, uint32_t sideModifiers) const
{
    return m_hotKeys ? m_hotKeys->ProcessKey(KeyCode::FromWords(code, sideModifiers, 0)) : S_FALSE;
}

platform::window::Rect LFrameworkApp::GetWorkArea() const
{
    return platform::window::GetWindowSystem().GetWorkArea();
}

void* LFrameworkApp::LoadCursor(const WString& name)
{
    return platform::window::GetWindowSystem().LoadCursor(ToUTF8String(name));
}

int32_t LFrameworkApp::ShowCursor(bool show)
{
    return platform::window::GetWindowSystem().ShowCursor(show);
}

QLRESULT LFrameworkApp::SetCursorPos(int32_t x, int32_t y)
{
    return platform::window::GetWindowSystem().SetCursorPos(x, y) ? S_OK : E_FAIL;
}

// Both branches answer in screen coordinates: the window's position is converted, the system's is
// used as it comes.
PointL LFrameworkApp::GetCursorPosition() const
{
    if (const RCPtr<LRootWindow> window = GetActiveRootWindow())
        if (IWindowOSServices* services = window->GetWindowServices())
            return services->ClientToScreen(window->GetCursorPosition());
    int32_t x = 0, y = 0;
    platform::window::GetWindowSystem().GetCursorPos(x, y);
    return PointL{x, y};
}

// Without an active window the mask is built from key states: 1 for left, 2 for middle, 4 for
// right, so left and right together give 5.
uint32_t LFrameworkApp::GetMouseButtons() const
{
    if (const RCPtr<LRootWindow> window = GetActiveRootWindow())
        return window->GetMouseButtons();
    bool down = false, toggled = false;
    uint32_t buttons = 0;
    GetKeyState(platform::window::vk::LBUTTON, down, toggled);
    buttons |= down ? 1u : 0u;
    GetKeyState(platform::window::vk::MBUTTON, down, toggled);
    buttons |= down ? 2u : 0u;
    GetKeyState(platform::window::vk::RBUTTON, down, toggled);
    buttons |= down ? 4u : 0u;
    return buttons;
}

uint32_t LFrameworkApp::GetTimeMilliseconds() const
{
    return platform::clock::NowMs();
}

ConstRCPtr<LMeasurementRenderer> LFrameworkApp::GetMeasurementRenderer() const
{
    // The main window's renderer is preferred as soon as it exists, so a caller asking again later
    // can get a different object from the one it got during start-up.
    if (!m_rootWindows.empty())
        if (const RCPtr<LRenderer>& renderer = m_rootWindows[0]->GetRenderer())
            return ConstRCPtr<LMeasurementRenderer>(renderer);
    // Text is laid out before the first window exists (skins, the splash):
    // a renderer of the kind the programs draw with measures it meanwhile.
    // Made on first use and never destroyed, so no exit order can free it
    // under a caller.
    static const RCPtr<LGDIRenderer>* const processRenderer = new RCPtr<LGDIRenderer>(LGDIRenderer::Create());
    return ConstRCPtr<LMeasurementRenderer>(*processRenderer);
}

QLRESULT LFrameworkApp::GetKeyState(uint32_t virtualKey, bool& down, bool& toggled) const
{
    platform::window::GetWindowSystem().GetKeyState(virtualKey, down, toggled);
    return S_OK;
}

// Returns an empty string both when there is no table and when the table has no template.
WString LFrameworkApp::FormatErrorMessage(int32_t code) const
{
    WString pattern;
    if (!GetErrorTemplate(pattern) || pattern.IsEmpty())
        return WString();
    return WString(FormatTo(pattern.c_str(), code).c_str());
}

// The result tells whether a table exists, not whether the entry was found: a table without the
// entry gives true and an empty text.
bool LFrameworkApp::GetErrorTemplate(WString& text) const
{
    if (!m_frameworkTable)
        return false;
    if (!m_frameworkTable->GetString(WString(u"EXCEPTION_ID"), text))
        text.Clear();
    return true;
}

// Ids 2 to 4 are accepted but have no path here; anything outside 0 to 4 throws.
WString LFrameworkApp::GetFolder(int32_t folderId) const
{
    switch (folderId) {
    case 0:
        return File::GetProgramFolder();
    case 1:
        return WString(u"::");
    case 2:
    case 3:
    case 4:
        return WString();
    default:
        QL_THROW_OUT_OF_RANGE("QL::LFrameworkApp::GetFolder", "Unknown Path ID.");
    }
}

// The form without exceptions: 0 gives the program folder, 3 gives E_FAIL because its path is
// empty, and 9 gives E_INVALIDARG. The path is empty whenever the call fails.
QLRESULT LFrameworkApp::GetFolder(WString& path, int32_t folderId) const
{
    path.Clear();
    try {
        path = GetFolder(folderId);
    } catch (const std::out_of_range&) {
        return E_INVALIDARG;
    }
    return path.IsEmpty() ? E_FAIL : S_OK;
}

} // namespace QL
