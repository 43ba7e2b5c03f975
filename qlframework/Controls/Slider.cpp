// The slider: the generated thumb, its place on the track, thumb drags with
// deferred outside values, paging toward a held press, keys and the wheel.
#include <ql/Slider.h>

#include <ql/ApplicationServices.h>
#include <ql/Button.h>
#include <ql/ConditionEdges.h>
#include <ql/ControlFactory.h>
#include <ql/DeferredValue.h>
#include <ql/Holder.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/RootWindow.h>
#include <ql/ValueStepKeys.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

// The elapsed-time clock is a sum of doubles: a delay that has run to within
// a nanosecond has run.
constexpr double kTimeEps = 1e-9;

PointL RoundedOrigin(const LControl& c)
{
    return PointL{Geometry::DoubleToInt(c.GetRect().x), Geometry::DoubleToInt(c.GetRect().y)};
}

double Distance(const PointL& a, const PointL& b)
{
    // The coordinates are widened to double before the subtraction, which keeps far apart points
    // from overflowing an int.
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

} // namespace

LSlider::LSlider(const RCPtr<LControl>& parent, const WString& name) : LPanel(parent, name) {}

LSlider::~LSlider() = default;

double LSlider::Now()
{
    return GetApplicationServices().GetElapsedSeconds();
}

// --- Set-up ----------------------------------------------------------------------------

RCPtr<LControlDescriptor> LSlider::ThumbDescriptor() const
{
    // The hidden thumbStart control is both the start of the track and the pattern for the thumb.
    // Without it, its descriptor or its layout the result is null, and Initialize then creates no
    // thumb.
    if (!m_thumbStart || !m_thumbStart->GetDescriptor() || !m_thumbStart->GetLayout())
        return nullptr;
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (!factory)
        return nullptr;
    // The thumb is placed by absolute positions alone.
    const RCPtr<LLayoutDescriptor> layout = m_thumbStart->GetLayout()->Clone();
    // MoveThumbTo changes PositionAbs alone. Docking, an anchor or a relative part copied from the
    // pattern would go on acting on the position and shift the thumb off the track.
    for (LPositionRules* rule : {&layout->XPosition, &layout->YPosition}) {
        rule->IsDocked = false;
        rule->PlacementAnchor = 0;
        rule->PositionRel = 0;
    }
    layout->TabStop = 0;
    return factory->CloneControlDescriptor(m_thumbStart->GetDescriptor(), ConstRCPtr<LLayoutDescriptor>(layout),
                                           WString(u"thumb"));
}

QLRESULT LSlider::Initialize()
{
    if (Failed(LPanel::Initialize()))
        return E_FAIL;
    const RCPtr<LControl> self(this);
    if (!m_handler)
        m_handler = LNotificationHandler<LSlider>::Create(this);
    m_thumbEnd = FindChild(WString(u"thumbEnd"));
    // ThumbDescriptor reads m_thumbStart, so this lookup has to come before it.
    m_thumbStart = FindChild(WString(u"thumbStart"));
    if (const RCPtr<LControlDescriptor> descriptor = ThumbDescriptor()) {
        const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
        const RCPtr<LControl> thumb =
            factory->CreateControlFromDescriptor(ConstRCPtr<LControlDescriptor>(descriptor), ConstRCPtr<LControl>(self));
        // A pattern that yields something other than a button leaves m_thumb null, and the slider
        // then keeps its value without showing a thumb.
        m_thumb = RCPtr<LButton>(dynamic_cast<LButton*>(thumb.Get()));
        if (m_thumb) {
            m_thumb->SetVisible(true);
            const RCPtr<LNotificationDistributor> source(m_thumb);
            m_handler->AddHandler(&LSlider::OnThumbMove, source, NID_MOUSE_MOVE);
            m_handler->AddHandler(&LSlider::OnThumbDrag, source, NID_LEFT_DRAG_CONDITION_CHANGE);
            m_thumb->SetPressedWhenAway(true);
        }
    }
    PlaceThumb();
    LPanel::SetValueRange(0, 127, kMappingLinear);
    // Both the thumb drag and the paging in OnConditionsChanged hang on the left-drag condition;
    // without a threshold the press need not travel first.
    SetDragThreshold(0);
    return S_OK;
}

