#pragma once
// The content of the updater's window ("mainControl" of class
// "FirmwareUpdater.MainControl"): it binds the skin's buttons, labels and
// progress bar by name, turns clicks and menu commands into calls on the
// update engine and the update processor, follows the engine's posted
// notifications, and after every change derives the whole display afresh
// from the engine's states (StatusDisplay).
//
// UI thread only. The engine is always reached through the processor, so a
// restart that replaces the engine is followed at once.
#include "Engine/UpdateEngineInterface.h"
#include "Engine/UpdateProcessor.h"
#include "UI/StatusDisplay.h"

#include <ql/Control.h>
#include <ql/NotificationHandler.h>
#include <ql/RCPtr.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace QL {

class LButton;
class LLabel;
class LMainMenu;
class LProgressBar;
class LFileDialog;

class LMainControl : public LControl
{
public:
    static constexpr char16_t kClassName[] = u"FirmwareUpdater.MainControl";

    // The menu commands the control answers when its root window delivers them.
    static constexpr char16_t NID_MENU_FILE_SELECT[] = u"NID_MENU_FILE_SELECT";
    static constexpr char16_t NID_MENU_FILE_EXIT_REQ[] = u"NID_MENU_FILE_EXIT_REQ";
    static constexpr char16_t NID_MENU_OPTIONS_ALLOW_DOWNGRADE[] = u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE";
    // The hidden menu bar of the skin, when it has one.
    static constexpr char16_t kMainMenuName[] = u"mainMenu";

    // The waits of the control (for the device to change mode or to come
    // back after an update) sleep through this; tests give their own.
    using Sleeper = std::function<void(uint32_t milliseconds)>;
    static constexpr uint32_t kWaitStepMs = 500;
    static constexpr int32_t kWaitSteps = 20;

    LMainControl(const RCPtr<LControl>& parent, const WString& name);

    // --- Control --------------------------------------------------------------
    // Binds the children (a missing required one throws "Null Pointer :
    // LMainControl couldn't find <name>"), registers the engine's
    // notifications, shows the engine's states.
    QLRESULT Initialize() override;
    // Registers the menu commands with the root window; throws "No Root
    // Window!" without one.
    QLRESULT ProcessRootWindowAquired() override;
    // Checks "NID_MENU_OPTIONS_ALLOW_DOWNGRADE" while updates are forced
    // (the processor's always-update flag); 0 for every item.
    QLRESULT UpdateMenuItem(const RCPtr<LRefCountedObject>& menu, int32_t row, const char16_t* command,
                            const RCPtr<LRefCountedObject>& itemState) override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT ReleaseInternalReferences() override;

    // --- What the window does ----------------------------------------------------
    // Derives every label text and every child's visibility from the states.
    void RefreshDisplay(int32_t updateState, int32_t deviceState, int32_t fileState);
    // The same with the engine's present states.
    void RefreshDisplay();
    QLRESULT StartFirmwareUpdate();
    // Polls the device until it is in update mode: S_OK, or E_FAIL when the
    // engine does not want the window to wait, after kWaitSteps polls, or
    // once the program is asked to end.
    QLRESULT WaitForUpdateMode();
    // The processor's set-up again, with a new engine.
    QLRESULT Reinitialize();
    // No while an update runs.
    bool IsExitAllowed() const;
    // With no scan button a lost device is not looked for again: the window
    // waits for the user's restart. Does nothing.
    void ScanForDeviceInBackground();

    RCPtr<LUpdateEngineInterface> GetUpdateEngine() const;
    const RCPtr<LUpdateProcessor>& GetUpdateProcessor() const noexcept { return m_processor; }
    bool IsUpdateStarted() const noexcept { return m_updateStarted; }
    bool IsBackgroundScan() const noexcept { return m_backgroundScan; }
    int32_t GetInitialDeviceState() const noexcept { return m_initialDeviceState; }
    const RCPtr<LMainMenu>& GetMainMenu() const noexcept { return m_mainMenu; }
    void SetSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }
    // Whether the program is asked to end (the processor knows).
    bool IsEndRequested() const;

    // --- Handlers (each returns 1: handled) ------------------------------------------
    int32_t OnDeviceStateChangeNotification(const RCPtr<LNotificationDistributor>& sender,
                                            const RCPtr<LNotification>& notification);
    int32_t OnFirmwareFileStateChangeNotification(const RCPtr<LNotificationDistributor>& sender,
                                                  const RCPtr<LNotification>& notification);
    int32_t OnFoundDeviceListChangeNotification(const RCPtr<LNotificationDistributor>& sender,
                                                const RCPtr<LNotification>& notification);
    int32_t OnFirmwareUpdateProgressNotification(const RCPtr<LNotificationDistributor>& sender,
                                                 const RCPtr<LNotification>& notification);
    int32_t OnFirmwareUpdateCompletedNotification(const RCPtr<LNotificationDistributor>& sender,
                                                  const RCPtr<LNotification>& notification);
    int32_t OnExitRequest(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnUpdateFirmwareClick(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification);
    int32_t OnReinitializeClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnScanForDeviceClick(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    int32_t OnDeviceReadyForUpdateClick(const RCPtr<LNotificationDistributor>& sender,
                                        const RCPtr<LNotification>& notification);
    int32_t OnDeviceHasUpdatedRescanClick(const RCPtr<LNotificationDistributor>& sender,
                                          const RCPtr<LNotification>& notification);
    int32_t OnSelectFirmwareFileClick(const RCPtr<LNotificationDistributor>& sender,
                                      const RCPtr<LNotification>& notification);
    int32_t OnSelectFirmwareFile(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    int32_t OnAllowDowngrade(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

protected:
    ~LMainControl() override;

private:
    using Handler = LNotificationHandler<LMainControl>;

    // Looks up a child among the descendants by name and class; a required
    // one that is missing throws with its line.
    template <class T>
    RCPtr<T> Bind(StatusDisplay::Child child, bool required, int32_t line);
    void Register(Handler::Callback callback, const RCPtr<LNotificationDistributor>& sender, const char16_t* id,
                  int32_t line);
    RCPtr<LControl> GetChild(StatusDisplay::Child child) const;
    // The application's string of that key (its table "|" + application name).
    WString GetApplicationString(const char16_t* key) const;
    void SetChildText(StatusDisplay::Child label, const WString& text);
    void RedrawNow();
    void Sleep(uint32_t milliseconds);
    // RefreshDisplay, and with `logTexts` the texts logged as the user
    // reads them.
    void ShowStates(int32_t updateState, int32_t deviceState, int32_t fileState, bool logTexts);
    // Logs each label's text as the user reads it (shown, new or changed).
    void LogShownTexts();
    // After a completed update without a rescan button: polls until the
    // device is back in its normal mode (or the polls run out, or the
    // program is asked to end), then stops following the update.
    void WaitForDeviceAfterUpdate();

    RCPtr<Handler> m_handler;
    std::array<RCPtr<LControl>, StatusDisplay::ChildCount> m_children;
    // The text last logged of each shown label (none while it is hidden).
    std::array<std::optional<WString>, StatusDisplay::kLabelCount> m_shownTexts;
    RCPtr<LUpdateProcessor> m_processor;
    RCPtr<LFileDialog> m_fileDialog;
    RCPtr<LMainMenu> m_mainMenu;
    int32_t m_initialDeviceState = 0;
    bool m_updateStarted = false;
    bool m_backgroundScan = false;
    Sleeper m_sleeper;
};

} // namespace QL
