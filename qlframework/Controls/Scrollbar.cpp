// The scroll bar: binding of its parts, thumb size and position, thumb
// drags with deferred outside values, button steps, channel paging with its
// look, and navigation keys.
#include <ql/Scrollbar.h>

#include <ql/ApplicationServices.h>
#include <ql/Button.h>
#include <ql/ConditionEdges.h>
#include <ql/DeferredValue.h>
#include <ql/KeyCode.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/RootWindow.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

// The elapsed-time clock is a sum of doubles: a delay that has run to within
// a nanosecond has run.
constexpr double kTimeEps = 1e-9;

// Axis 0 reads x and any other value reads y, so one set of formulas serves both orientations.
double PositionOf(const LControl& c, int32_t axis)
{
    return axis == 0 ? c.GetRect().x : c.GetRect().y;
}

double ClientOffsetOf(const LControl& c, int32_t axis)
{
    const RectD client = c.GetClientRect(-1);
    return axis == 0 ? client.x : client.y;
}

// Where a child's origin lies in its parent's own coordinates, in whole pixels.
PointL OriginInParent(const LControl& child)
{
    // A child's rectangle lies in the parent's scrolled content, so the parent's scroll offset
    // comes off and the origin of its client area goes on. Without a parent the rectangle's own
    // origin is the answer. The sum is made in doubles and converted once, so fractions do not add
    // up to an extra pixel.
    const RCPtr<LControl>& parent = child.GetParent();
    if (!parent)
        return PointL{Geometry::DoubleToInt(child.GetRect().x), Geometry::DoubleToInt(child.GetRect().y)};
    const RectD client = parent->GetClientRect(-1);
    return PointL{Geometry::DoubleToInt(child.GetRect().x - parent->GetScrollOffset().x + client.x),
                  Geometry::DoubleToInt(child.GetRect().y - parent->GetScrollOffset().y + client.y)};
}

// One row ties a key code to its bit in the key mask, the orientation it works in and the move it
// makes. The step value 3 has a second effect in OnSiblingKey: that row is compared as a whole
// key, modifiers included.
struct KeyRule
{
    uint32_t code;
    uint32_t bit;
    int32_t orientation;  // 1 vertical, 0 horizontal, -1 either
    int32_t step;         // -1/+1 line, -2/+2 page, 0 to the start, 3 to the end
};

// OnSiblingKey stops at the first row whose code matches, so a code may appear only once; a second
// row for it would never be reached.
constexpr KeyRule kKeyRules[] = {
    {0x20260000u, LScrollbar::kKeyUp, 1, -1},       {0x20280000u, LScrollbar::kKeyDown, 1, 1},
    {0x20250000u, LScrollbar::kKeyLeft, 0, -1},     {0x20270000u, LScrollbar::kKeyRight, 0, 1},
    {0x20210000u, LScrollbar::kKeyPageUp, 1, -2},   {0x20220000u, LScrollbar::kKeyPageDown, 1, 2},
    {0x20240000u, LScrollbar::kKeyHome, -1, 0},     {0x20230000u, LScrollbar::kKeyEnd, -1, 3},
};

} // namespace

LScrollbar::LScrollbar(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name)
{
    // The base method is called directly because there is no thumb to place yet and no earlier
    // value to carry over into the range.
    LControl::SetValueRange(0, 100, kMappingLinear);
}

LScrollbar::~LScrollbar() = default;

double LScrollbar::Now()
{
    return GetApplicationServices().GetElapsedSeconds();
}

RCPtr<LControl> LScrollbar::Channel() const
{
    return FindChild(WString(u"channel"));
}

// --- Set-up ------------------------------------------------------------------------

