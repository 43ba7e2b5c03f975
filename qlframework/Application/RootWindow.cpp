/*
 * Connects a native window to a tree of controls, with m_rootControl at the top and m_services as
 * the way to the platform. Input arrives through the Route methods, which pick a target from the
 * capture, a hit test or the focus, and hand it the event. Painting runs in steps: InvalidateRect
 * gathers dirty rectangles under a lock, TakeDirtyRegion hands them over, and Paint sets the clip
 * and walks the tree through PaintTree. Focus, hover, tooltip and capture are shared members that
 * callbacks may change at almost any point, so methods hold counted references and update members
 * before calling out. ReleaseInternalReferences ends the life that Create began.
 */
#include <ql/ApplicationServices.h>
#include <ql/Control.h>
#include <ql/Dialog.h>
#include <ql/ControlFactory.h>
#include <ql/CursorNames.h>
#include <ql/FrameworkApp.h>
#include <ql/InputParams.h>
#include <ql/NotificationIds.h>
#include <ql/Renderer.h>
#include <ql/RootWindow.h>
#include <ql/StringT.h>
#include <ql/WindowOSServices.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace QL {

namespace {

constexpr uint32_t kMaxDirtyRects = 32;

// The control paints itself and its subtree.
QLRESULT DrawControl(LControl& control, LRenderer& renderer, const RectRegion& region,
                     std::vector<RCPtr<LControl>>& unclipped, int32_t pass)
{
    return control.Draw(RCPtr<LRenderer>(&renderer), region, unclipped, pass);
}

// Shared by the windows of the process, not kept per window. It is atomic because a swap may come
// while another thread is painting; PaintTree loads it afresh for each control it draws.
std::atomic<LRootWindow::DrawFunction> g_draw{&DrawControl};

// Hover and tooltip members may still name a control that has since been taken out of its tree.
// Such a control has neither a parent nor a root window, and callers use this test to avoid
// notifying it. Null counts as not in a tree.
bool IsInTree(const RCPtr<LControl>& control)
{
    return control && (control->GetParent() || control->GetRootWindow());
}

} // namespace

// Returns the function that was in place, so a caller can put it back later. Null selects
// DrawControl, which keeps g_draw from ever holding null; PaintTree relies on that and calls it
// unchecked.
LRootWindow::DrawFunction LRootWindow::SetDrawFunction(DrawFunction draw)
{
    return g_draw.exchange(draw ? draw : &DrawControl);
}

// Made in two steps because SetDistributor needs a counted reference to the window, which should
// not be taken while the constructor is still running.
RCPtr<LRootWindow> LRootWindow::Create(const RCPtr<LRenderer>& renderer, IWindowOSServices* services)
{
    RCPtr<LRootWindow> window(new LRootWindow(renderer, services));
    if (window->SetDistributor(RCPtr<LNotificationDistributor>(window)) == S_OK) {
        // The queue's reference to its own window is a cycle.
        window->AddInternalReferences(1);
        // Remembers that the extra internal reference was counted, so that
        // ReleaseInternalReferences takes it back once, and not at all when SetDistributor failed.
        window->m_holdsSelf = true;
    }
    return window;
}

LRootWindow::LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* services)
    : m_renderer(renderer), m_services(services)
{
}

LRootWindow::~LRootWindow() = default;

// A window without services counts as inactive. The mouse routes drop their input in that case;
// RouteKey makes no such test.
bool LRootWindow::IsActive() const
{
    return m_services != nullptr && m_services->IsActive();
}

// --- Root control ----------------------------------------------------------------------

