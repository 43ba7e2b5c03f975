/*
 * Runs a menu title that shows and hides a child pop-up menu, found by name on each use. A fresh
 * left press reaches the base class, which calls ShowDropDown to place, show and focus the menu.
 * While a neighbouring title's menu is open, moving the pointer onto this title closes that one
 * and opens this one. Notifications from the pop-up come back through a handler object, so the
 * title's look follows the menu and choosing an item closes it.
 */
#include <ql/ComboMenu.h>
#include <ql/DropDownPlacement.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>

#include <cmath>

namespace QL {

namespace {

constexpr char16_t kPopupName[] = u"popupMenu";
enum : int32_t { kLookClosed = 0, kLookHover = 1, kLookOpen = 2, kLookDisabled = 3 };

} // namespace

RCPtr<LPopupMenu> LComboMenu::GetPopupMenu() const
{
    // Null when there is no such child or it is of another type, so each caller tests the result.
    return RCPtr<LPopupMenu>(dynamic_cast<LPopupMenu*>(FindChild(WString(kPopupName)).Get()));
}

RCPtr<LMenuDescriptor> LComboMenu::GetMenu() const
{
    const RCPtr<LPopupMenu> popup = GetPopupMenu();
    return popup ? popup->GetMenu() : nullptr;
}

QLRESULT LComboMenu::Initialize()
{
    if (Failed(LDropDownControl::Initialize()))
        return E_FAIL;
    // Created once, so a second Initialize keeps the registrations already made.
    if (!mHandler)
        mHandler = LNotificationHandler<LComboMenu>::Create(this);
    if (const RCPtr<LPopupMenu> popup = GetPopupMenu()) {
        const RCPtr<LNotificationDistributor> sender(popup);
        mHandler->AddHandler(&LComboMenu::OnPopupVisibilityChange, sender, NID_VISIBLITY_CONDITION_CHANGE);
        mHandler->AddHandler(&LComboMenu::OnPopupItemActivated, sender, NID_ITEM_ACTIVATED);
        // Only the title shows and hides its menu.
        popup->SetAutoClose(false);
        // A press on the title dragged off the bar and the menu and released
        // elsewhere chooses nothing and closes the menu.
        popup->SetHideOnReleaseOutsideParent(true);
    }
    return S_OK;
}

QLRESULT LComboMenu::OnDescriptorApplied()
{
    const QLRESULT result = LDropDownControl::OnDescriptorApplied();
    const RCPtr<LPopupMenu> popup = GetPopupMenu();
    const ConstRCPtr<LControlDescriptor> descriptor = popup ? popup->GetDescriptor() : nullptr;
    // Kept apart from the pop-up's layout because PlaceDropDownAcross overwrites the position
    // there; each opening then starts from the described offset, not from the last shifted one.
    // Without a descriptor layout the earlier offset stays.
    if (descriptor && descriptor->Layout)
        mPopupOffsetX = descriptor->Layout->XPosition.PositionAbs;
    return result;
}

bool LComboMenu::IsDropDownOpen() const
{
    const RCPtr<LPopupMenu> popup = GetPopupMenu();
    // A menu flagged visible but with no width or height counts as closed.
    return popup && popup->GetLayout()->IsVisible && popup->GetRect().width > 0 && popup->GetRect().height > 0;
}

void LComboMenu::UpdateLook()
{
    // Disabled wins over open, and open over hover, so a title keeps its open look while the
    // pointer is down in the menu.
    int32_t look = kLookClosed;
    if (!IsEnabled(true))
        look = kLookDisabled;
    else if (IsDropDownOpen())
        look = kLookOpen;
    else if (IsHovered())
        look = kLookHover;
    // A skin may supply fewer looks: with three, the disabled index 3 fails 3 < 3 and the current
    // look stays.
    if (static_cast<uint32_t>(look) < GetLookCount())
        SelectLook(look);
}

void LComboMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    // Holds a reference to this control, so that it outlives whatever the calls below set off.
    const RCPtr<LControl> self(this);
    UpdateLook();
    if (param) {
        const uint32_t now = param->CurrentConditions, before = param->PreviousConditions;
        // The pointer came onto this title while a neighbour's menu is open:
        // the open menu moves here.
        if (((now ^ before) & kCondHover) != 0 && (now & kCondHover) != 0 && IsEnabled(true) && GetParent()) {
            const RCPtr<LControl> parent = GetParent();
            RCPtr<LComboMenu> open;
            // Searches from the last child down and stops at the first open title; children of
            // other types fail the cast and are passed over.
            for (uint32_t i = parent->GetChildren().GetCount(); i-- > 0 && !open;) {
                auto* title = dynamic_cast<LComboMenu*>(parent->GetChildren().GetAt(i, 0).Get());
                if (title && title->IsDropDownOpen())
                    open = RCPtr<LComboMenu>(title);
            }
            if (open && open.Get() != this) {
                // The neighbour's menu is hidden before this one is shown, so the two are not open
                // together.
                if (const RCPtr<LPopupMenu> popup = open->GetPopupMenu())
                    popup->SetVisible(false);
                open->UpdateLook();
                ShowDropDown(true);
            }
        }
        // Must come before the base call at the end: that call may open the menu, and ShowDropDown
        // hands mPressPoint to the pop-up's capture.
        if ((now & kCondLeftPressed) != 0 && (before & kCondLeftPressed) == 0) {
            // The press in the pop-up's coordinates (the parameter's point is
            // in this control's parent's).
            const RCPtr<LPopupMenu> popup = GetPopupMenu();
            const RectD origin = popup ? popup->GetRect() : RectD{};
            // A press at x 130, with the title at 100 and the pop-up at 5 inside it, gives 130 -
            // 100 - 5 = 25.
            mPressPoint = PointD{param->Point.x - GetRect().x - origin.x, param->Point.y - GetRect().y - origin.y};
        }
    }
    LDropDownControl::OnConditionsChanged(param);
}