QLRESULT LScrollbar::Initialize()
{
    if (Failed(LControl::Initialize()))
        return E_FAIL;
    // SetKeyMask may have created the handler already; making a second one would lose the
    // registrations held by the first.
    if (!m_handler)
        m_handler = LNotificationHandler<LScrollbar>::Create(this);
    if (const RCPtr<LControl> channel = Channel()) {
        const RCPtr<LNotificationDistributor> source(channel);
        m_handler->AddHandler(&LScrollbar::OnChannelDrag, source, NID_LEFT_DRAG_CONDITION_CHANGE);
        m_handler->AddHandler(&LScrollbar::OnChannelHover, source, NID_HOVER_CONDITION_CHANGE);
        const RCPtr<LControl> thumb = channel->FindChild(WString(u"thumb"));
        // The cast leaves m_thumb null when the part is absent or is not a button. The geometry
        // and drag methods test for that, so a bar without a thumb still keeps its value.
        m_thumb = RCPtr<LButton>(dynamic_cast<LButton*>(thumb.Get()));
        if (m_thumb) {
            const RCPtr<LNotificationDistributor> thumbSource(m_thumb);
            m_handler->AddHandler(&LScrollbar::OnThumbMove, thumbSource, NID_MOUSE_MOVE);
            m_handler->AddHandler(&LScrollbar::OnThumbDrag, thumbSource, NID_LEFT_DRAG_CONDITION_CHANGE);
            // The pointer may leave the thumb in the middle of a drag, for instance when it is
            // held at the end of its channel, and the thumb should still look pressed then.
            m_thumb->SetPressedWhenAway(true);
        }
    }
    RCPtr<LButton> buttons[2];
    const char16_t* names[2] = {u"dec", u"inc"};
    for (int i = 0; i < 2; ++i) {
        const RCPtr<LControl> found = FindChild(WString(names[i]));
        buttons[i] = RCPtr<LButton>(dynamic_cast<LButton*>(found.Get()));
        if (!buttons[i])
            continue;
        m_handler->AddHandler(&LScrollbar::OnButtonRepeat, RCPtr<LNotificationDistributor>(buttons[i]),
                              NID_BUTTON_AUTOREPEAT);
        // Steps come from the auto-repeat notification alone, so without this switch a press on
        // the button would not reach OnButtonRepeat.
        buttons[i]->SetAutoRepeat(true);
    }
    if (buttons[0] && buttons[1]) {
        // The larger offset between the two buttons decides the orientation, and a tie counts as
        // vertical. With dec at (0, 0) and inc at (0, 180) the test is 0 <= 180, so the bar is
        // vertical; with inc at (180, 0) it is 180 <= 0, so it is horizontal. If either button is
        // missing, m_vertical keeps the value it had.
        const RectD& dec = buttons[0]->GetRect();
        const RectD& inc = buttons[1]->GetRect();
        m_vertical = (inc.x - dec.x) <= (inc.y - dec.y);
    }
    UpdateGeometry();
    // This turns on all eight mask bits and replaces any mask set before initialization.
    SetKeyMask(0xFF);
    return S_OK;
}

QLRESULT LScrollbar::OnDescriptorApplied()
{
    // Neither the bar nor its parts take the focus; keys arrive as sibling key notifications
    // instead.
    SetNotFocusable(true);
    for (const char16_t* name : {u"dec", u"inc", u"channel"})
        if (const RCPtr<LControl> part = FindChild(WString(name)))
            part->SetNotFocusable(true);
    if (m_thumb) {
        m_thumb->SetNotFocusable(true);
        // The thumb's size across the bar becomes its least length along it, so it never shrinks
        // below a square. This has to be read before UpdateGeometry, which uses it as the lower
        // bound.
        m_minThumbLength = m_vertical ? m_thumb->GetRect().width : m_thumb->GetRect().height;
    }
    UpdateGeometry();
    return S_OK;
}

QLRESULT LScrollbar::SetKeyMask(uint32_t mask)
{
    // Bits above the low eight are dropped and reported, but the rest still takes effect: a mask
    // of 0x103 stores 0x03 and returns E_INVALIDARG.
    m_keyMask = mask & 0xFFu;
    // The key handlers are registered once, with the first mask that is not zero. Later calls only
    // change m_keyMask, which OnSiblingKey reads for each key, so a mask of 0 silences the keys
    // without removing the handlers.
    if (m_keyMask != 0 && !m_keysRegistered) {
        if (!m_handler)
            m_handler = LNotificationHandler<LScrollbar>::Create(this);
        if (const RCPtr<LControl> parent = GetParent())
            m_handler->AddHandler(&LScrollbar::OnSiblingKey, parent, NID_SIBLING_KEY);
        m_handler->RegisterDirectHandler(&LScrollbar::OnSiblingKey, NID_SIBLING_KEY);
        m_keysRegistered = true;
    }
    return (mask & ~0xFFu) != 0 ? E_INVALIDARG : S_OK;
}

// --- Value ----------------------------------------------------------------------------