QLRESULT LRootWindow::SetRootControl(const RCPtr<LControl>& control)
{
    // The callbacks below may drop the last outside reference to this window; the local one keeps
    // it alive until the method returns.
    const RCPtr<LRootWindow> self(this);
    // Cleared before the old tree is detached, so that code run by Detach finds no member pointing
    // into that tree.
    m_focus = nullptr;
    m_rememberedFocus = nullptr;
    m_mouseOver = nullptr;
    m_capture = nullptr;
    m_toolTip = nullptr;
    if (m_rootControl) {
        const RCPtr<LControl> old = m_rootControl;
        m_rootControl = nullptr;
        // Detached, not only let go: hidden, its captures and idle requests
        // ended, so nothing of the old tree hears this window again.
        if (old.Get() != control.Get())
            old->Detach();
        // Bindings belong to the root control's string table. The old set goes even when the new
        // control is null or has no table, so its shortcuts do not outlive it.
        m_keyBindings = LKeyBindingMap();
    }
    if (!control)
        return S_OK;
    m_rootControl = control;
    if (const ConstRCPtr<LStringTable> table = control->GetStringTable())
        m_keyBindings.LoadFromStringTable(table, u"GHK");
    QLRESULT result = S_OK;
    // A control may come with a root window already set, as one built by a factory that was given
    // this window can; it is then not attached a second time.
    if (!control->GetRootWindow())
        result = control->SetRootWindow(self);
    // The root control fills the client area.
    if (const RCPtr<LLayoutDescriptor>& layout = control->GetLayout()) {
        // Written into the control's own layout descriptor, so any position or size rules it
        // brought along are lost.
        for (LPositionRules* position : {&layout->XPosition, &layout->YPosition}) {
            position->PositionToControl = RefClient;
            position->PlacementAnchor = 0;
            position->PositionRel = 0;
            position->PositionAbs = 0;
        }
        for (LSizeRules* size : {&layout->XSize, &layout->YSize}) {
            size->SizeToControl = RefClient;
            size->SizeRel = 1;
            size->SizeAbs = 0;
        }
    }
    // m_focus was emptied at the top, so a value here means that a control took the focus during
    // the attachment, and that choice is kept. Otherwise the root control gets it directly if the
    // native window has the focus or there is none; if not, the native window is asked to take the
    // focus first.
    if (!m_focus) {
        if (m_services == nullptr || m_services->HasFocus())
            control->SetFocus(true);
        else
            m_services->SetFocus();
    }
    // Without services the client size is 0 by 0, and InvalidateRect then returns S_FALSE and
    // marks nothing.
    const PointL client = GetClientSize();
    InvalidateRect(0, 0, client.x, client.y);
    return result;
}

// An empty name, a missing factory or a failed creation all leave the control null. SetRootControl
// still runs then and clears the window, so a failed call does not keep the old root.
RCPtr<LControl> LRootWindow::AttachRootControlByName(const WString& name)
{
    RCPtr<LControl> control;
    if (!name.IsEmpty())
        if (const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory())
            control = factory->CreateControlByName(name, RCPtr<LRootWindow>(this));
    SetRootControl(control);
    return control;
}

// --- Input -------------------------------------------------------------------------------

PointL LRootWindow::RelativeTo(const RCPtr<LControl>& control, const PointL& point) const
{
    // The control's position is converted to whole pixels before the subtraction: with the control
    // at (100, 30), the window point (120, 50) becomes (20, 20). Under capture the result can be
    // negative or lie beyond the control's size.
    const PointD origin = control->GetPositionInRootWindow();
    return PointL{point.x - Geometry::DoubleToInt(origin.x), point.y - Geometry::DoubleToInt(origin.y)};
}

// Action 1 is a release, 2 a double click, and other values a plain press. A release goes to the
// capturing control alone; a press is announced to listeners first, then sent to the capture or to
// the control under the point.
void LRootWindow::RouteMouseButton(int32_t action, uint32_t button, uint32_t modifiers, const PointL& point,
                                   uint32_t index)
{
    if (!IsActive())
        return;
    const RCPtr<LRootWindow> self(this);
    const PointL cursor = GetCursorPosition();
    // If the event's point differs from the known cursor position, a move is routed first, so that
    // hover state matches the spot before the button is handled.
    if (cursor.x != point.x || cursor.y != point.y)
        RouteMouseMove(point, modifiers, index);
    HideToolTip();
    if (action == 1) {
        // Held buttons are kept as bits for indexes 0 to 9. A higher index is still routed but not
        // recorded, since it would fall outside the range kept here.
        if (index < 10)
            m_pressed[index] &= ~button;
        const RCPtr<LControl> target = m_capture;
        if (!target)
            return;
        // Read before the bit is cleared, so the control learns that this release ends a double
        // click.
        const bool wasDouble = (m_doubleClicks & button) != 0;
        m_doubleClicks &= ~button;
        target->OnMouseUp(LMouseButtonParam::Create(button, RelativeTo(target, point), modifiers, wasDouble,
                                                    GetMouseButtons(), index));
        return;
    }
    const bool isDouble = action == 2;
    if (!isDouble && index < 10)
        m_pressed[index] |= button;
    // Announced before it reaches its control: an open menu closes on a
    // press outside it, also on a spot that leaves the focus where it is.
    const RCPtr<LMouseButtonParam> pressed =
        LMouseButtonParam::Create(button, point, modifiers, isDouble, GetMouseButtons(), index);
    if (const RCPtr<LNotification> press = LNotification::Create(NID_MOUSE_DOWN, RCPtr<LRefCountedObject>(pressed)))
        DistributeNotification(press);
    // Read after the announcement, since a listener may have taken or released the capture or
    // changed the tree in the meantime.
    RCPtr<LControl> target = m_capture;
    PointL local;
    if (target)
        local = RelativeTo(target, point);
    else
        target = HitTest(point, local, true);
    if (!target)
        return;
    if (isDouble)
        m_doubleClicks |= button;
    else
        m_doubleClicks &= ~button;
    target->OnMouseDown(LMouseButtonParam::Create(button, local, modifiers, isDouble, GetMouseButtons(), index));
}

