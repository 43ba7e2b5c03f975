#pragma once
// The push, toggle and radio button of the skins, and the arrow and thumb
// buttons inside scroll bars. Besides the control base it has a value a
// click may set (checked from 0.5), radio groups among its siblings,
// auto-repeat while held, a click simulated from Enter or
// "NID_SIMULATE_CLICK", and one of 14 looks chosen by its state.
//
// Timings use the application's elapsed-time clock at idle passes; the
// button asks for idle passes only while it repeats or shows a simulated
// click.
#include <ql/Control.h>

#include <cstdint>

namespace QL {

class LButton : public LControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.Button";

    // The look list of a button: a base state, plus kFocused with the focus,
    // plus kChecked when checked; disabled has its own two.
    enum LookIndex : int32_t {
        kLookNormal = 0,
        kLookHover = 1,
        kLookPressed = 2,
        kLookFocused = 3,
        kLookDisabled = 6,
        kLookChecked = 7,
        kLookCheckedDisabled = 13,
    };
    // Seconds: the first repeat after the press, the repeats after it, and
    // how long a simulated click shows the pressed look.
    static constexpr double kRepeatDelay = 0.3;
    static constexpr double kRepeatInterval = 0.1;
    static constexpr double kSimulatedClickHold = 0.15;
    // Key-down of Enter with no modifier: the one key that clicks.
    static constexpr uint32_t kEnterKeyCode = 0x200D0000u;

    LButton(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    QLRESULT SetEnabled(bool enabled) override;
    // Never for a passive button.
    bool ContainsPoint(const PointL& point) const override;
    // Enter alone starts a simulated click and is taken (S_OK); anything
    // else S_FALSE.
    QLRESULT PreProcessKey(const RCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    // The base's, then "NID_SIMULATE_CLICK" (E_FAIL when that registration
    // fails) and the create parameters "AUTO_VALUE_SET" and "IS_RADIO".
    QLRESULT Initialize() override;
    // The label text when it is clipped, else the "TOOLTIP" text.
    WString GetToolTipText() const override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    QLRESULT SetAutoValueSet(bool on);
    bool GetAutoValueSet() const noexcept { return m_autoValueSet; }
    QLRESULT SetIsRadio(bool on);
    bool IsRadio() const noexcept { return m_isRadio; }
    // "NID_BUTTON_AUTOREPEAT" at the press, after kRepeatDelay, then every
    // kRepeatInterval while held; set before the first press.
    void SetAutoRepeat(bool on) noexcept { m_autoRepeat = on; }
    bool GetAutoRepeat() const noexcept { return m_autoRepeat; }
    // A passive button keeps no look state and is never hit by the pointer.
    void SetPassive(bool on) noexcept { m_passive = on; }
    bool IsPassive() const noexcept { return m_passive; }
    // The pressed look stays while the pointer is away during a press.
    void SetPressedWhenAway(bool on) noexcept { m_pressedWhenAway = on; }
    bool GetPressedWhenAway() const noexcept { return m_pressedWhenAway; }

    // Value 1 or 0; whether the button is now checked.
    bool SetChecked(bool checked);
    bool IsChecked() const noexcept { return GetValue() >= 0.5; }
    // Selects the look of the current state (nothing for a passive button or
    // while a simulated click shows).
    virtual void UpdateLookState();
    // The look index of the current state.
    int32_t GetStateLookIndex() const;
    // Shows the pressed look for kSimulatedClickHold, then clicks as the
    // left button would, without mouse or condition notifications. A second
    // one meanwhile clicks the first at once.
    void SimulateClick();
    bool IsRepeating() const noexcept { return m_repeating; }
    bool IsSimulatedClickShowing() const noexcept { return m_simulatedClick; }

protected:
    ~LButton() override = default;

    // The automatic value: a toggle flips, a radio button becomes checked.
    void PreLeftClick(const RCPtr<LMouseButtonParam>& param) override;

private:
    int32_t OnSimulateClickNotification(const RCPtr<LNotificationDistributor>& sender,
                                        const RCPtr<LNotification>& notification);
    // Ends a showing simulated click and clicks.
    void FinishSimulatedClick();
    void ClickNow();
    // One idle request while repeating or showing a simulated click.
    void HoldIdle();
    void ReleaseIdleIfDone();
    static double Now();

    RCPtr<LNotificationHandler<LButton>> m_handler;
    bool m_autoValueSet = false;
    bool m_isRadio = false;
    bool m_autoRepeat = false;
    bool m_passive = false;
    bool m_pressedWhenAway = false;
    bool m_repeating = false;
    bool m_idleHeld = false;
    double m_repeatInterval = kRepeatInterval;
    double m_repeatDelay = kRepeatDelay;
    double m_lastRepeatTime = 0;
    double m_timeToNextRepeat = 0;
    double m_simulatedClickHold = kSimulatedClickHold;
    double m_simulatedClickStart = 0;
    bool m_simulatedClick = false;
};

} // namespace QL
