// The level meter: overlay length, peak marker and clip light from the level.
#include <ql/LevelMeter.h>

#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

// A peak outside 0 .. 1 (or not a number) would move the marker beyond
// its travel.
double Fraction(double v)
{
    // Infinity also gives 0, not 1.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

double At(const PointD& p, int32_t axis)
{
    return axis == 0 ? p.x : p.y;
}

// The part's size on the axis as an absolute rule; its position rule stays.
void SetAxisSize(LControl& part, int32_t axis, double size)
{
    // The current position rule is read first because SetAxisPlacement takes both rules together;
    // without a layout the default one is used.
    LPositionRules position;
    LSizeRules unused;
    if (part.GetLayout())
        part.GetLayout()->GetAxisPlacement(axis, position, unused);
    part.SetAxisPlacement(axis, position, LSizeRules{RefSelf, WString(), 0, size});
}

// The part's position on the axis as an absolute rule (its left or top edge
// in its parent's client area); its size rule stays.
void SetAxisPosition(LControl& part, int32_t axis, double at)
{
    LPositionRules position;
    LSizeRules size;
    if (part.GetLayout())
        part.GetLayout()->GetAxisPlacement(axis, position, size);
    // The docking flag is carried over from the old rule; everything else in the position is
    // replaced.
    part.SetAxisPlacement(axis, LPositionRules{0, RefClient, WString(), 0, at, position.IsDocked}, size);
}

void HideAndKeepFromFocus(const RCPtr<LControl>& part)
{
    // Parts are optional in a skin, so null is accepted.
    if (!part)
        return;
    part->SetVisible(false);
    part->SetNotFocusable(true);
}

} // namespace

LLevelMeter::~LLevelMeter() = default;

QLRESULT LLevelMeter::Initialize()
{
    const QLRESULT result = LControl::Initialize();
    if (!m_handler)
        m_handler = LNotificationHandler<LLevelMeter>::Create(this);
    m_peakMarker = FindDescendant(WString(u"peakLo"));
    m_overlay = FindDescendant(WString(u"activeOverlay"));
    for (const RCPtr<LControl>& part : {m_peakMarker, m_overlay})
        if (part)
            part->SetUseParentToolTip(true);
    m_clipLight = FindDescendant(WString(u"clipButton"));
    return result;
}

QLRESULT LLevelMeter::OnDescriptorApplied()
{
    const RCPtr<LControl> self(this);
    // The direction comes from the shape: taller than wide is vertical, and a square meter counts
    // as horizontal.
    m_vertical = GetRect().height > GetRect().width;
    // Looked up again because an earlier pass without a peakHi part may have dropped the marker.
    if (!m_peakMarker)
        m_peakMarker = FindDescendant(WString(u"peakLo"));
    if (m_peakMarker) {
        HideAndKeepFromFocus(m_peakMarker);
        // The two parts mark the ends of the peak's travel. Later just the low one is moved and
        // shown, so its starting place must be recorded here, before SetLevel shifts it.
        m_peakLowPosition = PointD{m_peakMarker->GetRect().x, m_peakMarker->GetRect().y};
        const RCPtr<LControl> high = FindDescendant(WString(u"peakHi"));
        if (high) {
            HideAndKeepFromFocus(high);
            m_peakHighPosition = PointD{high->GetRect().x, high->GetRect().y};
        } else {
            // One end alone gives no travel: no peak marker.
            m_peakMarker = nullptr;
        }
    }
    HideAndKeepFromFocus(m_overlay);
    if (m_clipLight)
        m_clipLight->SetNotFocusable(true);
    SetNotFocusable(true);
    // Last, since it draws through SetLevel, which needs the direction and the travel ends found
    // above.
    OnValueChanged();
    return S_OK;
}

QLRESULT LLevelMeter::SetLevel(double level, double peak)
{
    // Passing the stored id means no new clip, so a lit light goes out unless latching is on.
    return SetLevel(level, peak, m_clipId);
}

