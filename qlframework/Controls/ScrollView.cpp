// The scroll view: client extent, automatic extent from the children, bars
// shown and configured for the view, bar values to the scroll offset and
// back, the wheel, and the view rectangle less the shown bars.
#include <ql/ScrollView.h>

#include <ql/AutoNotificationDisabler.h>
#include <ql/DebugOutput.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/RootWindow.h>
#include <ql/Scrollbar.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace {

// A child without a layout counts as not docked, so its rectangle adds to the extent.
bool Docked(const LControl& c, int32_t axis)
{
    const RCPtr<LLayoutDescriptor>& l = c.GetLayout();
    return l && (axis == 0 ? l->XPosition.IsDocked : l->YPosition.IsDocked);
}

} // namespace

LScrollView::~LScrollView() = default;

QLRESULT LScrollView::Initialize()
{
    const QLRESULT result = LControl::Initialize();
    if (Failed(result))
        return result;
    // The handler must exist before BindBars, which registers the bars' value changes through it.
    if (!m_handler)
        m_handler = LNotificationHandler<LScrollView>::Create(this);
    BindBars(true);
    return result;
}

// Finds the bars and the corner by name and notes how thick each bar is when open. Initialize asks
// for registration; ApplyDescriptor calls this again without it.
void LScrollView::BindBars(bool registerBars)
{
    m_corner = FindChild(WString(u"corner"));
    m_hBar = RCPtr<LScrollbar>(dynamic_cast<LScrollbar*>(FindChild(WString(u"hBar")).Get()));
    m_vBar = RCPtr<LScrollbar>(dynamic_cast<LScrollbar*>(FindChild(WString(u"vBar")).Get()));
    // The full thicknesses are kept apart from the live rectangles because SetBarShown hides a bar
    // by shrinking it to 0. The corner's layout is asked first, and a bar's own rectangle is used
    // only where that gave 0.
    m_vBarWidth = 0;
    m_hBarHeight = 0;
    if (m_corner && m_corner->GetLayout()) {
        m_vBarWidth = m_corner->GetLayout()->XSize.SizeAbs;
        m_hBarHeight = m_corner->GetLayout()->YSize.SizeAbs;
    }
    for (const RCPtr<LScrollbar>& bar : {m_hBar, m_vBar}) {
        if (!bar)
            continue;
        if (registerBars && m_handler)
            m_handler->AddHandler(&LScrollView::OnBarValueChange, RCPtr<LNotificationDistributor>(bar),
                                  NID_VALUE_CHANGE);
        if (bar == m_hBar && m_hBarHeight == 0)
            m_hBarHeight = bar->GetRect().height;
        if (bar == m_vBar && m_vBarWidth == 0)
            m_vBarWidth = bar->GetRect().width;
    }
    UpdateBars();
}

// The flags are rebuilt from the create parameters and the margins go back to 0, so margins from
// an earlier SetAutoClientExtent are lost here.
QLRESULT LScrollView::ReadAttributes()
{
    const QLRESULT result = LControl::ReadAttributes();
    const ConstRCPtr<LControlDescriptor>& descriptor = GetDescriptor();
    if (!descriptor || !descriptor->CreateParams)
        return result;
    bool present = false;
    m_autoExtent = (ReadsTrue(descriptor->CreateParams, u"AUTO_CLIENT_EXTENT_X", present) ? kAutoExtentX : 0) |
                   (ReadsTrue(descriptor->CreateParams, u"AUTO_CLIENT_EXTENT_Y", present) ? kAutoExtentY : 0);
    m_autoMarginX = 0;
    m_autoMarginY = 0;
    UpdateAutoClientExtent();
    return result;
}