QLRESULT LSlider::AddChild(const RCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor)
{
    // Only a child named thumb that comes without a descriptor is treated specially: it gets one
    // derived from thumbStart. Everything else goes to the panel unchanged.
    if (!child || descriptor || child->GetName() != WString(u"thumb"))
        return LPanel::AddChild(child, descriptor);
    const RCPtr<LControlDescriptor> own = ThumbDescriptor();
    const QLRESULT result = LPanel::AddChild(child, ConstRCPtr<LControlDescriptor>(own));
    if (Succeeded(result))
        child->SetVisible(true);
    return result;
}

QLRESULT LSlider::OnDescriptorApplied()
{
    const QLRESULT result = LPanel::OnDescriptorApplied();
    // The two markers only give the ends of the track, so they are hidden, but their rectangles
    // remain in use.
    if (m_thumbEnd)
        m_thumbEnd->SetVisible(false);
    if (m_thumbStart) {
        m_thumbStart->SetVisible(false);
        const RectD& r = m_thumbStart->GetRect();
        const RCPtr<LLayoutDescriptor>& layout = m_thumbStart->GetLayout();
        const float ax = layout ? layout->XPosition.PlacementAnchor : 0.0f;
        const float ay = layout ? layout->YPosition.PlacementAnchor : 0.0f;
        // The grab point is the spot of the thumb that paging brings under the pointer. An anchor
        // of 0 means the centre: a width of 20 gives 10, while an anchor of 0.25 gives 5.
        m_grabPoint = PointL{Geometry::DoubleToInt(ax != 0 ? ax * r.width : r.width / 2),
                             Geometry::DoubleToInt(ay != 0 ? ay * r.height : r.height / 2)};
    }
    PlaceThumb();
    return result;
}

// --- Value and the thumb's place ----------------------------------------------------------

double LSlider::SetValue(double normalized)
{
    // NaN is turned away before the drag test, so it can neither become the value nor be stored as
    // a deferred one.
    if (std::isnan(normalized))
        return GetValue();
    // During a thumb drag an outside value is stored and the current one returned; OnThumbDrag
    // takes up the stored one at the end.
    if (m_dragging) {
        m_deferredValue = normalized;
        return GetValue();
    }
    const RCPtr<LControl> self(this);
    LPanel::SetValue(normalized);
    PlaceThumb();
    return GetValue();
}

void LSlider::CheckOffscreenSurfaceSize()
{
    LPanel::CheckOffscreenSurfaceSize();
    // A thumb that was not there at initialization is picked up by name here. It is then placed
    // again, because a change of size may have moved the ends of the track.
    if (!m_thumb)
        m_thumb = RCPtr<LButton>(dynamic_cast<LButton*>(FindChild(WString(u"thumb")).Get()));
    if (m_thumb)
        PlaceThumb();
}

bool LSlider::TrackEnds(PointL& p0, PointL& p1) const
{
    if (!m_thumbStart)
        return false;
    p0 = RoundedOrigin(*m_thumbStart);
    // Without an end the track has no length.
    p1 = m_thumbEnd ? RoundedOrigin(*m_thumbEnd) : p0;
    return true;
}

PointL LSlider::ThumbPosition() const
{
    return m_thumb ? RoundedOrigin(*m_thumb) : PointL{};
}

void LSlider::MoveThumbTo(const PointL& position)
{
    if (!m_thumb || !m_thumb->GetLayout())
        return;
    for (int32_t axis = 0; axis < 2; ++axis) {
        LPositionRules rule;
        LSizeRules size;
        // The rules are read back for each axis so that only the absolute position changes and the
        // size stays as it is.
        m_thumb->GetLayout()->GetAxisPlacement(axis, rule, size);
        rule.PositionAbs = axis == 0 ? position.x : position.y;
        m_thumb->SetAxisPlacement(axis, rule, size);
    }
}