QLRESULT LLevelMeter::SetLevel(double level, double peak, int32_t clipId)
{
    const RCPtr<LControl> self(this);
    // A changed id signals a clip. With ids 3, 4, 4 the second call lights the light and the third
    // puts it out, or leaves it lit when latching. The comparison has to come before the new id is
    // stored.
    if (m_clipLight) {
        if (clipId != m_clipId)
            m_clipLight->SetValue(1.0);
        else if (!m_clipLatching)
            m_clipLight->SetValue(0.0);
    }
    m_clipId = clipId;
    // SetValue can lead to OnValueChanged, which would call SetLevel again with a peak of 0; the
    // flag stops that.
    m_inUpdate = true;
    SetValue(level);
    m_inUpdate = false;
    // The value as stored: a level that was not a number changed nothing.
    const double shown = GetValue();
    const int32_t axis = Axis();
    if (m_overlay) {
        // A vertical overlay covers the part above the level, a horizontal one the part up to it:
        // at 0.75, a height of 200 gives 50 and a width of 200 gives 150.
        const double length = Geometry::RoundHalfAwayFromZero(m_vertical ? GetRect().height * (1.0 - shown)
                                                                           : GetRect().width * shown);
        if (length > 0) {
            m_overlay->SetVisible(true);
            SetAxisSize(*m_overlay, axis, length);
        } else {
            m_overlay->SetVisible(false);
        }
    }
    if (m_peakMarker) {
        // Travel is signed. With the low end at y 180 and the high end at 20 it is -160, so a peak
        // of 0.5 gives an offset of -80 and y 100. That is why the test below is for non-zero, not
        // for positive.
        const double travel = At(m_peakHighPosition, axis) - At(m_peakLowPosition, axis);
        const double offset = Geometry::RoundHalfAwayFromZero(travel * Fraction(peak));
        if (offset != 0) {
            m_peakMarker->SetVisible(true);
            SetAxisPosition(*m_peakMarker, axis, At(m_peakLowPosition, axis) + offset);
        } else {
            m_peakMarker->SetVisible(false);
        }
    }
    return S_OK;
}

void LLevelMeter::OnValueChanged()
{
    // A value set directly carries no peak, so the marker is hidden; the unchanged clip id raises
    // no clip.
    if (!m_inUpdate)
        SetLevel(GetValue(), 0, m_clipId);
}

QLRESULT LLevelMeter::SetClipLatching(bool on)
{
    if (!m_clipLight)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // The light is cleared even when the mode stays the same, so this call also works as a reset.
    m_clipLight->SetValue(0.0);
    if (on == m_clipLatching)
        return S_OK;
    m_clipLatching = on;
    if (on) {
        if (!m_handler)
            m_handler = LNotificationHandler<LLevelMeter>::Create(this);
        m_handler->AddHandler(&LLevelMeter::OnClipLightClick, m_clipLight, NID_LEFT_CLICK);
    } else {
        // Goes through this class's override, which removes the entry from m_handler.
        UnregisterForNotification(m_clipLight, NID_LEFT_CLICK);
    }
    return S_OK;
}

bool LLevelMeter::IsClipLit() const
{
    // The light's value is used as a switch, with 0.5 and above counting as lit.
    return m_clipLight && m_clipLight->GetValue() >= 0.5;
}

int32_t LLevelMeter::OnClipLightClick(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // A click on a dark light sends nothing. The light is put out before the notification, so a
    // receiver asking IsClipLit already gets false.
    if (IsClipLit()) {
        const RCPtr<LControl> self(this);
        m_clipLight->SetValue(0.0);
        SendNotification(NID_CLIPLIGHT_UNLATCHED);
    }
    return 1;
}

void LLevelMeter::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // What the meter's handler does not take goes on to LControl.
    if (!OfferToOwnHandler(m_handler, *this, sender, notification))
        LControl::Receive(sender, notification);
}

QLRESULT LLevelMeter::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                const char16_t* idText)
{
    ForgetOwnHandler(m_handler, distributor, idText);
    return LControl::UnregisterForNotification(distributor, idText);
}

} // namespace QL