QLRESULT LScrollView::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!IsSkinned())
        return LControl::ApplyDescriptor(descriptor);
    const RCPtr<LControl> self(this);
    const int32_t saved = m_autoExtent;
    // With the flags at 0, UpdateAutoClientExtent does nothing, so half-applied child layouts
    // cannot change the extent. The flags return once the bars have been bound again, and the
    // extent is then worked out from the finished layout.
    m_autoExtent = 0;
    const QLRESULT result = LControl::ApplyDescriptor(descriptor);
    BindBars(false);
    m_autoExtent = saved;
    UpdateAutoClientExtent();
    UpdateBars();
    CheckOffscreenSurfaceSize();
    return result;
}

QLRESULT LScrollView::SetAutoClientExtent(int32_t flags, int32_t marginX, int32_t marginY)
{
    m_autoExtent = flags;
    m_autoMarginX = marginX;
    m_autoMarginY = marginY;
    UpdateAutoClientExtent();
    return S_OK;
}

// Takes the furthest right and bottom edges, rounded; children ending at 120.4 and 300.5 give 301.
// A docked child is left out on its docked axis, since its size follows the view and would feed
// back into the extent. No children give 0.
PointD LScrollView::ChildrenExtent() const
{
    PointD extent;
    const ChildControlList& children = GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i) {
        const LControl& c = *children.GetAt(i, 0);
        const RectD& r = c.GetRect();
        if (!Docked(c, 0))
            extent.x = std::max(extent.x, Geometry::RoundHalfAwayFromZero(r.x + r.width));
        if (!Docked(c, 1))
            extent.y = std::max(extent.y, Geometry::RoundHalfAwayFromZero(r.y + r.height));
    }
    return extent;
}

// Only the flagged axes follow the children; the other keeps its present extent. With neither flag
// set nothing happens and the result is S_FALSE.
QLRESULT LScrollView::UpdateAutoClientExtent()
{
    if ((m_autoExtent & (kAutoExtentX | kAutoExtentY)) == 0)
        return S_FALSE;
    const PointD children = ChildrenExtent();
    PointD extent{children.x + m_autoMarginX, children.y + m_autoMarginY};
    if ((m_autoExtent & kAutoExtentY) == 0)
        extent.y = m_clientExtent.y;
    if ((m_autoExtent & kAutoExtentX) == 0)
        extent.x = m_clientExtent.x;
    return SetClientExtent(extent);
}

QLRESULT LScrollView::SetClientExtent(const PointD& extent)
{
    // Changes below the tolerance on both axes are dropped. This helps to end the circle in which
    // a new extent updates the bars and the bars update the automatic extent again.
    if (std::fabs(extent.x - m_clientExtent.x) < kSizeEps && std::fabs(extent.y - m_clientExtent.y) < kSizeEps)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    // The extent is stored before the bars are updated, because UpdateBars and ConfigureBar read
    // the member.
    m_clientExtent = extent;
    OnClientExtentChanged();
    SendNotification(NID_CLIENT_EXTENT_CHANGE);
    return S_OK;
}

void LScrollView::OnClientExtentChanged()
{
    UpdateBars();
    // Drawing goes straight to the window: the newly exposed area is all
    // there is to repaint.
    InvalidateWhole();
}

// Axis 1 means the vertical bar, whose thickness is a width; axis 0 means the horizontal bar and a
// height. Where there is a corner, its rectangle answers for both.
double LScrollView::CurrentThickness(int32_t axis) const
{
    if (m_corner)
        return axis == 1 ? m_corner->GetRect().width : m_corner->GetRect().height;
    const RCPtr<LScrollbar>& bar = axis == 1 ? m_vBar : m_hBar;
    if (!bar)
        return 0;
    return axis == 1 ? bar->GetRect().width : bar->GetRect().height;
}

PointD LScrollView::GetBarThickness() const
{
    return PointD{CurrentThickness(1), CurrentThickness(0)};
}

