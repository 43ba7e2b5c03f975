// The knob: film-strip frames chosen by the value, radial and linear drag
// gestures, arrow keys and the wheel, and the focus and disabled pictures.
#include <ql/Knob.h>

#include <ql/ApplicationServices.h>
#include <ql/ConditionEdges.h>
#include <ql/DeferredValue.h>
#include <ql/Holder.h>
#include <ql/Look.h>
#include <ql/ValueStepKeys.h>
#include <ql/VisualPart.h>
#include <ql/WideCRT.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QL {

double LKnob::NormalizeAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360.0;
    // A tiny negative angle rounds up to 360 itself; -0 becomes 0.
    return a >= 360.0 ? 0.0 : a + 0.0;
}

QLRESULT LKnob::Initialize()
{
    const QLRESULT result = LControl::Initialize();
    if (Failed(result))
        return result;
    if (const ConstRCPtr<LStringTable> params = GetDescriptor() ? GetDescriptor()->CreateParams : nullptr) {
        WString text;
        if (params->GetString(WString(u"LINEAR_GESTURE_FULL_RANGE"), text))
            m_fullRangeParam = StrToInt(text.c_str());
        const auto readReal = [&](const char16_t* key, double& field) {
            if (!params->GetString(WString(key), text))
                return;
            const double v = StrToDouble(text.c_str());
            if (std::isfinite(v))
                field = v;
        };
        readReal(u"RADIAL_GESTURE_START_ANGLE", m_startAngle);
        readReal(u"RADIAL_GESTURE_END_ANGLE", m_endAngle);
        readReal(u"FINE_ADJUST_MULTIPLIER", m_fineMultiplier);
    }
    m_radial = m_startAngle != 0 || m_endAngle != 0;
    m_startAngle = NormalizeAngle(m_startAngle);
    m_endAngle = NormalizeAngle(m_endAngle);
    // A multiplier of 0 or below would make the fine steps negative.
    if (!(m_fineMultiplier > 0))
        m_fineMultiplier = kDefaultFineMultiplier;
    m_fullRange = m_fullRangeParam;
    LControl::SetValueRange(0, 127, kMappingLinear);
    return result;
}

QLRESULT LKnob::OnDescriptorApplied()
{
    const QLRESULT result = LControl::OnDescriptorApplied();
    // GetLook answers the active look for an index beyond the list.
    const auto present = [this](int32_t i) { return static_cast<uint32_t>(i) < GetLookCount() && GetLook(i); };
    m_frames = 0;
    while (present(m_frames))
        ++m_frames;
    m_focusLook = present(m_frames + 1) ? m_frames + 1 : -1;
    m_disabledLook = present(m_frames + 2) ? m_frames + 2 : -1;
    if (!IsEnabled(true) && m_disabledLook >= 0)
        ShowLookPicture(m_disabledLook);
    else if (HasFocus() && m_focusLook >= 0)
        ShowLookPicture(m_focusLook);
    m_fullRange = m_fullRangeParam;
    if (!m_radial && m_fullRange == 0 && m_frames > 0)
        m_fullRange = m_frames * Geometry::DoubleToInt(128.0 / m_frames);
    // A multiplier so small that its fine steps cannot be counted (infinitely
    // many, or more than a double counts exactly) would round every value
    // to nonsense: it counts as one at or below 0.
    if (!(m_fullRange / m_fineMultiplier - 1 <= kMaxFineSteps))
        m_fineMultiplier = kDefaultFineMultiplier;
    const RCPtr<LLook> look = GetLook(-1);
    const RectL client = look ? look->GetClientRect()
                              : RectL{0, 0, Geometry::DoubleToInt(GetRect().width), Geometry::DoubleToInt(GetRect().height)};
    m_centre = PointL{client.x + client.width / 2, client.y + client.height / 2};
    OnValueChanged();
    return result;
}

void LKnob::ShowLookPicture(int32_t lookIndex)
{
    ConstRCPtr<LBitmap> bitmap;
    if (const RCPtr<LLook> look = lookIndex >= 0 ? GetLook(lookIndex) : nullptr)
        if (const ConstRCPtr<LVisualPart>& part = look->GetClientPart())
            bitmap = part->GetBitmap();
    for (int32_t i = 0; i < m_frames; ++i)
        SetLookBitmap(bitmap, 0, i, true);
}

// --- Value -----------------------------------------------------------------------------

double LKnob::SetValue(double normalized)
{
    if (std::isnan(normalized))
        return GetValue();
    if (m_dragging) {
        m_deferredValue = normalized;
        return GetValue();
    }
    return LControl::SetValue(normalized);
}

void LKnob::OnValueChanged()
{
    // Without frames there is no look to choose.
    if (m_frames > 0)
        SelectLook(Geometry::DoubleToInt((m_frames - 1) * GetValue()));
}

// --- Gestures ----------------------------------------------------------------------------

