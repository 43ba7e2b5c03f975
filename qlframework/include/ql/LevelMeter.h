#pragma once
// A level between 0 and 1 shown by the meter's skin parts: the overlay
// "activeOverlay" sized along the meter's axis, an optional peak marker
// "peakLo" moved towards where "peakHi" sits, and an optional clip light
// "clipButton" (a button whose value 1 is lit). A new clip id lights the
// light; with latching on it stays lit until clicked.
//
// The meter draws nothing itself. A skin without the overlay or the clip
// light simply shows less: those steps are skipped.
#include <ql/Control.h>

#include <cstdint>

namespace QL {

class LLevelMeter : public LControl
{
public:
    static constexpr char16_t kClassName[] = u"Framework.LevelMeter";

    LLevelMeter(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    // The clip id stays as it was.
    virtual QLRESULT SetLevel(double level, double peak);
    // A clip id other than the stored one lights the clip light; the same
    // one puts it out again unless latching is on.
    virtual QLRESULT SetLevel(double level, double peak, int32_t clipId);
    // E_FAIL without a clip light. The light goes out; with latching on a
    // click on the lit light puts it out and sends "NID_CLIPLIGHT_UNLATCHED".
    virtual QLRESULT SetClipLatching(bool on);
    virtual bool IsClipLit() const;
    virtual int32_t GetClipId() const { return m_clipId; }
    virtual void SetClipId(int32_t id) { m_clipId = id; }

    bool IsVertical() const noexcept { return m_vertical; }
    bool GetClipLatching() const noexcept { return m_clipLatching; }
    bool HasPeakMarker() const noexcept { return static_cast<bool>(m_peakMarker); }

    // A value set from outside shows as the level (peak 0).
    void OnValueChanged() override;
    // The base's, then the parts by name; the overlay and the peak marker
    // show the meter's tool tip.
    QLRESULT Initialize() override;
    // The orientation, the peak markers' places, the parts hidden and not
    // focusable, then the current value shown.
    QLRESULT OnDescriptorApplied() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

protected:
    ~LLevelMeter() override;

private:
    int32_t OnClipLightClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    int32_t Axis() const noexcept { return m_vertical ? 1 : 0; }

    RCPtr<LNotificationHandler<LLevelMeter>> m_handler;
    int32_t m_clipId = 0;
    bool m_clipLatching = false;
    PointD m_peakLowPosition;
    PointD m_peakHighPosition;
    RCPtr<LControl> m_peakMarker;
    RCPtr<LControl> m_overlay;
    RCPtr<LControl> m_clipLight;
    bool m_vertical = false;
    bool m_inUpdate = false;
};

} // namespace QL
