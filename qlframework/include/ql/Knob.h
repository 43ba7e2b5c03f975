#pragma once
// The skinned rotary knob, drawn as a film strip: its leading looks are one
// frame per position and the value selects among them; after the frames
// come an empty entry, then optionally a focus look and a disabled look
// whose pictures replace the frames' while the knob has the focus or is
// disabled. Dragging turns it either linearly (right or up raises, Ctrl for
// fine steps) or, when the skin gives gesture angles, radially (the value
// follows the pointer's angle round the centre: 0 degrees up, clockwise).
// Arrow keys and the wheel step the mapped value by one unit (the range
// starts as 0 .. 127, linear).
//
// Create parameters: "LINEAR_GESTURE_FULL_RANGE" (pixels of travel for the
// whole range; by default from the frames), "RADIAL_GESTURE_START_ANGLE",
// "RADIAL_GESTURE_END_ANGLE" (degrees) and "FINE_ADJUST_MULTIPLIER" (0.25
// by default). Values that are no finite number are ignored.
#include <ql/Control.h>

#include <cstdint>

namespace QL {

class LKnob : public LControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.Knob";
    static constexpr double kDefaultFineMultiplier = 0.25;
    // 2^53: the most fine steps whose rounding a double still does exactly.
    static constexpr double kMaxFineSteps = 9007199254740992.0;
    static constexpr uint32_t kVirtualKeyCtrl = 0x11;

    LKnob(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    // While the knob is dragged the value is only kept for the drag's end.
    double SetValue(double normalized) override;
    // Selects the frame of the value.
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    void OnPointerMove(const RCPtr<LPointWithModifiersParam>& param) override;
    QLRESULT HandleMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    QLRESULT HandleMouseHWheel(const RCPtr<LMouseWheelParam>& param) override;
    // The arrow keys step the mapped value; other keys are passed on.
    QLRESULT PreProcessKey(const RCPtr<LKeyParam>& key) override;
    // The base's, then the create parameters and the range 0 .. 127.
    QLRESULT Initialize() override;
    // Counts the frames, finds the focus and disabled looks, the default
    // full range and the centre.
    QLRESULT OnDescriptorApplied() override;

    // An angle in degrees within [0, 360); a value that is no finite number
    // gives 0.
    static double NormalizeAngle(double degrees);

    bool IsRadial() const noexcept { return m_radial; }
    int32_t GetLinearFullRange() const noexcept { return m_fullRange; }
    double GetStartAngle() const noexcept { return m_startAngle; }
    double GetEndAngle() const noexcept { return m_endAngle; }
    double GetFineMultiplier() const noexcept { return m_fineMultiplier; }
    int32_t GetFrameCount() const noexcept { return m_frames; }
    int32_t GetFocusLook() const noexcept { return m_focusLook; }
    int32_t GetDisabledLook() const noexcept { return m_disabledLook; }
    const PointL& GetCentre() const noexcept { return m_centre; }
    bool IsDragging() const noexcept { return m_dragging; }
    bool IsKeyHeld() const noexcept { return m_keyHeld; }
    double GetDeferredValue() const noexcept { return m_deferredValue; }
    void SetApplyDeferredValue(bool apply) noexcept { m_applyDeferredValue = apply; }

protected:
    ~LKnob() override = default;

private:
    void RadialGesture(const PointL& point);
    void LinearGesture(const PointL& point);
    // Every frame shows the look's picture, or its own with -1.
    void ShowLookPicture(int32_t lookIndex);

    bool m_radial = false;
    int32_t m_fullRangeParam = 0;  // as the skin gives it
    int32_t m_fullRange = 0;
    double m_startAngle = 0;
    double m_endAngle = 0;
    double m_fineMultiplier = 0;
    int32_t m_frames = 0;
    PointL m_lastPoint;
    PointL m_previousPoint;
    PointL m_centre;
    bool m_dragging = false;
    double m_deferredValue = -1.0;
    bool m_applyDeferredValue = true;
    int32_t m_focusLook = -1;
    int32_t m_disabledLook = -1;
    bool m_keyHeld = false;
};

} // namespace QL