QLRESULT LComboMenu::ShowDropDown(bool open)
{
    const RCPtr<LPopupMenu> popup = GetPopupMenu();
    // Having no menu is not an error here: S_FALSE tells the caller that nothing was shown.
    if (!popup)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    // Kept inside the top-level control on the right, never left of 0.
    if (open)
        PlaceDropDownAcross(*this, *popup, mPopupOffsetX);
    popup->SetVisible(open);
    if (open)
        popup->SetFocus(true);
    // Has to follow SetVisible, since the look is chosen from IsDropDownOpen.
    UpdateLook();
    // A press on the title, a drag down the menu and a release on an item
    // choose that item: the menu takes the press over.
    if (open && m_leftPressed && popup->IsVisible(true))
        popup->BeginCapture(1, Geometry::DoubleToInt(mPressPoint.x), Geometry::DoubleToInt(mPressPoint.y));
    return S_OK;
}

int32_t LComboMenu::OnPopupVisibilityChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // The pop-up can change its visibility without passing through ShowDropDown, so the look is
    // refreshed from its notification too.
    UpdateLook();
    return 0;
}

int32_t LComboMenu::OnPopupItemActivated(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    // Auto-close was turned off in Initialize, so the chosen item has to close the menu here.
    if (const RCPtr<LPopupMenu> popup = GetPopupMenu())
        popup->SetVisible(false);
    UpdateLook();
    return 1;
}

void LComboMenu::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // The base class has a handler of its own and gets what this one does not take.
    if (!OfferToOwnHandler(mHandler, *this, sender, notification))
        LDropDownControl::Receive(sender, notification);
}

QLRESULT LComboMenu::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                               const char16_t* idText)
{
    // Both levels are told: this class's registrations go first, then the base class drops its
    // own.
    ForgetOwnHandler(mHandler, distributor, idText);
    return LDropDownControl::UnregisterForNotification(distributor, idText);
}

} // namespace QL