void LKnob::RadialGesture(const PointL& point)
{
    const double dx = double(point.x) - m_centre.x;
    const double dy = double(point.y) - m_centre.y;
    if (dx == 0 && dy == 0)
        return;
    double a = NormalizeAngle(std::atan2(dy, dx) * 180.0 / std::numbers::pi + 90.0);
    const double s = m_startAngle;
    double e = m_endAngle;
    if (e <= s)
        e += 360.0;
    if (a <= s)
        a += 360.0;
    double value;
    if (s <= a && a <= e)
        value = (a - s) / (e - s);
    else  // the dead zone: the half next to the start gives 0
        value = a > e + ((s + 360.0) - e) / 2 ? 0.0 : 1.0;
    LControl::SetValue(value);
}

void LKnob::LinearGesture(const PointL& point)
{
    bool ctrl = false, toggled = false;
    const bool fine = GetApplicationServices().GetKeyState(kVirtualKeyCtrl, ctrl, toggled) == S_OK && ctrl;
    int64_t dx = int64_t{point.x} - m_lastPoint.x;
    int64_t dy = int64_t{point.y} - m_lastPoint.y;
    const int64_t trend = (int64_t{point.x} - m_previousPoint.x) - (int64_t{point.y} - m_previousPoint.y);
    // A step right and down (or left and up) mixes raising and lowering:
    // the part against the trend of the last two moves is dropped.
    if (dx > 0 && dy > 0) {
        if (trend > 0 && dy > dx)
            dy = 0;
        else if (trend < 0 && dy < dx)
            dx = 0;
    } else if (dx < 0 && dy < 0) {
        if (trend > 0 && dx < dy)
            dx = 0;
        else if (trend < 0 && dx > dy)
            dy = 0;
    }
    const double n = double(m_fullRange) - 1;
    // A full range of one pixel or less has no steps.
    if (n > 0) {
        const double delta = double(dx - dy) / n * (fine ? m_fineMultiplier : 1.0);
        const double v = std::clamp(GetValue() + delta, 0.0, 1.0);
        double steps = fine ? m_fullRange / m_fineMultiplier - 1 : n;
        if (!(steps > 0))
            steps = n;
        LControl::SetValue(Geometry::RoundHalfAwayFromZero(steps * v) / steps);
    }
    m_previousPoint = m_lastPoint;
    m_lastPoint = point;
}

void LKnob::OnPointerMove(const RCPtr<LPointWithModifiersParam>& param)
{
    if (!param || !m_dragging)
        return;
    const RCPtr<LControl> self(this);
    if (m_radial)
        RadialGesture(param->GetPoint());
    else
        LinearGesture(param->GetPoint());
}

// --- Conditions ------------------------------------------------------------------------------

void LKnob::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    if (!param)
        return;
    const RCPtr<LControl> self(this);
    const ConditionEdges edges(*param);
    if (edges.CameOn(kCondLeftDrag)) {
        // The press point in the knob's own coordinates, as the moves come.
        const PointL press{Geometry::DoubleToInt(param->Point.x - GetRect().x),
                           Geometry::DoubleToInt(param->Point.y - GetRect().y)};
        m_lastPoint = m_previousPoint = press;
        if (m_radial)
            RadialGesture(press);
        m_dragging = true;
        m_deferredValue = -1.0;
        SendNotification(NID_VALUE_CHANGE_CAPTURE, RCPtr<LRefCountedObject>(new LHolder<bool>(true)));
    } else if (edges.WentOff(kCondLeftDrag)) {
        m_dragging = false;
        if (const std::optional<double> deferred = TakeDeferredValue(m_deferredValue, m_applyDeferredValue))
            LControl::SetValue(*deferred);
        SendNotification(NID_VALUE_CHANGE_CAPTURE, RCPtr<LRefCountedObject>(new LHolder<bool>(false)));
    }
    if (((edges.before ^ edges.after) & kCondHasFocus) != 0 && m_focusLook >= 0)
        ShowLookPicture(edges.CameOn(kCondHasFocus) ? m_focusLook : -1);
    if (((edges.before ^ edges.after) & kCondEnabled) != 0 && m_disabledLook >= 0)
        ShowLookPicture(edges.WentOff(kCondEnabled) ? m_disabledLook : -1);
    if (edges.WentOff(kCondHasFocus) && m_keyHeld) {
        m_keyHeld = false;
        SendNotification(NID_VALUE_CHANGE_KEY_UP);
    }
}

// --- Keys and the wheel ---------------------------------------------------------------------------

QLRESULT LKnob::PreProcessKey(const RCPtr<LKeyParam>& key)
{
    return ValueStepKeys::HandleKey(*this, m_keyHeld, key);
}

QLRESULT LKnob::HandleMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    return ValueStepKeys::HandleWheel(*this, param);
}

QLRESULT LKnob::HandleMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    return ValueStepKeys::HandleWheel(*this, param);
}

} // namespace QL
