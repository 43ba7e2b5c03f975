#pragma once
// Numbers, condition bits and notification ids shared by the control base and
// every control. Kept in one place so that the deliberately different
// roundings and tolerances are never "unified" by accident.
#include <cstdint>

namespace QL {

// Positions and sizes are clamped to +-2^52; the same value stands for an
// unlimited scroll range.
inline constexpr double kCoordLimit = 4503599627370496.0;
// Two sizes are equal when they differ by less than this (ten double epsilons).
inline constexpr double kSizeEps = 2.220446049250313e-15;
// A rectangle is empty when its width or height is at most this.
inline constexpr double kEmptyEps = 2.220446049250313e-16;
// The hit depth of a level clipped to its parent; where every hit test starts.
inline constexpr int32_t kNoHitDepth = -2147483647 - 1;
// "No colour here": what a point without any look reports.
inline constexpr uint32_t kTransparentWhite = 0x00FFFFFFu;

// Condition bits as GetConditions reports them.
enum ConditionBits : uint32_t {
    kCondHasFocus = 0x1,
    kCondContainsFocus = 0x2,
    kCondHover = 0x4,
    kCondCapture = 0x8,
    kCondLeftPressed = 0x10,
    kCondMiddlePressed = 0x20,
    kCondRightPressed = 0x40,
    kCondLeftDrag = 0x80,
    kCondMiddleDrag = 0x100,
    kCondRightDrag = 0x200,
    kCondEnabled = 0x400,
    kCondVisible = 0x800,
    kCondHoverOrHighlighted = 0x1000,
};

// Value mappings.
enum ValueMapping : int32_t { kMappingLinear = 0, kMappingLogarithmic = 1 };

// Notification ids the control base sends or takes (the visibility id keeps
// its historical spelling: listeners match the text).
namespace nid {
inline constexpr char16_t kConditionChange[] = u"NID_CONDITION_CHANGE";
inline constexpr char16_t kHasFocusConditionChange[] = u"NID_HAS_FOCUS_CONDITION_CHANGE";
inline constexpr char16_t kContainsFocusConditionChange[] = u"NID_CONTAINS_FOCUS_CONDITION_CHANGE";
inline constexpr char16_t kHoverConditionChange[] = u"NID_HOVER_CONDITION_CHANGE";
inline constexpr char16_t kCaptureConditionChange[] = u"NID_CAPTURE_CONDITION_CHANGE";
inline constexpr char16_t kLeftDragConditionChange[] = u"NID_LEFT_DRAG_CONDITION_CHANGE";
inline constexpr char16_t kMiddleDragConditionChange[] = u"NID_MIDDLE_DRAG_CONDITION_CHANGE";
inline constexpr char16_t kRightDragConditionChange[] = u"NID_RIGHT_DRAG_CONDITION_CHANGE";
inline constexpr char16_t kEnabledConditionChange[] = u"NID_ENABLED_CONDITION_CHANGE";
inline constexpr char16_t kVisibilityConditionChange[] = u"NID_VISIBLITY_CONDITION_CHANGE";
inline constexpr char16_t kMouseDown[] = u"NID_MOUSE_DOWN";
inline constexpr char16_t kMouseUp[] = u"NID_MOUSE_UP";
inline constexpr char16_t kMouseMove[] = u"NID_MOUSE_MOVE";
inline constexpr char16_t kLeftClick[] = u"NID_LEFT_CLICK";
inline constexpr char16_t kMiddleClick[] = u"NID_MIDDLE_CLICK";
inline constexpr char16_t kRightClick[] = u"NID_RIGHT_CLICK";
inline constexpr char16_t kScrollOffsetChange[] = u"NID_SCROLL_OFFSET_CHANGE";
inline constexpr char16_t kValueChange[] = u"NID_VALUE_CHANGE";
inline constexpr char16_t kSiblingKey[] = u"NID_SIBLING_KEY";
inline constexpr char16_t kIdle[] = u"NID_IDLE";
} // namespace nid

} // namespace QL