void LRootWindow::RouteMouseMove(const PointL& point, uint32_t modifiers, uint32_t index)
{
    if (!IsActive())
        return;
    const RCPtr<LRootWindow> self(this);
    PointL local;
    // Done even under capture, because the hit test also updates the hover state;
    // SetMouseOverControl then limits that to the capturing control.
    const RCPtr<LControl> hit = HitTest(point, local, true);
    if (const RCPtr<LControl> capture = m_capture) {
        capture->OnMouseMove(LPointWithModifiersParam::Create(RelativeTo(capture, point), modifiers, index));
        return;
    }
    if (hit)
        hit->OnMouseMove(LPointWithModifiersParam::Create(local, modifiers, index));
}

void LRootWindow::RouteMouseWheel(const PointL& point, uint32_t modifiers, uint32_t direction)
{
    if (!IsActive())
        return;
    const RCPtr<LRootWindow> self(this);
    HideToolTip();
    RCPtr<LControl> target = m_capture;
    if (!target) {
        PointL local;
        target = HitTest(point, local, true);
    }
    if (!target)
        return;
    // Unlike button and move events, the wheel keeps the point in window coordinates, so the same
    // parameter can go to both the target and the focus.
    const RCPtr<LMouseWheelParam> param = LMouseWheelParam::Create(point, modifiers, direction);
    // Directions 0 and 1 are vertical, 2 and above horizontal.
    const bool horizontal = direction >= 2;
    const auto send = [&](const RCPtr<LControl>& control) {
        return horizontal ? control->OnMouseHWheel(param) : control->OnMouseWheel(param);
    };
    // S_FALSE means the target did not use the wheel, and the focused control then gets a try. If
    // nothing is under the point, the method has already returned and the focus is not asked.
    if (send(target) == S_FALSE)
        if (const RCPtr<LControl> focus = m_focus)
            send(focus);
}

// Keys go to the focused control alone and are dropped when there is none, though the tooltip is
// hidden either way. The local reference keeps the control alive if handling the key moves the
// focus.
void LRootWindow::RouteKey(const RCPtr<LKeyParam>& key)
{
    const RCPtr<LRootWindow> self(this);
    HideToolTip();
    if (const RCPtr<LControl> focus = m_focus)
        focus->OnKey(key);
}

QLRESULT LRootWindow::SetCaptureControl(const RCPtr<LControl>& control)
{
    if (!control)
        return E_INVALIDARG;
    // The old holder is told while m_capture still names it. Whatever its callback does to
    // m_capture is overwritten by the assignment below.
    const RCPtr<LControl> old = m_capture;
    if (old)
        old->OnCaptureLost();
    m_capture = control;
    return S_OK;
}

void LRootWindow::OnCaptureLost()
{
    if (const RCPtr<LControl> capture = m_capture) {
        capture->OnCaptureLost();
        ReleaseCaptureControl();
    }
}

// Walks up from the candidate to the first control with tooltip text. A control without text
// passes the search to its parent only if GetUseParentToolTip allows it; otherwise, or past the
// top of the tree, the result is null and no tooltip shows.
RCPtr<LControl> LRootWindow::ToolTipOwner(const RCPtr<LControl>& candidate) const
{
    RCPtr<LControl> owner = candidate;
    while (owner && owner->GetToolTipText().IsEmpty()) {
        if (!owner->GetUseParentToolTip())
            return nullptr;
        owner = owner->GetParent();
    }
    return owner;
}

