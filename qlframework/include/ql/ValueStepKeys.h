#pragma once
// The arrow keys with which sliders and knobs step their mapped value: Right
// and Up (key-down, no modifier) raise it, Left and Down lower it, and the
// release of any of the four ends a held step.
#include <ql/KeyCode.h>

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

} // namespace QL::ValueStepKeys
