#pragma once
// A value field that shows its value as a whole number and, when pressed,
// drops down its child panel "dropDownPanel" holding a slider "slider" with
// which the value is changed; the field and the slider hold one normalised
// value. The panel opens where the skin places it, moved left as far as
// needed to stay inside the top-level control (never left of its edge).
//
// Without a panel nothing drops down; without a slider the value and the
// text still work.
#include <ql/DropDownControl.h>

namespace QL {

class LPanel;
class LSlider;

class LComboSlider : public LDropDownControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.ComboSlider";
    enum LookIndex : int32_t { kLookClosed = 0, kLookHover = 2, kLookOpen = 4, kLookOpenHover = 5, kLookDisabled = 6 };

    LComboSlider(const RCPtr<LControl>& parent, const WString& name);

    // The slider gets the value first, then the field.
    double SetValue(double normalized) override;
    // The slider follows and the text shows the mapped value.
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    // A press inside the open panel leaves it open: the field takes the
    // focus without the drop-down rule's closing step.
    QLRESULT OnChildFocused(const RCPtr<LControl>& child) override;
    QLRESULT Initialize() override;
    bool IsDropDownOpen() const override;
    // E_FAIL without a panel.
    QLRESULT ShowDropDown(bool open) override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    const RCPtr<LPanel>& GetDropDownPanel() const noexcept { return mDropDownPanel; }
    RCPtr<LSlider> GetSlider() const;

protected:
    ~LComboSlider() override;

private:
    int32_t OnSliderValueChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    void UpdateLook();

    RCPtr<LNotificationHandler<LComboSlider>> mHandler;
    RCPtr<LPanel> mDropDownPanel;
};

} // namespace QL