double LScrollbar::SetValue(double normalized)
{
    // During a thumb drag the pointer owns the value. An outside value is only stored, a later one
    // replacing an earlier one, and the caller gets the current value back. OnThumbDrag looks at
    // the stored value when the drag ends.
    if (m_dragging) {
        m_deferredValue = normalized;
        return GetValue();
    }
    // The extra reference keeps this object alive until the thumb has been placed, even if a
    // listener to the value change drops the last other one.
    const RCPtr<LControl> self(this);
    LControl::SetValue(std::clamp(normalized, 0.0, 1.0));
    UpdateThumbPosition();
    return GetValue();
}

QLRESULT LScrollbar::SetValueRange(double minimum, double maximum, int32_t mapping)
{
    // The mapped value must be read while the old range still holds, so that it survives the
    // change. In a linear range of 0 to 100 a normalized 0.5 maps to 50; after a change to 0 to
    // 200 the bar stands at 0.25. A value outside the new range ends at the nearer limit through
    // the clamp in SetValue.
    const double mapped = NormalizedToValue(GetValue());
    const QLRESULT result = LControl::SetValueRange(minimum, maximum, mapping);
    SetValue(ValueToNormalized(mapped));
    return Failed(result) ? E_INVALIDARG : S_OK;
}

// --- Geometry ------------------------------------------------------------------------

void LScrollbar::CheckOffscreenSurfaceSize()
{
    LControl::CheckOffscreenSurfaceSize();
    UpdateGeometry();
}

void LScrollbar::UpdateGeometry()
{
    if (!m_thumb)
        return;
    // Thumb positions count from the start of the channel's client area, which is why
    // m_channelStart is 0. m_channelOrigin is where that area begins inside the scroll bar, and
    // OnThumbMove subtracts it from the pointer. Without a channel the last measures stay in use.
    if (const RCPtr<LControl> channel = Channel()) {
        const int32_t axis = GetAxis();
        const RectD client = channel->GetClientRect(-1);
        m_channelOrigin = PositionOf(*channel, axis) + (axis == 0 ? client.x : client.y);
        m_channelStart = 0;
        m_channelEnd = axis == 0 ? client.width : client.height;
    }
    UpdateThumbSize();
}

void LScrollbar::UpdateThumbSize()
{
    if (!m_thumb || !m_thumb->GetLayout())
        return;
    // The length is the thumb's share of the channel, at least m_minThumbLength, rounded to a
    // whole pixel. In a channel of 180 with a minimum of 16, a fraction of 0.25 gives 45, while
    // 0.05 gives 9 and is raised to 16.
    m_thumbLength = std::trunc(std::max(m_minThumbLength, (m_channelEnd - m_channelStart) * m_thumbFraction) + 0.5);
    LPositionRules position;
    LSizeRules size;
    // The present rules are read first so that only the absolute size changes and the position
    // rules go back as they were.
    m_thumb->GetLayout()->GetAxisPlacement(GetAxis(), position, size);
    size.SizeAbs = Geometry::RoundHalfAwayFromZero(m_thumbLength);
    m_thumb->SetAxisPlacement(GetAxis(), position, size);
    // A new length changes the travel, so the same value now belongs to another position.
    UpdateThumbPosition();
}

double LScrollbar::ThumbPosition() const
{
    return m_thumb ? PositionOf(*m_thumb, GetAxis()) : 0.0;
}

double LScrollbar::Travel() const
{
    // This is the distance the thumb's start can move. It turns negative when the minimum thumb
    // length exceeds the channel: a channel of 10 and a thumb of 16 give -6.
    return m_channelEnd - m_channelStart - m_thumbLength;
}

void LScrollbar::SetThumbPosition(double position)
{
    if (!m_thumb || !m_thumb->GetLayout())
        return;
    LPositionRules rule;
    LSizeRules size;
    m_thumb->GetLayout()->GetAxisPlacement(GetAxis(), rule, size);
    rule.PositionAbs = position;
    m_thumb->SetAxisPlacement(GetAxis(), rule, size);
}

void LScrollbar::UpdateThumbPosition()
{
    // While a drag is on, the thumb follows the pointer and must not be pulled back to the rounded
    // place of its value.
    if (m_dragging || !m_thumb)
        return;
    // With a channel of 180, a thumb of 45 and a value of 0.5 the travel is 135, and 67.5 rounds
    // to 68. An unchanged position is not written again, which spares a needless layout change.
    const double position = Geometry::RoundHalfAwayFromZero(Travel() * GetValue() + m_channelStart);
    if (position != ThumbPosition())
        SetThumbPosition(position);
}