void LRootWindow::SetMouseOverControl(const RCPtr<LControl>& control)
{
    RCPtr<LControl> candidate = control;
    // During a capture no other control may count as hovered. If A holds the capture and the
    // pointer moves onto B, the candidate becomes null: A gets OnMouseLeave, and B gets nothing
    // until the capture ends.
    if (m_capture && candidate.Get() != m_capture.Get())
        candidate = nullptr;
    // Moves within the same control stop here, so enter, leave and tooltip calls come on a change
    // only.
    if (candidate.Get() == m_mouseOver.Get())
        return;
    const RCPtr<LRootWindow> self(this);
    // While the capturing control itself is hovered it gets no tooltip owner, so a tooltip already
    // showing is hidden below.
    const RCPtr<LControl> owner = candidate.Get() == m_capture.Get() && m_capture ? RCPtr<LControl>() : ToolTipOwner(candidate);
    if (owner.Get() != m_toolTip.Get()) {
        const RCPtr<LControl> previous = m_toolTip;
        // Set before the callbacks, as is m_mouseOver further down, so that a nested call compares
        // against the new state and does not repeat the change.
        m_toolTip = owner;
        if (IsInTree(previous))
            previous->ShowToolTip(false);
        if (owner)
            owner->ShowToolTip(true);
    }
    const RCPtr<LControl> old = m_mouseOver;
    m_mouseOver = candidate;
    if (IsInTree(old))
        old->OnMouseLeave();
    if (candidate)
        candidate->OnMouseEnter();
}

// Returns the control at a window point and sets local to the point in that control's coordinates;
// with no root control, local stays (0, 0) and the result is null. With updateMouseOver set, a
// miss also ends the current hover.
RCPtr<LControl> LRootWindow::HitTest(const PointL& point, PointL& local, bool updateMouseOver)
{
    RCPtr<LControl> found;
    local = PointL{};
    if (m_rootControl) {
        const RectD& rect = m_rootControl->GetRect();
        // The root's own position is taken off first: for a root at (5, 5), the point (15, 25) is
        // tested as (10, 20).
        const PointL relative{point.x - Geometry::DoubleToInt(rect.x), point.y - Geometry::DoubleToInt(rect.y)};
        int32_t depth = kNoHitDepth;
        found = m_rootControl->GetControlAtPoint(relative, true, local, depth);
    }
    if (updateMouseOver)
        SetMouseOverControl(found);
    return found;
}

// --- Focus -----------------------------------------------------------------------------------

void LRootWindow::ClearFocusControl()
{
    // Tested so that a second call, with the focus already gone, does not replace the remembered
    // control with null.
    if (m_focus)
        m_rememberedFocus = m_focus;
    m_focus = nullptr;
}

void LRootWindow::RestoreFocus()
{
    const RCPtr<LRootWindow> self(this);
    if (!m_focus && m_rememberedFocus) {
        // The remembered control may have been removed or moved to another window since. Its
        // topmost ancestor must still belong to this window; otherwise the root control gets the
        // focus instead.
        RCPtr<LControl> top = m_rememberedFocus;
        while (top->GetParent())
            top = top->GetParent();
        if (top->GetRootWindow().Get() == this) {
            m_rememberedFocus->SetFocus(true);
            return;
        }
    }
    if (m_rootControl)
        m_rootControl->SetFocus(true);
}

void LRootWindow::OnFocusLost()
{
    const RCPtr<LRootWindow> self(this);
    // Ends the hover, so the control under the pointer gets its leave call and any tooltip is
    // hidden.
    SetMouseOverControl(nullptr);
    if (const RCPtr<LControl> root = m_rootControl) {
        root->SetFocus(true);
        root->KillFocus();
    }
}

