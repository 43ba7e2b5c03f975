#pragma once
// A combo box whose list is a checked list box. Its child button
// "checkBox" shows the selected item's check state and image; its looks
// run 7 to 13 while any item of the list is checked.
#include <ql/ComboBox.h>

namespace QL {

class LButton;
class LCheckedListBox;

class LCheckedComboBox : public LComboBox
{
public:
    static constexpr char16_t kClassName[] = u"Framework.CheckedComboBox";
    static constexpr char16_t kIconsClassName[] = u"Framework.ComboBoxWithIcons";
    // Added to the combo box's look while something is checked.
    static constexpr int32_t kLookSomethingChecked = 7;

    LCheckedComboBox(const RCPtr<LControl>& parent, const WString& name);

    // E_FAIL without a checked list.
    QLRESULT Initialize() override;
    QLRESULT OnDescriptorApplied() override;
    int32_t SetSelectedIndex(int32_t index) override;
    void UpdateLook() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    const RCPtr<LCheckedListBox>& GetCheckedListBox() const noexcept { return mCheckedListBox; }
    RCPtr<LButton> GetCheckBox() const;
    // The check box is left out of hit testing: presses on it reach the combo box.
    void SetCheckBoxIgnoresMouse(bool ignores);
    bool GetCheckBoxIgnoresMouse() const noexcept { return mCheckBoxIgnoresMouse; }
    // The check box selects the combo box's look too.
    void SetMirrorLookToCheckBox(bool mirror) noexcept { mMirrorLookToCheckBox = mirror; }

protected:
    ~LCheckedComboBox() override;

private:
    int32_t OnItemCheckChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    // The item's image on every look of the check box; none for an invalid index.
    void ShowItemImage(int32_t index);

    RCPtr<LNotificationHandler<LCheckedComboBox>> mHandler;
    RCPtr<LCheckedListBox> mCheckedListBox;
    bool mMirrorLookToCheckBox = false;
    bool mCheckBoxIgnoresMouse = false;
};

} // namespace QL