void LSlider::PlaceThumb()
{
    PointL p0, p1;
    // A dragged thumb is left to the pointer, so the value does not move it.
    if (m_dragging || !m_thumb || !TrackEnds(p0, p1))
        return;
    const double v = GetValue();
    // The thumb stands on the straight line between the ends, which may run in any direction. With
    // ends (10, 100) and (10, 0) a value of 0.25 gives y = 100 - 25 = 75, so this slider grows
    // upward.
    const PointL target{p0.x + Geometry::DoubleToInt((double(p1.x) - p0.x) * v),
                        p0.y + Geometry::DoubleToInt((double(p1.y) - p0.y) * v)};
    if (target != ThumbPosition())
        MoveThumbTo(target);
}

void LSlider::ThumbToValue()
{
    PointL p0, p1;
    if (!TrackEnds(p0, p1))
        return;
    // A track without length holds only value 0.
    const double length = Distance(p0, p1);
    // The value is the share of the track between its start and the thumb: at (10, 75) on a track
    // from (10, 100) to (10, 0) it is 25 / 100 = 0.25. The panel's method is called because the
    // slider's own SetValue would defer the value during the drag.
    LPanel::SetValue(length > 0 ? Distance(ThumbPosition(), p0) / length : 0.0);
    PlaceThumb();
}

PointL LSlider::ConstrainToTrack(const PointL& point) const
{
    PointL p0, p1;
    if (!TrackEnds(p0, p1))
        return point;
    const PointL thumb = ThumbPosition();
    PointL r;
    // Upright and level tracks are handled apart because the slope formula below would divide by
    // zero for them. A track without length also lands here, and the clamp then holds the thumb at
    // its start.
    if (p0.x == p1.x) {
        r = PointL{thumb.x, point.y};
    } else if (p0.y == p1.y) {
        r = PointL{point.x, thumb.y};
    } else {
        // The foot of the perpendicular from the point onto the line.
        const float m = float(p1.y - p0.y) / float(p1.x - p0.x);
        const float b = float(p0.y) - float(p0.x) * m;
        // With ends (0, 0) and (100, 50) the slope is 0.5 and b is 0. The point (40, 40) gives x =
        // (40 + 80) / 2.5 = 48 and then y = 24. Taking y from the rounded x keeps the result close
        // to the line.
        const float x = (float(point.y) + float(point.x) / m - b) / (m + 1.0f / m);
        r.x = Geometry::FloatToInt(x);
        r.y = Geometry::FloatToInt(m * float(r.x) + b);
    }
    // The ends are sorted for each axis because a track may run leftward or upward, and std::clamp
    // needs its lower bound first.
    r.x = std::clamp(r.x, std::min(p0.x, p1.x), std::max(p0.x, p1.x));
    r.y = std::clamp(r.y, std::min(p0.y, p1.y), std::max(p0.y, p1.y));
    return r;
}

// --- Thumb drag ------------------------------------------------------------------------------