// A bar shrunk to no width or height counts as hidden even if its layout is still marked visible.
// That is how a bar closed by SetBarShown is recognised.
bool LScrollView::IsBarShown(int32_t axis) const
{
    const RCPtr<LScrollbar>& bar = axis == 1 ? m_vBar : m_hBar;
    return bar && bar->GetLayout() && bar->GetLayout()->IsVisible && bar->GetRect().width > 0 &&
           bar->GetRect().height > 0;
}

// The item size is in the units of the client extent. ConfigureBar divides by it while stepping is
// on, so it must not be 0 then.
void LScrollView::SetVerticalItemStepping(bool on, int32_t itemSize)
{
    m_itemStepping = on;
    m_itemSize = itemSize;
    ConfigureBars();
}

// Shows or hides a bar by its thickness alone, set on the corner if there is one and otherwise on
// the bar. The vertical bar's thickness lies on placement axis 0, the horizontal bar's on axis 1,
// hence the swapped index. The position rules are passed back as they were.
void LScrollView::SetBarShown(int32_t axis, bool shown)
{
    const RCPtr<LScrollbar>& bar = axis == 1 ? m_vBar : m_hBar;
    if (!bar || IsBarShown(axis) == shown)
        return;
    const RCPtr<LControl> target = m_corner ? m_corner : RCPtr<LControl>(bar);
    if (!target->GetLayout())
        return;
    LPositionRules position;
    LSizeRules size;
    target->GetLayout()->GetAxisPlacement(axis == 1 ? 0 : 1, position, size);
    size.SizeToControl = RefSelf;
    size.SizeAbs = shown ? Geometry::RoundHalfAwayFromZero(axis == 1 ? m_vBarWidth : m_hBarHeight) : 0.0;
    target->SetAxisPlacement(axis == 1 ? 0 : 1, position, size);
}

// Decides which bars the extent needs, resizes them, configures them and then reports what
// changed. The guard flag makes nested calls return at once, since the steps in here can change
// child layouts and the extent, which would lead back to this method.
void LScrollView::UpdateBars()
{
    if (m_updatingBars)
        return;
    const RCPtr<LControl> self(this);
    m_updatingBars = true;
    const double a = CurrentThickness(1);
    const double b = CurrentThickness(0);
    const RectD v = GetClientSize();
    // GetClientSize has the shown bars taken off, so their full thickness is added back to get the
    // space without bars.
    const double fullWidth = v.width + (a > 0 ? m_vBarWidth : 0);
    const double fullHeight = v.height + (b > 0 ? m_hBarHeight : 0);
    UpdateAutoClientExtent();
    bool needVertical = m_clientExtent.y > fullHeight;
    // One bar takes room from the other axis. In a 200 by 100 space with bars of 16, an extent of
    // 195 by 120 needs the vertical bar, which leaves 184 and so calls for the horizontal one too.
    // For 210 by 90 the horizontal bar leaves 84, and the second test below adds the vertical one.
    const bool needHorizontal = m_clientExtent.x > fullWidth - (needVertical ? m_vBarWidth : 0);
    if (needHorizontal && !needVertical)
        needVertical = m_clientExtent.y > fullHeight - m_hBarHeight;
    SetBarShown(1, needVertical);
    SetBarShown(0, needHorizontal);
    ConfigureBars();
    // Compared with the state at the start, so the hook runs only for a bar that really opened or
    // closed.
    if (IsBarShown(1) != (a > 0))
        OnBarShownChanged(1);
    if (IsBarShown(0) != (b > 0))
        OnBarShownChanged(0);
    if (!(GetClientSize() == v))
        OnViewRectChanged();
    // The bars may have moved children, so the automatic extent is taken once more. The guard is
    // still set: a changed extent is stored and announced, but does not start another round.
    UpdateAutoClientExtent();
    m_updatingBars = false;
}

void LScrollView::ConfigureBars()
{
    const RectD view = GetClientSize();
    ConfigureBar(0, view);
    ConfigureBar(1, view);
}