void LScrollbar::ThumbToValue()
{
    // A thumb that fills its channel has no travel: it stands at the start.
    const double travel = Travel();
    // This is the inverse of UpdateThumbPosition: a thumb at 27 with a travel of 135 gives 0.2.
    const double value = travel > 0 ? std::clamp((ThumbPosition() - m_channelStart) / travel, 0.0, 1.0) : 0.0;
    // OnThumbMove calls this during a drag, when the bar's own SetValue would only store the
    // value, so the base method is used. The thumb update after it takes effect only if the drag
    // has ended in the meantime.
    LControl::SetValue(value);
    UpdateThumbPosition();
}

// --- Thumb drag ---------------------------------------------------------------------------

int32_t LScrollbar::OnThumbDrag(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    auto* param = dynamic_cast<LConditionsParam*>(notification->GetData().Get());
    if (!param || !m_thumb)
        return 1;
    const RCPtr<LControl> self(this);
    const ConditionEdges edges(*param);
    if (edges.CameOn(kCondLeftDrag)) {
        m_dragging = true;
        // The grab offset is the distance from the thumb's origin to the pointer. Subtracting it
        // on every move keeps the same spot of the thumb under the pointer, so the thumb does not
        // jump when the drag begins.
        m_grabOffset = PointL{Geometry::DoubleToInt(param->Point.x - m_thumb->GetRect().x),
                              Geometry::DoubleToInt(param->Point.y - m_thumb->GetRect().y)};
    } else if (edges.WentOff(kCondLeftDrag)) {
        // The flag must fall before the deferred value is applied, or UpdateThumbPosition would
        // return at once and leave the thumb where it was dropped.
        m_dragging = false;
        if (const std::optional<double> deferred = TakeDeferredValue(m_deferredValue, m_applyDeferredValue)) {
            LControl::SetValue(*deferred);
            UpdateThumbPosition();
        }
    }
    return 1;
}

int32_t LScrollbar::OnThumbMove(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    auto* param = dynamic_cast<LPointParam*>(notification->GetData().Get());
    const RCPtr<LControl> channel = Channel();
    if (!param || !m_dragging || !m_thumb || !channel)
        return 1;
    const RCPtr<LControl> self(this);
    const int32_t axis = GetAxis();
    const PointL thumbAt = OriginInParent(*m_thumb);
    const PointL channelAt = OriginInParent(*channel);
    // The move arrives relative to the thumb, so the origins of thumb and channel are added to
    // reach the scroll bar's coordinates. The 64-bit sum cannot overflow on extreme pointer
    // values.
    const int64_t pointer = axis == 0 ? int64_t{param->X} + thumbAt.x + channelAt.x
                                      : int64_t{param->Y} + thumbAt.y + channelAt.y;
    // The offsets come off again to give a position in the channel. Without insets, with the
    // channel at 16, the thumb at 40, the pointer at 12 and a grab offset of 10, the pointer sum
    // is 68 and the new position 68 - 16 - 10 = 42.
    double position = static_cast<double>(pointer) - Geometry::RoundHalfAwayFromZero(m_channelOrigin) -
                      ClientOffsetOf(*this, axis) - (axis == 0 ? m_grabOffset.x : m_grabOffset.y);
    if (position < m_channelStart)
        position = m_channelStart;
    if (position > m_channelEnd - m_thumbLength)
        position = m_channelEnd - m_thumbLength;
    if (position != ThumbPosition()) {
        SetThumbPosition(position);
        ThumbToValue();
    }
    return 1;
}

// --- Buttons ---------------------------------------------------------------------------------

int32_t LScrollbar::OnButtonRepeat(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    const auto* button = dynamic_cast<const LControl*>(sender.Get());
    if (!button)
        return 1;
    const RCPtr<LControl> self(this);
    // Both buttons share this handler and are told apart by name. SetValue clamps the result, so a
    // repeat at either end changes nothing.
    if (button->GetName() == WString(u"dec"))
        SetValue(GetValue() - m_lineStep);
    else if (button->GetName() == WString(u"inc"))
        SetValue(GetValue() + m_lineStep);
    return 1;
}

// --- Channel paging ----------------------------------------------------------------------------