int32_t LSlider::OnThumbDrag(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    auto* param = dynamic_cast<LConditionsParam*>(notification->GetData().Get());
    if (!param || !m_thumb)
        return 1;
    const RCPtr<LControl> self(this);
    const ConditionEdges edges(*param);
    if (edges.CameOn(kCondLeftDrag)) {
        m_dragging = true;
        const PointL thumb = ThumbPosition();
        // The offset from the thumb's origin to the pointer is kept so that the thumb does not
        // jump when it is grabbed.
        m_grabOffset = PointL{Geometry::DoubleToInt(param->Point.x) - thumb.x,
                              Geometry::DoubleToInt(param->Point.y) - thumb.y};
        // A value of -1 lies outside the normalized range and replaces whatever an earlier drag
        // left behind.
        m_deferredValue = -1.0;
        // Listeners hear of the capture once the drag state is complete, and of its end only after
        // a deferred value has been applied, so the pair encloses the whole change.
        SendNotification(NID_VALUE_CHANGE_CAPTURE, RCPtr<LRefCountedObject>(new LHolder<bool>(true)));
    } else if (edges.WentOff(kCondLeftDrag)) {
        // The flag is cleared first because PlaceThumb does nothing while it is set.
        m_dragging = false;
        if (const std::optional<double> deferred = TakeDeferredValue(m_deferredValue, m_applyDeferredValue)) {
            LPanel::SetValue(*deferred);
            PlaceThumb();
        }
        SendNotification(NID_VALUE_CHANGE_CAPTURE, RCPtr<LRefCountedObject>(new LHolder<bool>(false)));
    }
    return 1;
}

int32_t LSlider::OnThumbMove(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    auto* param = dynamic_cast<LPointParam*>(notification->GetData().Get());
    if (!param || !m_dragging || !m_thumb)
        return 1;
    const RCPtr<LControl> self(this);
    // The pointer in the slider's content, as the grab offset was measured.
    const PointL thumb = ThumbPosition();
    // The move is relative to the thumb, so the thumb's position is added and the grab offset
    // removed: a thumb at 40, a pointer at 12 and an offset of 5 give 47. The sum is made in 64
    // bits and clamped, so it cannot wrap around.
    const PointL pointer{int32_t(std::clamp<int64_t>(int64_t{param->X} + thumb.x - m_grabOffset.x, INT32_MIN, INT32_MAX)),
                         int32_t(std::clamp<int64_t>(int64_t{param->Y} + thumb.y - m_grabOffset.y, INT32_MIN, INT32_MAX))};
    const PointL target = ConstrainToTrack(pointer);
    if (target != thumb) {
        MoveThumbTo(target);
        ThumbToValue();
    }
    return 1;
}

// --- Paging -------------------------------------------------------------------------------------

PointL LSlider::OwnToContent(const PointD& own) const
{
    // Child rectangles, and with them the track ends, lie in scrolled content coordinates; a point
    // in the slider's own coordinates must be converted before it is compared with them.
    const RectD client = GetClientRect(-1);
    return PointL{Geometry::DoubleToInt(own.x - client.x + GetScrollOffset().x),
                  Geometry::DoubleToInt(own.y - client.y + GetScrollOffset().y)};
}

void LSlider::PageToward(const PointL& point)
{
    PointL p0, p1;
    if (!TrackEnds(p0, p1))
        return;
    // Removing the grab point turns the pointer's place into the origin the thumb should have.
    const PointL target{point.x - m_grabPoint.x, point.y - m_grabPoint.y};
    const double length = Distance(p0, p1);
    const double t = length > 0 ? Distance(target, p0) / length : 0.0;
    const double value = GetValue();
    // A step never passes the target. With a value of 0.2, a page step of 0.1 and the target ahead
    // at 0.8 the result is 0.3; with the target at 0.25 it is 0.25. Further repeats then stay
    // there.
    const double next = Distance(ThumbPosition(), p0) <= Distance(target, p0) ? std::min(t, value + m_pageStep)
                                                                                : std::max(t, value - m_pageStep);
    LPanel::SetValue(next);
    PlaceThumb();
}

void LSlider::OnIdle()
{
    LPanel::OnIdle();
    if (!m_paging)
        return;
    const RCPtr<LControl> self(this);
    const double now = Now();
    const double elapsed = now - m_pagingLastTick;
    // The tick is renewed before the tests below, so a pause is dropped from the countdown instead
    // of being charged when the pointer returns.
    m_pagingLastTick = now;
    const RCPtr<LRootWindow> root = GetRootWindow();
    // Time with the pointer away from the slider does not count.
    if (!root || (GetConditions() & kCondHoverOrHighlighted) == 0 || !IsEnabled(true))
        return;
    m_pagingCountdown -= elapsed;
    if (m_pagingCountdown > kTimeEps)
        return;
    m_pagingCountdown = kPagingInterval;
    // The cursor is read again for each step, so paging follows a pointer that moves while the
    // button is held.
    const PointL own = ConvertPointFromControl(nullptr, root->GetCursorPosition());
    PageToward(OwnToContent(PointD{double(own.x), double(own.y)}));
}

