#pragma once
// The process-wide application: its root windows, the idle drain of every
// notification center and root window, skins and the current skin index in
// the user settings, the exit request, the message loop, and the services
// the lower layers and the windows ask of the running program (time, key
// state, cursors, message boxes, work area, default font, the measurement
// renderer).
//
// One exists at a time (GetFrameworkApp); it installs itself as the
// application services for its lifetime. UI thread only, except the
// notification queues, which other threads fill.
#include <ql/ApplicationServices.h>
#include <ql/Clipboard.h>
#include <ql/ControlFactory.h>
#include <ql/GlobalHotKeyManager.h>
#include <ql/IniFileManager.h>
#include <ql/NotificationClient.h>
#include <ql/OSWindow.h>
#include <ql/RCPtr.h>
#include <ql/RootWindow.h>
#include <ql/StringT.h>
#include <ql/StringTable.h>
#include <ql/Version.h>

#include <platform/window/WindowSystem.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QL {

class LFont;

class LFrameworkApp : public LNotificationClient, public IApplicationServices, public IOSWindowApplication
{
public:
    // Message-box flags and answers, numbered as the system's.
    static constexpr uint32_t MB_OK = 0x0, MB_ICONERROR = 0x10;
    static constexpr int32_t IDOK = 1;

    LFrameworkApp(const RCPtr<LControlFactory>& factory, const ConstRCPtr<LStringTable>& frameworkTable,
                  const std::string& commandLine);

    // --- Notifications --------------------------------------------------------
    // "NID_APP_EXIT_REQ": the exit flag is set and every root window but the
    // first is asked to close.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;

    // --- Life ------------------------------------------------------------------
    virtual QLRESULT BeforeStartup(const WString&) { return S_OK; }
    virtual QLRESULT AfterStartup(const WString&) { return S_OK; }
    QLRESULT ProcessCommandLine(const WString&) override { return S_OK; }
    // Registrations, global hot keys, the skin. E_FAIL when any step fails
    // (no skins at all included).
    virtual QLRESULT RunApplicationStartup();
    virtual bool RunApplication();
    virtual void BeforeRun() {}
    // The message loop: idle passes while no message waits, then one message;
    // ends with the quit message (its exit code).
    virtual int32_t RunMessageLoop();
    // One idle pass of the loop: false once exit is requested; true when more
    // work waits and this is one of the first two passes.
    virtual bool OnIdle(int32_t count);
    virtual QLRESULT RunApplicationShutdown();
    bool IsExitRequested() const noexcept { return m_exitRequested; }
    const std::string& GetCommandLine() const noexcept { return m_commandLine; }

    // --- What the program says about itself -------------------------------------
    virtual WString GetMainControlName() const = 0;
    // 0 application settings, 1 user settings; 0 when none.
    virtual uint32_t GetSettingsFile(int32_t kind) = 0;
    virtual IIniFileManager* GetIniFileManager() = 0;

    // --- Root windows -----------------------------------------------------------
    int32_t AddRootWindow(const RCPtr<LRootWindow>& window) override;
    int32_t RemoveRootWindow(const RCPtr<LRootWindow>& window) override;
    bool IsFirstRootWindow(const LRootWindow* window) const override;
    const std::vector<RCPtr<LRootWindow>>& GetRootWindows() const noexcept { return m_rootWindows; }
    // The last root window whose native window is active; null when none.
    RCPtr<LRootWindow> GetActiveRootWindow() const;
    // Drains every notification center, then every root window (last first,
    // each held while it is drained); true when any reported more work.
    bool ProcessIdle(bool idle) override;

    // --- Status bar ---------------------------------------------------------------
    // The program's status bar (a control offering IStatusBarText); none of
    // these programs has one: null.
    virtual RCPtr<LControl> GetStatusBar() const;
    // Shows the text in the status bar at once or at its next idle pass, and
    // puts the bar's own text back. E_FAIL while there is no main window or
    // no status bar: nothing is shown then.
    QLRESULT SetStatusText(const WString& text, bool immediately);
    QLRESULT RestoreStatusText(bool immediately);

    // --- Skins --------------------------------------------------------------------
    virtual int32_t GetCurrentSkinIndex();
    // The index is clamped to the skin list; E_FAIL when there is no skin.
    virtual QLRESULT SetSkin(int32_t index);
    const ConstRCPtr<LFont>& GetDefaultFontObject() const noexcept { return m_defaultFont; }

    // --- Clipboard ------------------------------------------------------------------
    // The application's clipboard: made with the application, its edit
    // requests registered at start-up, let go at shut-down.
    const RCPtr<LClipboard>& GetClipboard() const noexcept { return m_clipboard; }

    // --- Profile -------------------------------------------------------------------
    // The registry key under the user's "Software" key (the company name) and
    // the profile's name (the application name); binary values go to
    // Software\<key>\<profile>\<section>. Without a key nothing is kept.
    void SetRegistryKey(const WString& company) { m_registryKey = company; }
    void SetProfileName(const WString& name) { m_profileName = name; }
    const WString& GetProfileName() const noexcept { return m_profileName; }
    bool WriteProfileBinary(const WString& section, const WString& entry, const std::vector<uint8_t>& data);
    bool GetProfileBinary(const WString& section, const WString& entry, std::vector<uint8_t>& data) const;
    bool SaveWindowPlacement(const std::vector<uint8_t>& record) override;