int32_t LScrollbar::HitTestChannel(const PointL& point) const
{
    if (!m_thumb)
        return kPageNone;
    const double p = GetAxis() == 0 ? point.x : point.y;
    const double thumb = ThumbPosition();
    // Both stretches include their borders, and the thumb covers only what lies strictly between
    // them. With the thumb at 68, a length of 45 and a channel end of 180, 0 to 68 pages back, 113
    // to 180 pages forward, and 69 to 112 does neither.
    if (m_channelStart <= p && p <= thumb)
        return kPageBefore;
    if (thumb + m_thumbLength <= p && p <= m_channelEnd)
        return kPageAfter;
    return kPageNone;
}

int32_t LScrollbar::PartUnderPointer() const
{
    const RCPtr<LControl> channel = Channel();
    const RCPtr<LRootWindow> root = GetRootWindow();
    if (!channel || !root)
        return kPageNone;
    // The cursor is read afresh rather than taken from a notification, because the thumb moves
    // under a resting pointer while paging runs.
    const PointL own = channel->ConvertPointFromControl(nullptr, root->GetCursorPosition());
    const RectD client = channel->GetClientRect(-1);
    return HitTestChannel(PointL{own.x - Geometry::DoubleToInt(client.x), own.y - Geometry::DoubleToInt(client.y)});
}

void LScrollbar::PageStep(int32_t part)
{
    if (part == kPageBefore)
        SetValue(GetValue() - m_pageStep);
    else if (part == kPageAfter)
        SetValue(GetValue() + m_pageStep);
}

int32_t LScrollbar::OnChannelDrag(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    auto* param = dynamic_cast<LConditionsParam*>(notification->GetData().Get());
    const RCPtr<LControl> channel = Channel();
    if (!param || !channel)
        return 1;
    const RCPtr<LControl> self(this);
    const uint32_t before = param->PreviousConditions;
    const uint32_t after = param->CurrentConditions;
    // Only the press edge starts paging; later notifications with the button still down must not
    // add steps.
    if ((before & kCondLeftPressed) == 0 && (after & kCondLeftPressed) != 0) {
        const RectD client = channel->GetClientRect(-1);
        // The point comes in the scroll bar's content coordinates, so the channel's origin and its
        // client inset are removed to match what HitTestChannel expects.
        const PointL point{Geometry::DoubleToInt(param->Point.x) - Geometry::DoubleToInt(channel->GetRect().x + client.x),
                           Geometry::DoubleToInt(param->Point.y) - Geometry::DoubleToInt(channel->GetRect().y + client.y)};
        const int32_t part = HitTestChannel(point);
        m_pagedPart = part;
        if (part != kPageNone) {
            // The first step comes at once, and the look is updated after it because the step has
            // moved the thumb that bounds the highlighted stretch. The longer wait before repeats
            // is then set up.
            PageStep(part);
            UpdatePagingLook();
            m_pagingLastTick = Now();
            m_pagingCountdown = m_pagingDelay;
            // The flag pairs each start of idle notifications with one stop, even if a second
            // press arrives before the capture is lost.
            if (!m_pagingIdleHeld) {
                m_pagingIdleHeld = true;
                StartIdleNotifications();
            }
        }
    }
    // Paging ends with the loss of the capture, not with the button condition, and only if a part
    // was being paged.
    if ((before & kCondCapture) != 0 && (after & kCondCapture) == 0 && m_pagedPart != kPageNone) {
        m_pagedPart = kPageNone;
        UpdatePagingLook();
        if (m_pagingIdleHeld) {
            m_pagingIdleHeld = false;
            StopIdleNotifications();
        }
    }
    return 1;
}

int32_t LScrollbar::OnChannelHover(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    auto* param = dynamic_cast<LConditionsParam*>(notification->GetData().Get());
    if (!param)
        return 1;
    const bool cameOn = (param->PreviousConditions & kCondHoverOrHighlighted) == 0 &&
                        (param->CurrentConditions & kCondHoverOrHighlighted) != 0;
    if (cameOn) {
        // Time spent outside the channel does not count.
        m_pagingLastTick = Now();
        if (m_pagedPart != kPageNone)
            UpdatePagingLook();
    }
    return 1;
}