QLRESULT LRootWindow::ActivateNextWindow(const RCPtr<LKeyParam>& key)
{
    // IsActive is false without services, so passing this test also proves that m_services can be
    // used.
    if (!IsActive() || m_services->IsModal())
        return S_FALSE;
    const bool backwards = key && (key->Code & KeyCode::kShift) != 0;
    LFrameworkApp* app = GetFrameworkApp();
    // With no application object the window counts as the only one, and Tab stays inside it.
    const size_t count = app ? app->GetRootWindows().size() : 1;
    if (count <= 1) {
        // Tab wraps around inside the only window: to the first focusable
        // control, or with Shift to the last one (a container chosen hands
        // the focus to its own last control too).
        if (const RCPtr<LControl> root = m_rootControl) {
            root->KillFocus();
            const RCPtr<LControl> target = backwards ? root->GetLastFocusableChild() : root->GetFirstFocusableChild();
            if (target)
                target->SetFocus(!backwards);
            else
                root->SetFocus(!backwards);
        }
        return S_OK;
    }
    const std::vector<RCPtr<LRootWindow>>& windows = app->GetRootWindows();
    size_t index = 0;
    while (index < count && windows[index].Get() != this)
        ++index;
    if (index == count)
        return S_FALSE;
    // The index is unsigned, so count is added before 1 is taken off. With three windows, going
    // back from 0 gives (0 + 3 - 1) % 3 = 2, and going forward from 2 gives 0.
    const size_t next = backwards ? (index + count - 1) % count : (index + 1) % count;
    if (IWindowOSServices* services = windows[next]->GetWindowServices(); services && !services->IsActive())
        services->SetFocus();
    return S_OK;
}

// --- Sizes and the native window -------------------------------------------------------------

QLRESULT LRootWindow::OnWindowResized(int32_t width, int32_t height)
{
    return m_rootControl ? m_rootControl->OnWindowResized(width, height) : S_FALSE;
}

// Takes the proposed size and replaces it with the one the layout accepts, returning 1 if either
// value changed and 0 if not. If the layout keeps a proposed 300 by 200 but the minimum width is
// 400, the result is 400 by 200 and 1. Without a root control, or when the layout calculation
// fails, only the lower bound of 1 applies.
int32_t LRootWindow::ConstrainClientSize(int32_t& width, int32_t& height)
{
    double w = width, h = height;
    if (const RCPtr<LControl> root = m_rootControl) {
        // The root control is laid out as it would be at the proposed size,
        // with its own rules and limits, so the window cannot be dragged to
        // a size its layout would refuse.
        const PointL cursor = GetCursorPosition();
        RectD rect;
        if (Succeeded(root->CalculateLayoutRect(root->GetLayout(), nullptr, GetWorkAreaInClient(),
                                                PointD{w, h},
                                                PointD{static_cast<double>(cursor.x), static_cast<double>(cursor.y)},
                                                rect))) {
            // A negative extent is turned round while covering the same span: x 100 with width -40
            // becomes x 60 with width 40. The limits below then work on a positive size.
            if (rect.width < 0) {
                rect.x += rect.width;
                rect.width = -rect.width;
            }
            if (rect.height < 0) {
                rect.y += rect.height;
                rect.height = -rect.height;
            }
            PointD position{rect.x, rect.y};
            PointD size{rect.width, rect.height};
            root->ApplyMinSize(position, size);
            root->ApplyMaxSize(position, size);
            // A limit that is no finite number (an endless value in a skin)
            // would ask for a window no system can make: the proposed size
            // stays on that axis.
            if (std::isfinite(size.x))
                w = size.x;
            if (std::isfinite(size.y))
                h = size.y;
        }
    }
    // Also turns a negative limit into the smallest size a window can have.
    const int32_t fitWidth = std::max(Geometry::DoubleToInt(w), 1);
    const int32_t fitHeight = std::max(Geometry::DoubleToInt(h), 1);
    const bool changed = fitWidth != width || fitHeight != height;
    width = fitWidth;
    height = fitHeight;
    return changed ? 1 : 0;
}

RectD LRootWindow::GetWorkAreaInClient()
{
    const RectL work = GetApplicationServices().GetDesktopWorkArea();
    // Only the origin is converted; the size is the same in both systems. With the client area at
    // (100, 50) on the screen, a work area starting at (0, 0) starts at (-100, -50) here. Without
    // services the last known m_screenRect supplies the offset.
    PointL origin{work.x, work.y};
    if (m_services) {
        origin = m_services->ScreenToClient(origin);
    } else {
        origin.x -= m_screenRect.x;
        origin.y -= m_screenRect.y;
    }
    return RectD{static_cast<double>(origin.x), static_cast<double>(origin.y), static_cast<double>(work.width),
                 static_cast<double>(work.height)};
}

