#pragma once
// One title of a menu bar: a label that drops its pop-up menu (the child
// "popupMenu") down below itself when pressed. While one title of a bar is
// open, moving the pointer onto another title moves the open menu there.
// The pop-up does not close itself; the title shows and hides it.
//
// Looks: 0 closed, 1 closed under the pointer, 2 open, 3 disabled.
#include <ql/DropDownControl.h>
#include <ql/PopupMenu.h>

namespace QL {

class LComboMenu : public LDropDownControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.ComboMenu";

    LComboMenu(const RCPtr<LControl>& parent, const WString& name) : LDropDownControl(parent, name) {}

    QLRESULT Initialize() override;
    QLRESULT OnDescriptorApplied() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    bool IsDropDownOpen() const override;
    QLRESULT ShowDropDown(bool open) override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // The child "popupMenu", null when there is none or it is no pop-up menu.
    RCPtr<LPopupMenu> GetPopupMenu() const;
    // The pop-up's menu.
    RCPtr<LMenuDescriptor> GetMenu() const;

protected:
    ~LComboMenu() override = default;

    int32_t OnPopupVisibilityChange(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification);
    int32_t OnPopupItemActivated(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LComboMenu>> mHandler;
    double mPopupOffsetX = 0;
    PointD mPressPoint;

private:
    // 3 disabled, 2 open, 1 under the pointer, 0 otherwise.
    void UpdateLook();
};

} // namespace QL
