#pragma once
// The base of controls that open a part of themselves on a press (a list,
// a menu, a panel) and close it again: a press on the control opens the
// part, a press while the part is open only closes it (the focus step
// closes it and the press that follows is swallowed), and the part closes
// when the control loses the focus. What the part is, and how it opens, is
// the derived control's.
#include <ql/Control.h>

namespace QL {

class LDropDownControl : public LControl
{
public:
    LDropDownControl(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    // The part is open: shown, with a width and a height above 0.
    virtual bool IsDropDownOpen() const = 0;
    virtual QLRESULT ShowDropDown(bool open) = 0;

    QLRESULT Initialize() override;
    QLRESULT SetFocus(bool first) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    QLRESULT KillFocus() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    bool WasOpenAtFocus() const noexcept { return mWasOpenAtFocus; }

    // The look of a field that drops down a part: 0 plain, 1 focused,
    // 2 hover, 3 hover and focused, 4 open, 5 open and hover, 6 disabled.
    int32_t FieldLookIndex() const;

protected:
    ~LDropDownControl() override = default;

    int32_t OnOwnMouseDown(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LDropDownControl>> mDropDownHandler;
    bool mWasOpenAtFocus = false;
    bool mSwallowPress = false;
};

} // namespace QL