// Sets a bar's range, steps and thumb for the given view. Values and steps are fractions of the
// scroll range. Item stepping applies to the vertical bar only and returns before the pixel path.
void LScrollView::ConfigureBar(int32_t axis, const RectD& viewRect)
{
    const RCPtr<LScrollbar> bar = axis == 0 ? m_hBar : m_vBar;
    if (!bar || !bar->GetParent())
        return;
    const RCPtr<LControl> self(this);
    const double view = axis == 0 ? viewRect.width : viewRect.height;
    const double extent = axis == 0 ? m_clientExtent.x : m_clientExtent.y;
    if (axis == 1 && IsVerticalItemStepping()) {
        // The bar counts whole items here. An extent of 500 with items of 20 gives 25 items, and a
        // view of 110 shows 5: the line step is 1/20 = 0.05, the page step 0.25, the thumb 0.2 and
        // the last first item 20.
        const double items = std::trunc(extent / m_itemSize);
        const double visible = std::trunc(view / m_itemSize);
        const double line = visible < items ? 1.0 / (items - visible) : 1.0;
        bar->SetLineStep(line);
        bar->SetPageStep(std::min(visible * line, 1.0));
        bar->SetThumbFraction(visible < items ? visible / items : 1.0);
        bar->UpdateThumbSize();
        // The first item is read under the old range, before SetValueRange gives the same fraction
        // another meaning. It is then limited to the new maximum and turned back into a fraction.
        const double first = bar->NormalizedToValue(bar->GetValue());
        const double maximum = std::max(0.0, items - visible);
        bar->SetValueRange(0, maximum, kMappingLinear);
        bar->SetValue(bar->ValueToNormalized(std::min(first, maximum)));
        return;
    }
    const bool fits = view >= extent;
    // If the content does not fit, extent is greater than view, so neither division is by zero. A
    // view of 100 on an extent of 400 gives a thumb of 0.25 and a page step of 100/300.
    const double fraction = fits ? 1.0 : view / extent;
    const double page = fits ? 1.0 : std::clamp(view / (extent - view), 0.0, 1.0);
    bar->SetValueRange(0, extent - view, kMappingLinear);
    bar->SetThumbFraction(fraction);
    bar->UpdateThumbSize();
    bar->SetPageStep(page);
    bar->SetLineStep(page / 10);
    // The offset follows the bar's fraction in the new range: at 0.5, a range of 300 gives 150.
    // When the content fits, the difference is zero or negative and the maximum brings the offset
    // to 0.
    const double offset = std::max(0.0, Geometry::RoundHalfAwayFromZero((extent - view) * bar->GetValue()));
    const PointD& current = GetScrollOffset();
    if (offset != (axis == 0 ? current.x : current.y))
        SetScrollOffset(axis == 0 ? PointD{offset, current.y} : PointD{current.x, offset});
}

int32_t LScrollView::OnBarValueChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    const auto* bar = dynamic_cast<const LScrollbar*>(sender.Get());
    if (!bar || (bar != m_hBar.Get() && bar != m_vBar.Get()))
        return 1;
    const RCPtr<LControl> self(this);
    // The fraction is mapped to the bar's range, which is in pixels, or in items while the
    // vertical bar steps by item. In that mode 3.7 is cut to item 3, and with items of 20 the
    // offset is 60, so a row starts at the top edge.
    const double mapped = bar->NormalizedToValue(bar->GetValue());
    const double rounded = Geometry::RoundHalfAwayFromZero(mapped);
    const PointD current = GetScrollOffset();
    if (bar == m_hBar.Get())
        SetScrollOffset(PointD{rounded, current.y});
    else if (IsVerticalItemStepping())
        SetScrollOffset(PointD{current.x, std::trunc(mapped) * m_itemSize});
    else
        SetScrollOffset(PointD{current.x, rounded});
    return 1;
}

