#pragma once
// A list box whose rows carry a check box (the row's child "checkBox") and
// whose items carry a check state, kept apart from the selection, and an
// optional icon. The check box either toggles itself (automatic checking,
// reported as "NID_ITEM_CHECK_CHANGE") or only reports its clicks
// ("NID_ITEM_CHECKBOX_CLICKED") and lets the listener decide. In icon mode
// the check boxes show the items' icons and are never hit by the pointer.
// The base of the pop-up menu and the tree view.
#include <ql/Bitmap.h>
#include <ql/Button.h>
#include <ql/ListBox.h>

#include <vector>

namespace QL {

class LCheckedListBoxItem : public LListBoxItem
{
public:
    static constexpr char16_t kClassName[] = u"Framework.CheckedListBoxItem";

    LCheckedListBoxItem(const RCPtr<LControl>& parent, const WString& name) : LListBoxItem(parent, name) {}

    // The row stays highlighted while the pointer is over its check box,
    // which never takes the focus and shows the row's tool tip.
    QLRESULT Initialize() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // Selects the look alone; when set up and following looks, the check
    // box selects the same look. Whether the look was selected.
    virtual bool SelectLookWithCheckBox(int32_t look);
    // The check box's SelectLook result once set up, else S_FALSE.
    QLRESULT SelectCheckBoxLook(int32_t look);
    RCPtr<LButton> GetCheckBox() const;
    void SetCheckBoxFollowsLook(bool follows) noexcept { mCheckBoxFollowsLook = follows; }

protected:
    ~LCheckedListBoxItem() override = default;

    int32_t OnCheckBoxHover(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LCheckedListBoxItem>> mItemHandler;
    bool mCheckBoxFollowsLook = false;
};

class LCheckedListBox : public LListBox
{
public:
    static constexpr char16_t kClassName[] = u"Framework.CheckedListBox";
    static constexpr char16_t kIconsClassName[] = u"Framework.ListBoxWithIcons";

    struct ItemRecord : LListBox::ItemRecord
    {
        bool checked = false;
        ConstRCPtr<LBitmap> icon;
    };

    LCheckedListBox(const RCPtr<LControl>& parent, const WString& name) : LListBox(parent, name) {}

    QLRESULT Initialize() override;
    uint32_t GetItemCount() const override { return static_cast<uint32_t>(mCheckedRecords.size()); }
    int32_t SetItemCount(uint32_t n) override;
    QLRESULT SwapItems(uint32_t a, uint32_t b) override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    bool IsItemChecked(uint32_t index) const;
    // No notification; nothing out of range or unchanged.
    void SetItemChecked(uint32_t index, bool checked);
    int32_t GetCheckedCount() const noexcept { return mCheckedCount; }
    virtual void RecountChecked();
    // The skin's icons when it has any (item i shows icon i modulo their
    // number), else the item's own; empty out of range.
    ConstRCPtr<LBitmap> GetItemIcon(uint32_t index) const;
    void SetItemIcon(uint32_t index, const ConstRCPtr<LBitmap>& icon);
    uint32_t GetSkinIconCount() const noexcept { return static_cast<uint32_t>(mIcons.size()); }
    virtual void SetAutoCheck(bool autoCheck);
    bool GetAutoCheck() const noexcept { return mAutoCheck; }
    void SetIconMode(bool iconMode);
    bool GetIconMode() const noexcept { return mIconMode; }
    void SetCheckBoxFollowsLook(bool follows) noexcept { mCheckBoxFollowsLook = follows; }
    RCPtr<LCheckedListBoxItem> GetCheckedItemControl(uint32_t row) const;
    virtual ItemRecord& GetCheckedItemRecord(uint32_t index);

protected:
    ~LCheckedListBox() override = default;

    using LListBox::GetItemRecord;
    LListBox::ItemRecord& GetItemRecord(uint32_t index) override;
    QLRESULT InsertItemRecord(uint32_t index) override;
    QLRESULT EraseItemRecord(uint32_t index) override;
    QLRESULT AddItemControl() override;
    QLRESULT UpdateItemControl(uint32_t index, int32_t& row) override;

    int32_t OnCheckBoxValueChange(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification);
    int32_t OnCheckBoxClicked(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LCheckedListBox>> mCheckHandler;
    std::vector<ItemRecord> mCheckedRecords;
    bool mCheckBoxFollowsLook = false;
    bool mIconMode = false;
    bool mAutoCheck = true;
    int32_t mCheckedCount = 0;
    std::vector<ConstRCPtr<LBitmap>> mIcons;

private:
    // The row's check box sent its change or click: the item, its new state
    // and the notification `id`; `count` keeps the checked count.
    int32_t OnCheckBox(const RCPtr<LNotificationDistributor>& sender, const char16_t* id, bool count);
    // Registers the owner for the check box's change (automatic) or click.
    void RegisterCheckBox(const RCPtr<LButton>& checkBox);
    void SetCheckBoxValue(const RCPtr<LButton>& checkBox, double value);
};

} // namespace QL