    // --- Operating-system services -------------------------------------------------
    double GetElapsedTime();
    // year, month, day of week, day, hour, minute, second, milliseconds (UTC).
    QLRESULT GetSystemTime(int32_t fields[8]) const;
    virtual int32_t ShowMessageBox(const WString& text, const WString& caption, uint32_t flags);
    platform::window::Rect GetWorkArea() const;
    // A cursor by its "UI_CURSOR_..." name; the arrow for any other name.
    virtual void* LoadCursor(const WString& name);
    void* LoadCursorByName(const char16_t* name) override { return LoadCursor(WString(name)); }
    void* LoadNamedCursor(const WString& name) const override
    {
        return const_cast<LFrameworkApp*>(this)->LoadCursor(name);
    }
    int32_t ShowCursor(bool show);
    QLRESULT SetCursorPos(int32_t x, int32_t y);
    PointL GetCursorPosition() const;
    uint32_t GetMouseButtons() const;

    // --- IApplicationServices -------------------------------------------------------
    uint32_t GetTimeMilliseconds() const override;
    ConstRCPtr<LMeasurementRenderer> GetMeasurementRenderer() const override;
    QLRESULT GetKeyState(uint32_t virtualKey, bool& down, bool& toggled) const override;
    RCPtr<LControlFactory> GetControlFactory() const override { return m_factory; }
    // The framework string table of the loaded skins (GL_ERROR_* texts and the like).
    bool GetFrameworkString(const WString& key, WString& text) const override;
    RectL GetDesktopWorkArea() const override;
    double GetElapsedSeconds() const override { return const_cast<LFrameworkApp*>(this)->GetElapsedTime(); }
    QLRESULT ProcessGlobalHotKey(uint32_t code, uint32_t sideModifiers) const override;
    const LKeyBindingMap* GetGlobalKeyBindings() const override
    {
        return m_hotKeys ? &m_hotKeys->GetKeyBindingMap() : nullptr;
    }

    // The program's folders, without a trailing separator: 0 the folder of
    // the executable, 1 "::" (the base path of the program's own resources).
    // 2 to 4 (shared and per-user application data, documents) are kept by
    // none of these programs: empty. Any other id raises "Unknown Path ID.".
    virtual WString GetFolder(int32_t folderId) const;
    // The same for the lower layers: E_INVALIDARG for an unknown id, E_FAIL
    // for an empty answer. Any thread.
    QLRESULT GetFolder(WString& path, int32_t folderId) const override;

    // Error text for a framework error code: the framework table's
    // "EXCEPTION_ID" as a template with the code (empty when missing).
    WString FormatErrorMessage(int32_t code) const;
    // The template of FormatErrorMessage: false without a framework table,
    // else true with the table's "EXCEPTION_ID" text (empty when missing).
    // The version reader asks it while the application runs.
    bool GetErrorTemplate(WString& text) const;

protected:
    ~LFrameworkApp() override;
    // Where a message box goes: the dialogs service, over the owner window.
    // Tests override it to answer without a dialog.
    virtual int32_t PresentMessageBox(void* owner, const std::string& text, const std::string& caption, uint32_t flags);

private:
    RCPtr<LControlFactory> m_factory;
    std::string m_commandLine;
    std::vector<RCPtr<LRootWindow>> m_rootWindows;
    ConstRCPtr<LStringTable> m_frameworkTable;
    ConstRCPtr<LStringTable> m_applicationTable;
    bool m_exitRequested = false;
    ConstRCPtr<LFont> m_defaultFont;
    RCPtr<LGlobalHotKeyManager> m_hotKeys;
    RCPtr<LClipboard> m_clipboard;
    RCPtr<LClipboard> m_previousClipboard;
    uint32_t m_lastElapsedMs;
    double m_elapsed = 0.0;
    const IApplicationServices* m_previousServices;
    Version::ErrorTemplateProvider m_previousErrorTemplate;
    WString m_registryKey;
    WString m_profileName;
};

// A control type the framework registers at start-up, in table order; a
// failed registration names its line.
struct FrameworkControlType
{
    int32_t line;
    const char16_t* name;
    ControlCreateFunction create;
};
// The framework's own control types (the controls add their rows as they come).
const std::vector<FrameworkControlType>& FrameworkControlTypes();

// What takes one registration: the factory's, in the programs.
using ControlTypeRegistrar = std::function<QLRESULT(const WString& name, ControlCreateFunction create)>;
// Registers the rows in order. A refused row raises the Failed Result
// exception naming its line (method QL::LFrameworkApp::RunApplicationStartup);
// the rows after it are not registered.
void RegisterControlTypes(const std::vector<FrameworkControlType>& rows, const ControlTypeRegistrar& registrar);

// The running framework application; null when there is none.
LFrameworkApp* GetFrameworkApp();

} // namespace QL