// The reverse of OnBarValueChange: the offset is divided by the scrollable range, so 150 of 300
// sets the bar to 0.5. With nothing to scroll the bar goes to 0 and no division takes place.
void LScrollView::SyncBarsToOffset()
{
    const RectD view = GetClientSize();
    const PointD& offset = GetScrollOffset();
    for (int32_t axis = 0; axis < 2; ++axis) {
        const RCPtr<LScrollbar> bar = axis == 0 ? m_hBar : m_vBar;
        if (!bar)
            continue;
        const double range = std::max(0.0, axis == 0 ? m_clientExtent.x - view.width : m_clientExtent.y - view.height);
        const double value = range > 0 ? (axis == 0 ? offset.x : offset.y) / range : 0.0;
        // The view moves the bar without hearing it. A bar whose registration
        // was lost is left as it is: setting it would feed back into the
        // offset, and an exception must not leave a scroll or a click.
        try {
            const CAutoNotificationDisabler<LScrollView> quiet(m_handler, RCPtr<LNotificationDistributor>(bar),
                                                                NID_VALUE_CHANGE);
            bar->SetValue(value);
        } catch (const std::exception& error) {
            LDebugOutput::Get().Narrow() << "scroll view: bar not moved: " << error.what() << std::endl;
        }
    }
}

void LScrollView::ScrollOffscreenSurface(const PointD& oldOffset, const PointD& newOffset)
{
    SyncBarsToOffset();
    LControl::ScrollOffscreenSurface(oldOffset, newOffset);
}

// While the flag is set, OnChildLayoutChanged does not react to children moved by the scrolling
// itself. The old value is put back, so a nested call does not clear it for the outer one.
const PointD& LScrollView::SetScrollOffset(const PointD& offset)
{
    const bool was = m_settingOffset;
    m_settingOffset = true;
    const PointD& result = LControl::SetScrollOffset(offset);
    m_settingOffset = was;
    return result;
}

// Opens a span that CheckOffscreenSurfaceSize closes. Child layout changes in between do not touch
// the extent or the bars.
void LScrollView::UpdateClientOffsets()
{
    m_clientOffsetsChanging = true;
    LControl::UpdateClientOffsets();
}

void LScrollView::CheckOffscreenSurfaceSize()
{
    LControl::CheckOffscreenSurfaceSize();
    // Cleared before the two updates, which make up for the child changes passed over since
    // UpdateClientOffsets.
    m_clientOffsetsChanging = false;
    UpdateAutoClientExtent();
    UpdateBars();
}

QLRESULT LScrollView::OnChildLayoutChanged(const RCPtr<LControl>& child)
{
    // The three flags mark changes that the view itself causes; reacting to them would loop. A
    // child docked on both axes adds nothing to the extent, so the bars are checked directly,
    // while another child may change the extent and reach the bars through it.
    if (!m_updatingBars && !m_settingOffset && !m_clientOffsetsChanging && child) {
        if (Docked(*child, 0) && Docked(*child, 1))
            UpdateBars();
        else
            UpdateAutoClientExtent();
    }
    return LControl::OnChildLayoutChanged(child);
}

void LScrollView::OnChildRemoved(const RCPtr<LControl>& child, int32_t index)
{
    LControl::OnChildRemoved(child, index);
    // Outside a root window the extent is left as it is.
    if (GetRootWindow())
        UpdateAutoClientExtent();
}

// A maximum size bound to a named control other than "Self" is replaced by the children's extent
// on that axis, so the view need not grow beyond its content.
PointD LScrollView::GetMaxSize()
{
    PointD size = LControl::GetMaxSize();
    const RCPtr<LLayoutDescriptor>& layout = GetLayout();
    if (!layout)
        return size;
    const auto refersToControl = [](const LSizeLimit& limit) {
        return limit.Bound && !limit.ControlName.IsEmpty() && limit.ControlName != WString(u"Self");
    };
    const PointD children = ChildrenExtent();
    if (refersToControl(layout->XMaxSize))
        size.x = children.x;
    if (refersToControl(layout->YMaxSize))
        size.y = children.y;
    return size;
}

