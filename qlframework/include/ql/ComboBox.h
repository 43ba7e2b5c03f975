#pragma once
// A drop-down control whose part is its child list box "listBox", with an
// optional text box "textBox" for typing. The list opens below the control,
// or above it when there is more room there, 5 pixels short of the root
// window's edges; choosing a row (click, release after a drag, Return)
// makes it the selection and the control's text and closes the list.
//
// The checked combo box adds a checked list and a check box "checkBox"
// that shows the selected item's check state and image.
#include <ql/DropDownControl.h>

namespace QL {

class LCheckedListBox;
class LListBox;
class LTaggableObject;
class LTextBox;

class LComboBox : public LDropDownControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.ComboBox";
    static constexpr char16_t kTextBoxClassName[] = u"Framework.ComboTextBox";
    enum LookIndex : int32_t {
        kLookClosed = 0,
        kLookFocused = 1,
        kLookHover = 2,
        kLookHoverFocused = 3,
        kLookOpen = 4,
        kLookOpenHover = 5,
        kLookDisabled = 6,
    };
    // The space kept between the list and the root window's edges.
    static constexpr double kScreenMargin = 5.0;

    LComboBox(const RCPtr<LControl>& parent, const WString& name);

    RCPtr<LListBox> GetListBox() const;
    RCPtr<LTextBox> GetTextBox() const;
    int32_t GetSelectedIndex() const noexcept { return mSelectedIndex; }

    // The row taken, E_INVALIDARG for a null item, E_FAIL without a list.
    int32_t AddItem(const WString& text);
    int32_t InsertItem(uint32_t index, const RCPtr<LTaggableObject>& item);
    RCPtr<LTaggableObject> GetItem(uint32_t index) const;
    // The list's answer; E_FAIL without a list.
    virtual int32_t SetItemCount(uint32_t count);
    // The selected row, or -1; -1 never notifies.
    virtual int32_t SetSelectedIndex(int32_t index);
    virtual void UpdateLook();

    bool IsDropDownOpen() const override;
    QLRESULT ShowDropDown(bool open) override;

    QLRESULT Initialize() override;
    QLRESULT ReadAttributes() override;
    QLRESULT OnDescriptorApplied() override;
    // 0 when the text changed, 1 when not.
    QLRESULT SetText(const WString& text) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    QLRESULT PreProcessKey(const RCPtr<LKeyParam>& key) override;
    QLRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;
    WString GetToolTipText() const override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

protected:
    ~LComboBox() override;

    // The row's text: its item's ToString, empty without an item.
    WString RowText(int32_t row) const;

private:
    int32_t OnListVisibilityChange(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification);
    int32_t OnListItemActivated(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnTextBoxValidated(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t PassOn(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnTextBoxFocusChange(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    void PlaceList(LListBox& list);
    void HideList();

    RCPtr<LNotificationHandler<LComboBox>> mHandler;
    RCPtr<LListBox> mListBox;
    int32_t mSelectedIndex = -1;
    int32_t mInitialSelectedIndex = 0;
    // The last left press, in this control's coordinates.
    PointD mPressPoint{};
    // A listener of "NID_DROPDOWN_OPENING" that refills the list comes back
    // through SetItemCount while the list is being placed.
    bool mPlacing = false;
};

} // namespace QL
