#pragma once
// Zellary's window content: the shared main control, and once the USB side
// of the mixer is up to date the hand-over to the MIDI updater, which lies in
// the "STM32" folder under the program's folder. Whenever a device-state
// change reports the mixer in its runtime identity (state 5: after the first
// scan, a rescan, or once an updated mixer has come back), the MIDI updater
// is started if the mixer needs nothing more here, and the program then asks
// to end, even when the start failed (its error box has told the user).
//
// UI thread only.
#include "UI/MainControl.h"

namespace QL {

class LZellaryMainControl : public LMainControl
{
public:
    static constexpr char16_t kStm32FolderName[] = u"STM32";
    // The MIDI updater's file in that folder (the build links Vornick there).
    static constexpr char16_t kStm32UpdaterName[] = u"Valtro DJ Vornick2";
    static constexpr char kLaunchErrorText[] =
        "The STM32 Updater application can not be launched. Please re-install the application.";
    static constexpr char kLaunchErrorCaption[] = "Error launching STM32 Firmware Updater";

    LZellaryMainControl(const RCPtr<LControl>& parent, const WString& name);

    // The shared binding and first display; a mixer found before the window
    // had content (its state change already delivered) is handed over here.
    QLRESULT Initialize() override;

    // The hand-over comes before the shared handling, which refreshes the display.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;

    // Whether the mixer needs nothing more from this program: the firmware
    // file is there, and without the always-update flag no update is needed,
    // with it an update has just finished.
    bool IsReadyToLaunchStm32Updater(int32_t deviceState, int32_t updateState, int32_t fileState) const;
    // Starts the MIDI updater; on failure shows the error box. Whether it started.
    static bool LaunchStm32Updater();
    // The program folder + "/STM32/" + the MIDI updater's name; empty when
    // the program's folder is unknown.
    static WString GetStm32UpdaterPath();

protected:
    ~LZellaryMainControl() override;

private:
    // On a device-state change to 5. Once the MIDI updater has been asked
    // to start, later changes start no second one.
    void HandOver();

    bool m_handedOver = false;
};

} // namespace QL