void LRootWindow::CloseDialog()
{
    // A dialog root control closes through the dialog (its listeners may
    // keep it open); any other window asks for a close with result 0.
    if (const RCPtr<LDialog> dialog{dynamic_cast<LDialog*>(m_rootControl.Get())}) {
        dialog->Close(LDialog::kSystemCloseResult);
        return;
    }
    if (m_services)
        RequestClose(0);
}

// m_toolTip keeps its value, so SetMouseOverControl sees no change of owner and does not bring the
// tooltip back while the pointer stays with that owner.
void LRootWindow::HideToolTip()
{
    if (const RCPtr<LControl> owner = m_toolTip)
        if (IsInTree(owner))
            owner->ShowToolTip(false);
}

QLRESULT LRootWindow::SetTitle(const WString& text)
{
    return m_services ? m_services->SetTitle(text) : E_FAIL;
}

void* LRootWindow::SetCursor(void* cursor)
{
    if (!m_services)
        return nullptr;
    // Null selects the arrow, so a caller can use it to go back to the default cursor.
    if (cursor == nullptr)
        cursor = GetApplicationServices().LoadNamedCursor(WString(cursor::kArrow));
    return m_services->SetCursor(cursor);
}

void* LRootWindow::SetNamedCursor(const WString& name)
{
    return SetCursor(GetApplicationServices().LoadNamedCursor(name));
}

PointL LRootWindow::GetCursorPosition() const
{
    if (!m_services)
        return PointL{};
    // An inactive window does not follow the pointer: the application's
    // screen position stands in.
    if (!m_services->IsActive())
        if (const LFrameworkApp* app = GetFrameworkApp())
            return m_services->ScreenToClient(app->GetCursorPosition());
    return m_services->GetCursorPosition();
}

uint32_t LRootWindow::GetMouseButtons() const
{
    if (!m_services)
        return 0;
    if (!m_services->IsActive())
        if (const LFrameworkApp* app = GetFrameworkApp())
            return app->GetMouseButtons();
    return static_cast<uint32_t>(m_services->GetMouseButtons());
}

QLRESULT LRootWindow::SetTextInputActive(bool on, const RCPtr<LControl>& control, const RectL& area)
{
    if (!m_services)
        return E_FAIL;
    // Turning text input on needs an editable control; turning it off needs none, so it works
    // after the control is gone.
    if (on && (!control || !control->IsEditable()))
        return S_FALSE;
    return m_services->SetTextInputActive(on, area.x, area.y, area.width, area.height);
}

// Also refreshes m_screenRect, which GetWorkAreaInClient falls back on. Without services the last
// stored rectangle is returned.
RectL LRootWindow::GetScreenRect()
{
    if (m_services) {
        int32_t x = 0, y = 0, width = 0, height = 0;
        m_services->GetClientRect(x, y, width, height);
        const PointL origin = m_services->ClientToScreen(PointL{0, 0});
        m_screenRect = RectL{origin.x, origin.y, width, height};
    }
    return m_screenRect;
}

QLRESULT LRootWindow::SetClientRect(const RectL& screenRect)
{
    if (!m_services)
        return E_FAIL;
    // The rectangle describes the client area in screen coordinates, the same form GetScreenRect
    // returns, so the two can be compared field by field. An unchanged one returns S_FALSE without
    // touching the native window.
    const RectL current = GetScreenRect();
    if (current.x == screenRect.x && current.y == screenRect.y && current.width == screenRect.width &&
        current.height == screenRect.height)
        return S_FALSE;
    const QLRESULT result = m_services->SetClientRect(screenRect.x, screenRect.y, screenRect.width, screenRect.height);
    if (m_rootControl) {
        const RectD& rect = m_rootControl->GetRect();
        m_rootControl->InvalidateRect(RectD{0, 0, rect.width, rect.height}, true);
    }
    return result;
}

PointL LRootWindow::GetClientSize() const
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    if (m_services)
        m_services->GetClientRect(x, y, width, height);
    return PointL{width, height};
}

QLRESULT LRootWindow::ResizeClientArea(int32_t width, int32_t height)
{
    if (!m_services)
        return E_FAIL;
    // Passing the present screen origin back keeps the client area where it is while its size
    // changes.
    const PointL origin = m_services->ClientToScreen(PointL{0, 0});
    return m_services->SetClientRect(origin.x, origin.y, width, height);
}

// --- Painting ------------------------------------------------------------------------------