void LScrollbar::OnIdle()
{
    if (m_pagedPart == kPageNone)
        return;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> channel = Channel();
    // Paging pauses when the pointer leaves the channel or the pressed stretch. It also ends its
    // run here once the thumb reaches the pointer: the part found then differs from m_pagedPart,
    // so the thumb does not swing back and forth.
    if (!channel || !channel->IsHovered() || PartUnderPointer() != m_pagedPart)
        return;
    const double now = Now();
    m_pagingCountdown -= now - m_pagingLastTick;
    m_pagingLastTick = now;
    if (m_pagingCountdown <= kTimeEps) {
        // The countdown restarts at the full interval instead of carrying over the excess, so a
        // late idle call makes one step and not a burst.
        m_pagingCountdown = m_pagingInterval;
        PageStep(m_pagedPart);
        UpdatePagingLook();
    }
}

void LScrollbar::UpdatePagingLook()
{
    const RCPtr<LControl> channel = Channel();
    if (!channel)
        return;
    const int32_t part = m_pagedPart;
    if (part == kPageNone || !channel->IsHovered() || PartUnderPointer() != part) {
        // The clip regions must go as well, otherwise look 0 would stay cut out of the stretch
        // that was highlighted last.
        channel->ClearLookClipRegions();
        channel->SelectLook(0);
        return;
    }
    const int32_t axis = GetAxis();
    const RectD client = channel->GetClientRect(-1);
    const double offset = axis == 0 ? client.x : client.y;
    const double thumb = ThumbPosition();
    // The region is in the channel's own coordinates, so the client offset is added to both
    // borders. Paging forward with no offset, a thumb at 68, a length of 45 and a channel end of
    // 180 highlights 113 to 180.
    const double from = offset + (part == kPageBefore ? m_channelStart : thumb + m_thumbLength);
    const double to = offset + (part == kPageBefore ? thumb : m_channelEnd);
    const int32_t across = Geometry::DoubleToInt(axis == 0 ? channel->GetRect().height : channel->GetRect().width);
    RectRegion region;
    if (axis == 0)
        region.AddRect(Geometry::DoubleToInt(from), 0, Geometry::DoubleToInt(to), across);
    else
        region.AddRect(0, Geometry::DoubleToInt(from), across, Geometry::DoubleToInt(to));
    // Look 1 is drawn inside the pressed stretch and look 0 everywhere else, so the two never
    // overlap.
    channel->SetLookClipRegion(1, region);
    channel->SetLookClipRegionComplement(0, 1);
    channel->SetLookWeight(1, 1.0f, false);
}

// --- Keys ------------------------------------------------------------------------------------------

int32_t LScrollbar::OnSiblingKey(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    auto* sibling = dynamic_cast<LSiblingKeyParam*>(notification->GetData().Get());
    if (!sibling || !IsVisible(true))
        return 1;
    const KeyCode key = KeyCode::FromWords(sibling->Code, sibling->SideModifiers, 0);
    for (const KeyRule& rule : kKeyRules) {
        // End must match without modifiers, while the other keys compare the code alone and ignore
        // the side modifiers.
        const bool matches = rule.step == 3 ? key == KeyCode::FromWords(rule.code, 0, 0) : sibling->Code == rule.code;
        if (!matches)
            continue;
        // A key that is masked out or meant for the other orientation leaves Result untouched, so
        // it does not pass as used.
        if ((m_keyMask & rule.bit) == 0 || (rule.orientation >= 0 && rule.orientation != (m_vertical ? 1 : 0)))
            return 1;
        const RCPtr<LControl> self(this);
        const double value = GetValue();
        switch (rule.step) {
        case -1: SetValue(value - m_lineStep); break;
        case 1: SetValue(value + m_lineStep); break;
        case -2: SetValue(value - m_pageStep); break;
        case 2: SetValue(value + m_pageStep); break;
        case 0: SetValue(0.0); break;
        default: SetValue(1.0); break;
        }
        sibling->Result = 0;
        return 1;
    }
    return 1;
}

// --- Notifications ---------------------------------------------------------------------------------

void LScrollbar::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // The bar's own handler is asked first, and the base class sees only what it did not take.
    if (!OfferToOwnHandler(m_handler, *this, sender, notification))
        LControl::Receive(sender, notification);
}

QLRESULT LScrollbar::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                               const char16_t* idText)
{
    // A registration may sit with the own handler or the base class, so both are told; the result
    // is the base's.
    ForgetOwnHandler(m_handler, distributor, idText);
    return LControl::UnregisterForNotification(distributor, idText);
}

} // namespace QL