// --- Conditions: paging, focus and looks ------------------------------------------------------

void LSlider::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LPanel::OnConditionsChanged(param);
    if (!param)
        return;
    const RCPtr<LControl> self(this);
    const ConditionEdges edges(*param);
    // A disabled slider ignores the press, but the end of a drag is handled in either state, so
    // paging cannot outlast the button.
    if (edges.CameOn(kCondLeftDrag) && IsEnabled(true)) {
        m_paging = true;
        if (!m_pagingIdleHeld) {
            m_pagingIdleHeld = true;
            StartIdleNotifications();
        }
        m_pagingLastTick = Now();
        m_pagingCountdown = kPagingDelay;
        // The first step comes with the press itself.
        PageToward(OwnToContent(PointD{param->Point.x - GetRect().x, param->Point.y - GetRect().y}));
    } else if (edges.WentOff(kCondLeftDrag)) {
        m_paging = false;
        // The flag matches one stop to each start, and a release without paging stops nothing.
        if (m_pagingIdleHeld) {
            m_pagingIdleHeld = false;
            StopIdleNotifications();
        }
    }
    const bool enabled = (edges.after & kCondEnabled) != 0;
    if (edges.WentOff(kCondContainsFocus)) {
        // After the focus is gone the release of a held key may not arrive here, so the key-up
        // notification is sent now and listeners are not left waiting for it.
        if (m_keyHeld) {
            m_keyHeld = false;
            SendNotification(NID_VALUE_CHANGE_KEY_UP);
        }
        // Look 0 is the plain state, 1 the focused one and 2 the disabled one. Focus changes are
        // tested first, so a notification that changes both focus and enabling selects a look
        // once.
        SelectLook(enabled ? 0 : 2);
    } else if (edges.CameOn(kCondContainsFocus)) {
        SelectLook(1);
    } else if (((edges.before ^ edges.after) & kCondEnabled) != 0) {
        // With focus unchanged, enabling picks look 1 if the slider still contains the focus and
        // look 0 if not.
        SelectLook(!enabled ? 2 : (edges.after & kCondContainsFocus) != 0 ? 1 : 0);
    }
}

// --- Keys and the wheel ---------------------------------------------------------------------------

QLRESULT LSlider::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return E_INVALIDARG;
    const QLRESULT result = ValueStepKeys::HandleKey(*this, m_keyHeld, key);
    // S_FALSE means the step keys had no use for the key, so the panel gets it; any other result,
    // failures included, goes back to the caller.
    return result == S_FALSE ? LPanel::ProcessKey(key) : result;
}

QLRESULT LSlider::HandleMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    // The helper's result is returned as it is; unlike a key, a wheel turn is not passed on to the
    // panel.
    return ValueStepKeys::HandleWheel(*this, param);
}

QLRESULT LSlider::HandleMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    return ValueStepKeys::HandleWheel(*this, param);
}

// --- Notifications ----------------------------------------------------------------------------------

void LSlider::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // The slider's own handler comes first, and the panel receives only what it leaves.
    if (!OfferToOwnHandler(m_handler, *this, sender, notification))
        LPanel::Receive(sender, notification);
}

QLRESULT LSlider::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                            const char16_t* idText)
{
    // The own handler drops its entry before the panel does, and the caller sees the panel's
    // result.
    ForgetOwnHandler(m_handler, distributor, idText);
    return LPanel::UnregisterForNotification(distributor, idText);
}

} // namespace QL