QLRESULT LRootWindow::InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Worked out as edges so that clipping shortens the rectangle instead of shifting it: x -10
    // with width 50 gives edges -10 and 40, clipped to 0 and 40. Without services there is no
    // client size to clip against.
    int32_t left = x, top = y, right = x + width, bottom = y + height;
    if (m_services) {
        const PointL client = GetClientSize();
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, client.x);
        bottom = std::min(bottom, client.y);
    }
    if (right <= left || bottom <= top)
        return S_FALSE;
    {
        // Held for the region alone and released before the native window is told, because that
        // call may lead back into code that takes the same lock.
        MutexLock lock(m_dirtyLock);
        // Past a few rectangles a bounding one: a layout of many controls
        // invalidates thousands, and the region's cost grows with its count.
        m_dirty.AddRectMerged(left, top, right, bottom, kMaxDirtyRects);
    }
    if (m_services)
        m_services->InvalidateRect(left, top, right - left, bottom - top);
    return S_OK;
}

QLRESULT LRootWindow::RedrawNow()
{
    const PointL client = GetClientSize();
    // Marks the whole client area first, so the redraw covers everything and not just what was
    // dirty.
    InvalidateRect(0, 0, client.x, client.y);
    return m_services ? m_services->RedrawNow() : E_FAIL;
}

// Moves the collected rectangles to the caller and empties the store in one locked step, so a
// rectangle added afterwards counts for the next paint. False means there is nothing to paint, and
// region is then empty.
bool LRootWindow::TakeDirtyRegion(RectRegion& region)
{
    // Runs before the lock below because InvalidateRect takes that lock itself.
    if (m_fullRepaint) {
        m_fullRepaint = false;
        const PointL client = GetClientSize();
        InvalidateRect(0, 0, client.x, client.y);
    }
    MutexLock lock(m_dirtyLock);
    region.Clear();
    if (m_dirty.IsEmpty())
        return false;
    region.Append(m_dirty);
    m_dirty.Clear();
    return true;
}

