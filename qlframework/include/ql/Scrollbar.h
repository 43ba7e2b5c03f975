#pragma once
// The skinned scroll bar. Its parts are children named in the skin: the
// buttons "dec" and "inc" and the panel "channel" holding the button
// "thumb". Clicks on the buttons, presses in the channel beside the thumb,
// thumb drags and navigation keys change its value (normalised 0 .. 1,
// mapped to a range), and the thumb follows the value.
//
// Parts the skin leaves out are never touched: without "dec" or "inc" that
// button's steps are gone, without "channel" or "thumb" there is no thumb to
// drag or page beside, and the value still changes by keys and steps.
// Timings use the application's elapsed-time clock at idle passes.
#include <ql/Control.h>

#include <cstdint>

namespace QL {

class LButton;

class LScrollbar : public LControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.ScrollBar";

    // Bits of the key mask: which navigation keys the bar answers.
    enum KeyMaskBits : uint32_t {
        kKeyUp = 0x01,
        kKeyDown = 0x02,
        kKeyLeft = 0x04,
        kKeyRight = 0x08,
        kKeyPageUp = 0x10,
        kKeyPageDown = 0x20,
        kKeyHome = 0x40,
        kKeyEnd = 0x80,
    };
    // The part of the channel a press pages: none, before or after the thumb.
    enum PagedPart : int32_t { kPageNone = 0, kPageBefore = 1, kPageAfter = 2 };
    // Seconds: the first repeated page step, then the steps after it.
    static constexpr double kPagingDelay = 0.4;
    static constexpr double kPagingInterval = 0.2;

    // The value range starts as 0 .. 100, linear.
    LScrollbar(const RCPtr<LControl>& parent, const WString& name);

    // While the thumb is dragged the value is only kept for the drag's end;
    // otherwise clamped, set and the thumb moved. The normalised value after
    // the call.
    double SetValue(double normalized) override;
    // Keeps the mapped value as far as the new range allows; E_INVALIDARG
    // (old range kept, value re-applied all the same) for a mapping other
    // than linear, or logarithmic with a bound <= 0.
    QLRESULT SetValueRange(double minimum, double maximum, int32_t mapping) override;
    // After the rectangle changed: the geometry follows.
    void CheckOffscreenSurfaceSize() override;
    void OnIdle() override;
    // The base's (E_FAIL when it fails), then the parts are bound, the
    // orientation read from "dec" and "inc", and the key mask set to 0xFF.
    QLRESULT Initialize() override;
    // The bar and its parts are not focusable; the minimum thumb length is
    // the thumb's size across the axis.
    QLRESULT OnDescriptorApplied() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // Stores the low 8 bits (E_INVALIDARG when higher bits are set, the low
    // ones stored all the same). The first non-zero mask registers for
    // sibling keys.
    QLRESULT SetKeyMask(uint32_t mask);
    uint32_t GetKeyMask() const noexcept { return m_keyMask; }

    void UpdateGeometry();
    void UpdateThumbSize();
    void UpdateThumbPosition();

    bool IsVertical() const noexcept { return m_vertical; }
    // Axis of layout calls: 1 vertical, 0 horizontal.
    int32_t GetAxis() const noexcept { return m_vertical ? 1 : 0; }
    double GetLineStep() const noexcept { return m_lineStep; }
    void SetLineStep(double step) noexcept { m_lineStep = step; }
    double GetPageStep() const noexcept { return m_pageStep; }
    void SetPageStep(double step) noexcept { m_pageStep = step; }
    double GetThumbFraction() const noexcept { return m_thumbFraction; }
    // Call UpdateThumbSize afterwards.
    void SetThumbFraction(double fraction) noexcept { m_thumbFraction = fraction; }
    double GetThumbLength() const noexcept { return m_thumbLength; }
    double GetMinimumThumbLength() const noexcept { return m_minThumbLength; }
    double GetChannelEnd() const noexcept { return m_channelEnd; }
    bool IsDragging() const noexcept { return m_dragging; }
    int32_t GetPagedPart() const noexcept { return m_pagedPart; }
    // A value set during a drag, -1 for none.
    double GetDeferredValue() const noexcept { return m_deferredValue; }
    void SetApplyDeferredValue(bool apply) noexcept { m_applyDeferredValue = apply; }
    const RCPtr<LButton>& GetThumb() const noexcept { return m_thumb; }

protected:
    ~LScrollbar() override;

private:
    int32_t OnChannelDrag(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnChannelHover(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnThumbMove(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnThumbDrag(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnButtonRepeat(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t OnSiblingKey(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LControl> Channel() const;
    // The paged part under a point of the channel's client coordinates.
    int32_t HitTestChannel(const PointL& point) const;
    // The part under the pointer now, or kPageNone.
    int32_t PartUnderPointer() const;
    void PageStep(int32_t part);
    void UpdatePagingLook();
    // Thumb position on the axis back to the value (during a drag).
    void ThumbToValue();
    void SetThumbPosition(double position);
    double ThumbPosition() const;
    // The thumb's travel: channel length less the thumb, never below 0.
    double Travel() const;
    static double Now();

    RCPtr<LNotificationHandler<LScrollbar>> m_handler;
    bool m_vertical = true;
    RCPtr<LButton> m_thumb;
    double m_lineStep = 0.02;
    double m_pageStep = 0.2;
    double m_thumbFraction = 0.1;
    double m_minThumbLength = 10.0;
    double m_thumbLength = 0;
    double m_channelStart = 0;
    double m_channelEnd = 0;
    double m_channelOrigin = 0;
    bool m_dragging = false;
    PointL m_grabOffset;
    int32_t m_pagedPart = kPageNone;
    double m_pagingLastTick = 0;
    double m_pagingCountdown = 0;
    double m_pagingInterval = kPagingInterval;
    double m_pagingDelay = kPagingDelay;
    bool m_pagingIdleHeld = false;
    double m_deferredValue = -1.0;
    bool m_applyDeferredValue = true;
    uint32_t m_keyMask = 0;
    bool m_keysRegistered = false;
};

} // namespace QL
