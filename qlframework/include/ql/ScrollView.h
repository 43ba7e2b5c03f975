#pragma once
// A control whose client area can hold more than it shows. It keeps the size
// of its scrollable content (the client extent), shows its optional bars
// "hBar" and "vBar" (with an optional "corner") only when the content does not
// fit, and turns the bars' values into its scroll offset and back. The base
// of panels, list boxes, menus and text boxes.
//
// Bars are shown and hidden by sizing the corner (or, without a corner, the
// bar itself) across its axis; the skin's layout rules size the bars to it.
// A missing corner or bar is no error: that axis simply has no bar.
#include <ql/Control.h>
#include <ql/Scrollbar.h>

#include <cstdint>

namespace QL {


class LScrollView : public LControl
{
public:
    // Bits of the automatic extent: the width, the height follows the children.
    enum : int32_t { kAutoExtentX = 1, kAutoExtentY = 2 };

    LScrollView(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    QLRESULT Initialize() override;
    QLRESULT ReadAttributes() override;
    QLRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    const PointD& SetScrollOffset(const PointD& offset) override;
    void UpdateClientOffsets() override;
    void CheckOffscreenSurfaceSize() override;
    QLRESULT OnChildLayoutChanged(const RCPtr<LControl>& child) override;
    void OnChildRemoved(const RCPtr<LControl>& child, int32_t index) override;
    PointD GetMaxSize() override;
    RectD GetScrollRange() const override;
    // The view rectangle: the look's client area less the shown bars.
    RectD GetClientSize() const override;
    RectD GetViewRect() const override;
    void ScrollOffscreenSurface(const PointD& oldOffset, const PointD& newOffset) override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

    // After the client extent changed: the bars, then a repaint of the view.
    virtual void OnClientExtentChanged();
    // The bar update changed the view rectangle.
    virtual void OnViewRectChanged() {}
    // The bar update showed or hid a bar (axis 1 vertical, 0 horizontal).
    virtual void OnBarShownChanged(int32_t /*axis*/) {}

    // Flags of kAutoExtentX/Y and the margins added to the children's extent.
    QLRESULT SetAutoClientExtent(int32_t flags, int32_t marginX, int32_t marginY);
    int32_t GetAutoClientExtent() const noexcept { return m_autoExtent; }
    // S_FALSE when both values are equal to the stored ones (nothing
    // happens); otherwise stores them, updates the bars, sends
    // "NID_CLIENT_EXTENT_CHANGE" and returns S_OK.
    QLRESULT SetClientExtent(const PointD& extent);
    const PointD& GetClientExtent() const noexcept { return m_clientExtent; }
    // (vertical bar's width, horizontal bar's height) as the corner, or the
    // bars themselves, are sized now.
    PointD GetBarThickness() const;
    // Shows and hides the bars for the extent and view, and configures them.
    void UpdateBars();
    // Ranges, steps and thumb sizes of the bars; the offset follows.
    void ConfigureBars();
    // The extent from the children, when an automatic bit is set; S_FALSE
    // when nothing changed or nothing is automatic.
    QLRESULT UpdateAutoClientExtent();
    // The vertical bar counts items of `itemSize` pixels instead of pixels.
    // An item size of 0 or less keeps pixel stepping: there is nothing to
    // count in.
    void SetVerticalItemStepping(bool on, int32_t itemSize);
    bool IsVerticalItemStepping() const noexcept { return m_itemStepping && m_itemSize > 0; }
    int32_t GetVerticalItemSize() const noexcept { return m_itemSize; }
    // axis 0 the horizontal bar, 1 the vertical one.
    bool IsBarShown(int32_t axis) const;
    const RCPtr<LScrollbar>& GetHorizontalBar() const noexcept { return m_hBar; }
    const RCPtr<LScrollbar>& GetVerticalBar() const noexcept { return m_vBar; }
    const RCPtr<LControl>& GetCorner() const noexcept { return m_corner; }

protected:
    ~LScrollView() override;

    QLRESULT HandleMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    QLRESULT HandleMouseHWheel(const RCPtr<LMouseWheelParam>& param) override;

    // Finds "corner", "hBar" and "vBar" and takes the bars' thickness;
    // `registerBars` registers for their value changes (not on a re-skin).
    void BindBars(bool registerBars);
    int32_t OnBarValueChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

private:
    // The largest right and bottom edges of the children not docked on
    // that axis, in whole pixels.
    PointD ChildrenExtent() const;
    // Sizes the corner (or the bar) to show or hide the bar of that axis.
    void SetBarShown(int32_t axis, bool shown);
    void ConfigureBar(int32_t axis, const RectD& view);
    double CurrentThickness(int32_t axis) const;
    // Moves the bars to the scroll offset without hearing them.
    void SyncBarsToOffset();
    QLRESULT ApplyWheel(bool vertical, const RCPtr<LMouseWheelParam>& param);

    RCPtr<LNotificationHandler<LScrollView>> m_handler;
    bool m_updatingBars = false;
    bool m_settingOffset = false;
    bool m_clientOffsetsChanging = false;
    RCPtr<LScrollbar> m_hBar;
    RCPtr<LScrollbar> m_vBar;
    RCPtr<LControl> m_corner;
    PointD m_clientExtent;
    double m_vBarWidth = 0;
    double m_hBarHeight = 0;
    bool m_itemStepping = false;
    int32_t m_itemSize = 0;
    int32_t m_autoExtent = 0;
    int32_t m_autoMarginX = 0;
    int32_t m_autoMarginY = 0;
};

} // namespace QL
