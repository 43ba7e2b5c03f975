#pragma once
// The arrow keys and wheel turns with which sliders and knobs step their
// mapped value by one unit: Right and Up (key-down, no modifier) raise it,
// Left and Down lower it, and the release of any of the four ends a held
// step; the wheel up or right raises it, any other turn lowers it.
#include <ql/Control.h>
#include <ql/InputParams.h>
#include <ql/KeyCode.h>
#include <ql/NotificationIds.h>

#include <cstdint>

namespace QL::ValueStepKeys {

enum Kind { kNone, kRaise, kLower, kRelease };

constexpr uint32_t kLeft = 0x20250000u, kUp = 0x20260000u, kRight = 0x20270000u, kDown = 0x20280000u;

constexpr Kind Classify(uint32_t code) noexcept
{
    if (code == kRight || code == kUp)
        return kRaise;
    if (code == kLeft || code == kDown)
        return kLower;
    const uint32_t vk = (code & KeyCode::kVirtualKeyMask) >> 16;
    if ((code & (KeyCode::kKeyDown | KeyCode::kNoKey)) == 0 && vk >= 0x25 && vk <= 0x28)
        return kRelease;
    return kNone;
}

// Adds `units` to the control's mapped value through its own SetValue.
inline void StepMapped(LControl& control, double units)
{
    control.SetValue(control.ValueToNormalized(control.NormalizedToValue(control.GetValue()) + units));
}

// A wheel turn: +1 up or right, -1 otherwise; always taken.
inline QLRESULT HandleWheel(LControl& control, const RCPtr<LMouseWheelParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(&control);
    const bool raise = param->Direction == WHEEL_VERTICAL_POSITIVE || param->Direction == WHEEL_HORIZONTAL_POSITIVE;
    StepMapped(control, raise ? 1.0 : -1.0);
    return S_OK;
}

// Steps the control's mapped value for an arrow key and sends the held-key notifications: the first press
// of a held key "NID_VALUE_CHANGE_KEY_DOWN", the release
// "NID_VALUE_CHANGE_KEY_UP", each with the key. S_FALSE for any other key.
inline QLRESULT HandleKey(LControl& control, bool& keyHeld, const RCPtr<LKeyParam>& key)
{
    const Kind kind = key ? Classify(key->Code) : kNone;
    if (kind == kNone)
        return S_FALSE;
    const RCPtr<LControl> self(&control);
    if (kind == kRelease) {
        keyHeld = false;
        control.SendNotification(NID_VALUE_CHANGE_KEY_UP, RCPtr<LRefCountedObject>(key));
        return S_OK;
    }
    StepMapped(control, kind == kRaise ? 1.0 : -1.0);
    if (!keyHeld) {
        keyHeld = true;
        control.SendNotification(NID_VALUE_CHANGE_KEY_DOWN, RCPtr<LRefCountedObject>(key));
    }
    return S_OK;
}

} // namespace QL::ValueStepKeys