void LRootWindow::Paint(const RectRegion& region)
{
    if (!m_rootControl || region.IsEmpty() || !m_renderer)
        return;
    const RCPtr<LRootWindow> self(this);
    const LRenderContextInfo* context = m_renderer->GetCurrentContext();
    if (context == nullptr)
        return;
    if (!context->savedStates.empty()) {
        // A paint of this surface is under way further up: paint it all later.
        if (m_services)
            m_services->InvalidateAll();
        return;
    }
    const PointL client = GetClientSize();
    const RectD& rect = m_rootControl->GetRect();
    RectL bounds;
    region.GetBounds(bounds);
    // The clip is the overlap of the root control and the region's bounding box. If they do not
    // meet, say left 50 and right 30, the width becomes 0 instead of -20.
    const double left = std::max(rect.x, static_cast<double>(bounds.x));
    const double top = std::max(rect.y, static_cast<double>(bounds.y));
    const double right = std::min(rect.x + rect.width, static_cast<double>(bounds.x + bounds.width));
    const double bottom = std::min(rect.y + rect.height, static_cast<double>(bounds.y + bounds.height));
    const RectD clip{left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
    m_renderer->PushClipRect(RectD{0, 0, static_cast<double>(client.x), static_cast<double>(client.y)}, clip, nullptr,
                             false);
    try {
        PaintTree(m_rootControl, region, 0);
    } catch (...) {
        // States left saved would make every later paint look nested.
        while (LRenderContextInfo* current = m_renderer->GetCurrentContext()) {
            if (current->savedStates.empty())
                break;
            m_renderer->PopState();
        }
        throw;
    }
    m_renderer->PopState();
}

// Draws one control through g_draw, which also fills a list of controls to be painted outside
// their parents' clip. Those are painted afterwards, so they lie on top of the control's normal
// content, each by a recursive call that handles its own list. Pass is 0 for the call from Paint
// and 1 for these later ones.
void LRootWindow::PaintTree(const RCPtr<LControl>& control, const RectRegion& region, int32_t pass)
{
    if (!control || !m_renderer)
        return;
    // The collected controls are this call's own: a nested PaintTree for one
    // of them collects into its own list, never into the one iterated here.
    std::vector<RCPtr<LControl>> unclipped;
    g_draw.load()(*control, *m_renderer, region, unclipped, pass);
    // A control painted once per weighted look during a fade lists its
    // unclipped children once each time: each is painted once.
    for (size_t i = 1; i < unclipped.size();) {
        if (std::find(unclipped.begin(), unclipped.begin() + static_cast<std::ptrdiff_t>(i), unclipped[i]) !=
            unclipped.begin() + static_cast<std::ptrdiff_t>(i))
            unclipped.erase(unclipped.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (unclipped.size() > 1)
        std::stable_sort(unclipped.begin(), unclipped.end(), [](const RCPtr<LControl>& a, const RCPtr<LControl>& b) {
            const int32_t za = a->GetLayout() ? a->GetLayout()->ZOrder : 0;
            const int32_t zb = b->GetLayout() ? b->GetLayout()->ZOrder : 0;
            return za < zb;
        });
    for (const RCPtr<LControl>& child : unclipped) {
        // Finds where the parent's content starts in the window. A parent at (100, 50) whose look
        // has its client area at (4, 4), scrolled by (0, 20), gives (104, 34). Without a parent
        // the origin stays (0, 0).
        PointD origin;
        if (const RCPtr<LControl> parent = child->GetParent()) {
            origin = parent->GetPositionInRootWindow();
            if (const RCPtr<LLook> look = parent->GetLook(-1)) {
                const RectL client = look->GetClientRect();
                origin.x += client.x;
                origin.y += client.y;
            }
            origin.x -= parent->GetScrollOffset().x;
            origin.y -= parent->GetScrollOffset().y;
        }
        LRenderContextInfo* context = m_renderer->GetCurrentContext();
        const RectD& rect = child->GetRect();
        // Translated to the parent's content origin only, as a clipped child
        // is: the control's own Draw adds its position. The clip is the
        // control's rectangle in those content coordinates.
        m_renderer->PushClipRect(RectD{origin.x, origin.y, rect.width, rect.height}, rect, nullptr, false);
        // Blended as it would be clipped: its ancestors' opacities here, its
        // own added by its Draw.
        if (context) {
            // The product starts at the parent and runs to the top of the tree: a parent at 0.5
            // inside a control at 0.8 gives 0.4. It is set after PushClipRect, so that it belongs
            // to the pushed state and ends with PopState.
            float opacity = 1.0f;
            for (const LControl* a = child->GetParent().Get(); a != nullptr; a = a->GetParent().Get())
                opacity *= a->GetOpacity();
            context->state.opacity = opacity;
        }
        PaintTree(child, region, 1);
        m_renderer->PopState();
    }
}

// --- Closing ------------------------------------------------------------------------------------

QLRESULT LRootWindow::RequestClose(int32_t result)
{
    if (!m_services)
        return E_FAIL;
    // Only noted here; ProcessNotifications does the closing, so the window is not closed beneath
    // the handler that asked for it. A further request before then replaces the result.
    m_closeResult = result;
    m_closePending = true;
    return S_OK;
}

bool LRootWindow::ProcessNotifications(bool idle)
{
    const RCPtr<LRootWindow> self(this);
    // The queue runs first, so a close requested by one of its handlers is carried out in this
    // same call.
    const bool more = LNotificationQueue::ProcessNotifications(idle);
    if (m_closePending) {
        // Cleared before Close, so that a nested call made during closing does not close again.
        // The services are tested because a handler may have released them since the request.
        m_closePending = false;
        if (m_services)
            m_services->Close(m_closeResult);
    }
    return more;
}

QLRESULT LRootWindow::ReleaseInternalReferences()
{
    UnregisterAllClients();
    // Dropped before the tree is let go, so that calls coming back from it take the paths for a
    // window without services.
    m_services = nullptr;
    if (m_rootControl) {
        const RCPtr<LControl> old = m_rootControl;
        // The members are emptied before the old root is told, so that its callbacks find a window
        // with no controls left.
        m_rootControl = nullptr;
        m_focus = nullptr;
        m_rememberedFocus = nullptr;
        m_mouseOver = nullptr;
        m_toolTip = nullptr;
        m_capture = nullptr;
        old->SetRootWindow(nullptr);
    }
    // Takes back the reference counted in Create. The flag is cleared first, so a repeated call
    // does not take it back twice.
    if (m_holdsSelf) {
        m_holdsSelf = false;
        AddInternalReferences(-1);
    }
    Close();
    return LNotificationDistributor::ReleaseInternalReferences();
}

} // namespace QL