// Width and height hold the largest offsets, not a size: an extent of 400 in a view of 100 gives
// 300. An axis whose extent is 0 or less counts as not limited and gets kCoordLimit.
RectD LScrollView::GetScrollRange() const
{
    const RectD view = GetClientSize();
    RectD range{0, 0, std::max(0.0, m_clientExtent.x - view.width), std::max(0.0, m_clientExtent.y - view.height)};
    if (m_clientExtent.x <= 0)
        range.width = kCoordLimit;
    if (m_clientExtent.y <= 0)
        range.height = kCoordLimit;
    return range;
}

// Takes off only the bars that are shown, so the result changes when UpdateBars opens or closes
// one. A view smaller than its bars gives 0, not a negative size.
RectD LScrollView::GetClientSize() const
{
    RectD view = GetClientRect(-1);
    if (IsBarShown(1))
        view.width -= CurrentThickness(1);
    if (IsBarShown(0))
        view.height -= CurrentThickness(0);
    view.width = std::max(0.0, view.width);
    view.height = std::max(0.0, view.height);
    return view;
}

// The size is the smaller of the client area and the children's far edge, but at least 1. A client
// width of 200 with children ending at 120 gives 120. Docked children count here, unlike in
// ChildrenExtent, and a negative offset is reported as 0.
RectD LScrollView::GetViewRect() const
{
    const RectD client = GetClientSize();
    double right = 0;
    double bottom = 0;
    const ChildControlList& children = GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i) {
        const RectD& r = children.GetAt(i, 0)->GetRect();
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    const PointD& offset = GetScrollOffset();
    return RectD{std::max(0.0, offset.x), std::max(0.0, offset.y), std::max(1.0, std::min(client.width, right)),
                 std::max(1.0, std::min(client.height, bottom))};
}

QLRESULT LScrollView::HandleMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    return ApplyWheel(true, param);
}

QLRESULT LScrollView::HandleMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    return ApplyWheel(false, param);
}

// Moves a bar and leaves the scrolling to the bar's value change. The vertical wheel uses the
// vertical bar unless that is hidden, or Alt is held and the horizontal one is shown; the
// horizontal wheel prefers the horizontal bar. As at least one bar is shown, the chosen pointer is
// not null.
QLRESULT LScrollView::ApplyWheel(bool vertical, const RCPtr<LMouseWheelParam>& param)
{
    const bool vShown = IsBarShown(1);
    const bool hShown = IsBarShown(0);
    if (!param || (!vShown && !hShown))
        return S_FALSE;
    constexpr uint32_t kShift = 0x08;
    constexpr uint32_t kAlt = 0x40;
    RCPtr<LScrollbar> bar;
    if (vertical)
        bar = !vShown || (hShown && (param->Modifiers & kAlt) != 0) ? m_hBar : m_vBar;
    else
        bar = hShown ? m_hBar : m_vBar;
    const double step = (param->Modifiers & kShift) != 0 ? bar->GetPageStep() : bar->GetLineStep();
    // The direction that raises the value is coded differently for the two wheels: 0 for the
    // vertical one and 2 for the horizontal one. Any other direction lowers it.
    const uint32_t adds = vertical ? 0u : 2u;
    bar->SetValue(bar->GetValue() + (param->Direction == adds ? step : -step));
    return S_OK;
}

void LScrollView::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // The view's own handler is asked first; the base class gets only what that handler did not
    // take.
    if (!OfferToOwnHandler(m_handler, *this, sender, notification))
        LControl::Receive(sender, notification);
}

QLRESULT LScrollView::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                                const char16_t* idText)
{
    // The view's own handler drops its entry before the base class ends the registration, so the
    // two stay in step.
    ForgetOwnHandler(m_handler, distributor, idText);
    return LControl::UnregisterForNotification(distributor, idText);
}

} // namespace QL
