#pragma once
// The skinned slider. Its track is a straight line of any direction between
// the top-left corners of two hidden children of the skin, "thumbStart" (the
// thumb at value 0) and "thumbEnd" (at value 1). The slider makes its own
// thumb, a button "thumb" built from the descriptor of "thumbStart". The
// thumb is dragged along the track; a press beside it pages toward the
// pointer and repeats while held; arrow keys and the wheel step the mapped
// value by one unit (the range starts as 0 .. 127, linear).
//
// Without "thumbStart" there is no thumb; without "thumbEnd", or with both
// ends at one place, the track has no length and every position is value 0.
// Timings use the application's elapsed-time clock at idle passes.
#include <ql/Panel.h>

#include <cstdint>

namespace QL {

class LButton;

class LSlider : public LPanel
{
public:
    static constexpr char16_t kClassName[] = u"Framework.Slider";
    // Seconds: the first repeated page step, then the steps after it.
    static constexpr double kPagingDelay = 0.3;
    static constexpr double kPagingInterval = 0.1;

    LSlider(const RCPtr<LControl>& parent, const WString& name);

    // While the thumb is dragged the value is only kept for the drag's end;
    // otherwise set (clamped) and the thumb placed. The normalised value.
    double SetValue(double normalized) override;
    // After the rectangle changed: the thumb follows.
    void CheckOffscreenSurfaceSize() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    QLRESULT HandleMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    QLRESULT HandleMouseHWheel(const RCPtr<LMouseWheelParam>& param) override;
    // The arrow keys step the mapped value; other keys go to the panel.
    QLRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    // The panel's (E_FAIL when it fails), then the thumb is made, the range
    // set to 0 .. 127 and the drag threshold to 0.
    QLRESULT Initialize() override;
    // A "thumb" given without a descriptor is built like the slider's own.
    QLRESULT AddChild(const RCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor) override;
    // Hides the track's ends and takes the grab point from "thumbStart".
    QLRESULT OnDescriptorApplied() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // Moves the thumb to the place of the value (not while it is dragged).
    void PlaceThumb();
    // A point of the slider's content moved onto the track, within its ends.
    PointL ConstrainToTrack(const PointL& point) const;

    const RCPtr<LButton>& GetThumb() const noexcept { return m_thumb; }
    bool IsDragging() const noexcept { return m_dragging; }
    bool IsPaging() const noexcept { return m_paging; }
    bool IsKeyHeld() const noexcept { return m_keyHeld; }
    double GetPageStep() const noexcept { return m_pageStep; }
    void SetPageStep(double step) noexcept { m_pageStep = step; }
    // A value set during a drag, -1 for none.
    double GetDeferredValue() const noexcept { return m_deferredValue; }
    void SetApplyDeferredValue(bool apply) noexcept { m_applyDeferredValue = apply; }
    const PointL& GetGrabPoint() const noexcept { return m_grabPoint; }

protected:
    ~LSlider() override;

private:
    int32_t OnThumbMove(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnThumbDrag(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    // The ends of the track; false when they are not both there.
    bool TrackEnds(PointL& p0, PointL& p1) const;
    PointL ThumbPosition() const;
    void MoveThumbTo(const PointL& position);
    // The thumb's place on the track back to the value.
    void ThumbToValue();
    // One page step toward a point of the slider's content.
    void PageToward(const PointL& point);
    // A point of the slider's own coordinates in its content's.
    PointL OwnToContent(const PointD& own) const;
    // "thumbStart"'s descriptor under the name "thumb", placed freely.
    RCPtr<LControlDescriptor> ThumbDescriptor() const;
    static double Now();

    RCPtr<LNotificationHandler<LSlider>> m_handler;
    RCPtr<LButton> m_thumb;
    RCPtr<LControl> m_thumbStart;
    RCPtr<LControl> m_thumbEnd;
    bool m_dragging = false;
    PointL m_grabOffset;
    double m_pageStep = 0.1;
    bool m_paging = false;
    bool m_pagingIdleHeld = false;
    double m_pagingLastTick = 0;
    double m_pagingCountdown = 0;
    double m_deferredValue = -1.0;
    bool m_applyDeferredValue = true;
    bool m_keyHeld = false;
    PointL m_grabPoint;
};

} // namespace QL
