#pragma once
// The base of every skinned control: one node of the control tree. A control
// owns its children, knows its parent (or, at the top, its root window),
// carries its own copy of the skin's layout rules, its looks and their
// weights, a label, a value and its condition flags. It is a notification
// distributor (listeners register with it), a notification client (it
// registers with others) and the target of the root window's input.
//
// Ownership: a parent holds its children through its child list; a child's
// link back to its parent counts as an internal reference of the parent, and
// a top-level control's link to its root window as one of the window, so a
// tree is freed when its last outside holder lets go, and not before.
//
// Threads: the user-interface thread only. Reference counts change
// atomically because notifications holding controls may be released on other
// threads.
#include <ql/Array.h>
#include <ql/ControlConventions.h>
#include <ql/ControlDescriptor.h>
#include <ql/ControlParams.h>
#include <ql/Font.h>
#include <ql/KeyBindingMap.h>
#include <ql/LayoutDescriptor.h>
#include <ql/Look.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationClient.h>
#include <ql/NotificationDistributor.h>
#include <ql/NotificationHandler.h>
#include <ql/Point.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/Rect.h>
#include <ql/RectRegion.h>
#include <ql/RenderContextInfo.h>
#include <ql/StringT.h>
#include <ql/StringTable.h>
#include <ql/TaggableObject.h>
#include <ql/UITarget.h>

#include <cstdint>
#include <vector>

namespace QL {

class LRootWindow;
class LControlFactory;
class LRenderer;
class LBitmap;
class LVisualPart;

class LControl : public LNotificationClient,
                 public LNotificationDistributor,
                 public LTaggableObject,
                 public UITarget
{
public:
    // A control's children with their three orders: 0 insertion, 1 paint
    // (clipped before unclipped, fewer docked axes first, then Z_Order, ties
    // by insertion), 2 tab (TabStop, ties by insertion). Orders 1 and 2 are
    // rebuilt lazily when the change count moved.
    class ChildControlList
    {
    public:
        explicit ChildControlList(LControl* owner) : m_owner(owner) {}
        virtual ~ChildControlList();
        ChildControlList(const ChildControlList&) = delete;
        ChildControlList& operator=(const ChildControlList&) = delete;

        uint32_t GetCount() const noexcept { return m_children.GetCount(); }
        // Throws the framework's runtime error for an index not below the
        // count or an order other than 0, 1, 2.
        const RCPtr<LControl>& GetAt(uint32_t index, int32_t order);
        const RCPtr<LControl>& GetAt(uint32_t index, int32_t order) const;
        // E_INVALIDARG for null, E_FAIL when a sibling has the same name
        // (nothing changes); S_OK.
        QLRESULT Add(const RCPtr<LControl>& child);
        // The index the child had, or -1 when it is not here.
        int32_t Remove(const RCPtr<LControl>& child);
        // S_FALSE when already empty.
        QLRESULT RemoveAll();

        // Position of the child in the order, searching from the end; -1.
        int32_t IndexOf(const LControl* child, int32_t order) const;
        void Changed() noexcept { ++m_changeCount; }

    private:
        void SortIfStale() const;

        LControl* m_owner;  // not counted: the owner holds the list
        RCPtrArray<LControl, 1, 0> m_children;
        mutable Array<unsigned int> m_paintOrder;
        mutable Array<unsigned int> m_tabOrder;
        uint32_t m_changeCount = 1;
        mutable uint32_t m_sortedAt = 0;
    };

    // The parent may be null (a top-level control, attached later with
    // SetRootWindow). Joins the parent's child list and takes the string
    // table the application's factory has for (parent, name).
    LControl(const RCPtr<LControl>& parent, const WString& name);

    // --- Identity and tree ----------------------------------------------------
    const WString& GetName() const noexcept { return m_name; }
    const RCPtr<LControl>& GetParent() const noexcept { return m_parent; }
    // The root window of the tree's top-level control; null when detached.
    RCPtr<LRootWindow> GetRootWindow() const;
    RCPtr<LControl> GetTopLevelControl();
    ChildControlList& GetChildren() noexcept { return m_children; }
    const ChildControlList& GetChildren() const noexcept { return m_children; }
    // The direct child of that name, searched from the last; null.
    RCPtr<LControl> FindChild(const WString& name) const;
    // A descendant of that name at any depth: breadth first, each level's
    // children searched from the last (so a direct child is found before a
    // grandchild of the same name, and the later of two siblings first).
    RCPtr<LControl> FindDescendant(const WString& name) const;
    int32_t GetChildIndex(const LControl* child, int32_t order) const;

    QLRESULT SetParent(const RCPtr<LControl>& parent);
    QLRESULT SetRootWindow(const RCPtr<LRootWindow>& rootWindow);
    virtual QLRESULT AddChild(const RCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor);
    virtual QLRESULT Detach();
    virtual QLRESULT ProcessRootWindowAquired();
    virtual void OnChildRemoved(const RCPtr<LControl>& child, int32_t index);
    QLRESULT QueueChildRemoval(const RCPtr<LControl>& child);
    void ProcessPendingRemovals();
    uint32_t GetPendingRemovalCount() const noexcept { return m_pendingRemovals.GetCount(); }

    // --- Skin ----------------------------------------------------------------
    const ConstRCPtr<LControlDescriptor>& GetDescriptor() const noexcept { return m_descriptor; }
    const RCPtr<LLayoutDescriptor>& GetLayout() const noexcept { return m_layout; }
    virtual QLRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor);
    virtual QLRESULT CreateChildren(const ConstRCPtr<LControlDescriptor>& descriptor);
    virtual QLRESULT Initialize();
    virtual QLRESULT ReadAttributes();
    virtual QLRESULT OnDescriptorApplied();
    bool IsSkinned() const noexcept { return m_skinned; }
    void SetSkinned(bool skinned) noexcept { m_skinned = skinned; }
    virtual QLRESULT AdjustWindowRect(RectD& rect);

    virtual ConstRCPtr<LStringTable> GetStringTable() const;
    // The text for the key; empty without a table or key.
    WString GetLocalizedString(const WString& key) const;
    // The text a tool tip shows for the control: its "TOOLTIP" text here;
    // controls whose label may be clipped show the label instead.
    virtual WString GetToolTipText() const { return m_toolTipText; }
    bool GetUseParentToolTip() const noexcept { return m_useParentToolTip; }
    bool GetWantsTab() const noexcept { return m_wantsTab; }
    const LKeyBindingMap& GetLocalHotKeys() const noexcept { return m_localHotKeys; }

    // --- Label text and font ---------------------------------------------------
    virtual QLRESULT SetText(const WString& text);
    const WString& GetText() const noexcept { return m_labelText; }
    // true when the label changed.
    bool ChangeText(const WString& text, bool relayout);
    QLRESULT SetFont(const ConstRCPtr<LFont>& font);
    const ConstRCPtr<LFont>& GetFont() const noexcept { return m_font; }
    QLRESULT ApplyFontSettings(const WString& name, float size, int32_t style, bool sizeIsRelative);
    virtual QLRESULT RefreshInheritedFont();
    virtual void OnFontRefreshed() {}
    bool GetFontInheritsFromParent() const noexcept { return m_fontInheritsFromParent; }

    // --- Looks -----------------------------------------------------------------
    virtual QLRESULT AddLook(const RCPtr<LLook>& look);
    QLRESULT SetLookWeight(int32_t index, float weight, bool exclusive);
    virtual QLRESULT SelectLook(int32_t index);
    // The look at the index; out of range (-1 included): the first look with
    // weight above 0, else the first non-null look, else null.
    RCPtr<LLook> GetLook(int32_t index) const;
    int32_t GetActiveLookIndex() const;
    uint32_t GetLookCount() const noexcept { return m_looks.GetCount(); }
    float GetLookWeight(uint32_t index) const;
    virtual uint32_t GetColorAtPoint(const PointL& point, int32_t lookIndex) const;
    float GetOpacity() const noexcept { return m_opacity; }
    void SetOpacity(float opacity) noexcept { m_opacity = opacity; }

    // --- Geometry --------------------------------------------------------------
    const RectD& GetRect() const noexcept { return m_rect; }
    const PointD& GetScrollOffset() const noexcept { return m_scrollOffset; }
    virtual QLRESULT SetRect(const PointD& position, const PointD& size);
    virtual const PointD& SetScrollOffset(const PointD& offset);
    virtual QLRESULT OnParentScrolled(const PointD& oldOffset, const PointD& newOffset);
    RectD GetClientRect(int32_t lookIndex) const;
    virtual RectD GetClientSize() const;
    virtual RectD GetViewRect() const;
    virtual RectD GetScrollRange() const;
    virtual void UpdateClientOffsets();
    virtual void CheckOffscreenSurfaceSize();
    virtual void ScrollOffscreenSurface(const PointD& oldOffset, const PointD& newOffset);
    // The off-screen render context the control draws into (null: it draws
    // straight into its window's).
    void SetOffscreenSurface(const RCPtr<LRenderContextInfo>& surface);
    const RCPtr<LRenderContextInfo>& GetOffscreenSurface() const noexcept { return m_offscreenSurface; }
    // After the view changed (size or scroll): the off-screen context's
    // viewport becomes (0, 0) and the view's size, and all of it is to be
    // drawn again. Nothing without an off-screen context.
    virtual void UpdateOffscreenSurface();
    virtual bool SetVisible(bool visible);
    bool IsVisible(bool withAncestors) const;
    virtual bool SetClipToParent(bool clip);
    bool GetClipToParent() const noexcept;
    int32_t GetUnclippedDescendantCount() const noexcept { return m_unclippedDescendants; }
    // Minimum and maximum sizes for the layout; computing them changes
    // nothing in the tree or the window.
    virtual PointD GetMinSize();
    virtual PointD GetMaxSize();
    PointD GetPositionInRootWindow() const;
    PointD GetRootOrigin() const;
    PointD GetRootOffset() const;
    PointL ConvertPointFromControl(const LControl* other, const PointL& point) const;
    RectD GetClipBounds() const;
    virtual bool ContainsPoint(const PointL& point) const;
    virtual bool IsTransparentAtPoint(const PointL& point) const;
    int32_t GetHitDepth() const;
    virtual RCPtr<LControl> GetControlAtPoint(const PointL& point, bool inside, PointL& resultPoint,
                                              int32_t& depth);
    // An excluded control and its whole subtree are left out of hit tests.
    void SetHitTestExcluded(bool excluded) noexcept { m_hitTestExcluded = excluded; }
    bool IsHitTestExcluded() const noexcept { return m_hitTestExcluded; }
    bool IsScrolling() const noexcept { return m_scrolling; }
    bool IsChildDocked() const noexcept { return m_childDocked; }
    bool AreClientOffsetsSaved() const noexcept { return m_clientOffsetsSaved; }
    const RectD& GetSavedClientRect() const noexcept { return m_savedClientRect; }

    // The layout: lays the control out again; S_FALSE when nothing changed.
    // The base has no layout rules of its own and changes nothing.
    virtual QLRESULT UpdateLayout();
    virtual QLRESULT RecalculateLayout(const RCPtr<LControl>& child);
    virtual QLRESULT OnChildLayoutChanged(const RCPtr<LControl>& child);

    // --- Layout rules (LayoutRules.cpp) ------------------------------------------
    // The rectangle the position and size rules give, before limits. A child
    // measures against `parent`; a control without one against the screen
    // frame (its origin in client coordinates and the work area's size), the
    // root window's client size and the cursor. E_INVALIDARG without rules.
    QLRESULT CalculateLayoutRect(const ConstRCPtr<LLayoutDescriptor>& layout, const LControl* parent,
                                 const RectD& screen, const PointD& clientSize, const PointD& cursor,
                                 RectD& out) const;
    // In-out position (left/top edge) and size per axis: 1 when something
    // changed, 0 when not; ApplyMinSize gives E_FAIL when a bound minimum
    // needs an anchor outside its range (that axis stays as it was).
    virtual QLRESULT ApplyMinSize(PointD& position, PointD& size);
    virtual QLRESULT ApplyMaxSize(PointD& position, PointD& size);
    // Store rules in the control's own descriptor and lay it out; false when
    // the descriptor then holds the rules asked for.
    bool SetPlacement(const LPositionRules& xPosition, const LSizeRules& xSize, const LPositionRules& yPosition,
                      const LSizeRules& ySize);
    bool SetAxisPlacement(int32_t axis, const LPositionRules& position, const LSizeRules& size);
    bool SetAxisSizeLimits(int32_t axis, const LSizeLimit& minimum, const LSizeLimit& maximum);
    // S_FALSE when unchanged, E_FAIL on a name clash, E_INVALIDARG for a
    // stranger; later siblings' position and size rules follow the new name.
    QLRESULT RenameChild(const RCPtr<LControl>& child, const WString& name);
    // How many passes of one control may be under way at once before another
    // is refused: rules that refer to each other bring the layout back to the
    // same control without end, while a chain of siblings, however long,
    // visits each of them once.
    static constexpr int32_t kMaxLayoutReentry = 8;

    // --- Invalidation ----------------------------------------------------------
    virtual QLRESULT InvalidateRect(const RectD& rect, bool clip);
    virtual QLRESULT InvalidateRootRect(const RectD& rootRect, bool clip, const RectD& localRect);
    void InvalidateWhole();
    void InvalidateWithUnclippedDescendants();
    // Appends, depth first in paint order, every control of the subtree whose
    // ClipToParent is false; the number added.
    int32_t CollectUnclippedDescendants(std::vector<RCPtr<LControl>>& list, bool skipInvisible, bool includeSelf);

    // --- Painting (ControlPainting.cpp) -----------------------------------------
    // Paints the control and its subtree for the invalid region (root-window
    // coordinates) into the renderer's current coordinates (the parent's
    // content). Pass 0 paints clipped controls and collects the unclipped
    // ones into `unclipped`; pass 1 paints one unclipped control. E_INVALIDARG
    // for a control of the other pass; exceptions never leave it (E_FAIL).
    virtual QLRESULT Draw(const RCPtr<LRenderer>& renderer, const RectRegion& invalid,
                          std::vector<RCPtr<LControl>>& unclipped, int32_t pass);
    // The three runs of children (undocked, docked on one axis, docked on
    // both) under the look's client area.
    QLRESULT PaintChildren(const RCPtr<LRenderer>& renderer, const RectRegion& invalid, int32_t lookIndex,
                           std::vector<RCPtr<LControl>>& unclipped);
    // Hooks for what a control draws beyond its looks; the base draws nothing.
    virtual QLRESULT DrawContent(const RCPtr<LRenderer>& renderer);
    virtual QLRESULT DrawOverlay(const RCPtr<LRenderer>& renderer);
    // Look drawing regions (own coordinates); E_INVALIDARG without the look.
    QLRESULT SetLookClipRegion(int32_t lookIndex, const RectRegion& region);
    QLRESULT ClearLookClipRegion(int32_t lookIndex);
    void ClearLookClipRegions();
    // Look A draws where look B does not.
    QLRESULT SetLookClipRegionComplement(int32_t lookA, int32_t lookB);
    // An overlay picture for the look (null removes it): E_FAIL without the
    // look, S_FALSE when nothing changed.
    QLRESULT SetLookBitmap(const ConstRCPtr<LBitmap>& bitmap, int32_t resizeType, int32_t lookIndex, bool replace);
    // E_FAIL without the look, E_INVALIDARG for a null part.
    QLRESULT SetLookTextPart(const ConstRCPtr<LVisualPart>& part, int32_t lookIndex);
    // Whether the label is wider than the current look's text box.
    bool IsLabelTextClipped() const;
    // The label text moves with the scroll offset.
    void SetLabelScrolls(bool scrolls) noexcept { m_labelScrolls = scrolls; }
    bool GetLabelScrolls() const noexcept { return m_labelScrolls; }

    // --- Conditions and notifications -----------------------------------------
    uint32_t GetConditions() const;
    const RCPtr<LConditionsParam>& GetConditionsParam() const noexcept { return m_conditionsParam; }
    // Recomputes the bits and tells the listeners what changed.
    void UpdateConditions();
    virtual void OnConditionsChanged(const RCPtr<LConditionsParam>& param);
    void SetHighlighted(bool highlighted);
    virtual QLRESULT SetEnabled(bool enabled);
    bool IsEnabled(bool withAncestors) const;
    QLRESULT StartIdleNotifications();
    QLRESULT StopIdleNotifications();
    int32_t GetIdleRequestCount() const noexcept { return m_idleRequests; }
    virtual void OnIdle() {}
    // Sends the notification to the control's listeners at once.
    QLRESULT SendNotification(const char16_t* id, const RCPtr<LRefCountedObject>& data = RCPtr<LRefCountedObject>());
    const RCPtr<LNotificationHandler<LControl>>& GetNotificationHandler() const noexcept { return m_handler; }
    const RCPtr<LNotificationCenter>& GetApplicationCenter() const noexcept { return m_appCenter; }

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;
    QLRESULT ReleaseInternalReferences() override;

    RCPtr<LMenuItemUpdater> GetMenuItemUpdater();

    // --- Values ------------------------------------------------------------------
    virtual double SetValue(double normalized);
    virtual void OnValueChanged() {}
    virtual QLRESULT SetValueRange(double minimum, double maximum, int32_t mapping);
    double GetValue() const noexcept { return m_value; }
    double GetMinimum() const noexcept { return m_minimum; }
    double GetMaximum() const noexcept { return m_maximum; }
    int32_t GetValueMapping() const noexcept { return m_mapping; }
    double NormalizedToValue(double normalized) const;
    double ValueToNormalized(double value) const;

    // --- Focus queries -------------------------------------------------------------
    virtual QLRESULT SetFocus(bool first);
    virtual QLRESULT SetNotFocusable(bool notFocusable);
    bool IsNotFocusable() const noexcept { return m_notFocusable; }
    void SetFocusBoundary(bool boundary) noexcept { m_focusBoundary = boundary; }
    bool HasFocus() const noexcept { return m_hasFocus; }
    bool ContainsFocus() const noexcept { return m_containsFocus; }
    bool IsFocusTarget() const;
    virtual bool HasFocusableChildren() const;
    RCPtr<LControl> GetFocusedChild() const;
    virtual RCPtr<LControl> GetNextTabStop(const LControl* child, bool backwards);
    RCPtr<LControl> GetFirstFocusableChild();
    RCPtr<LControl> GetLastFocusableChild();
    // Moves the focus to the next (Shift: previous) tab stop among this
    // control's children, starting after the last control of the key's path;
    // Ctrl, or a key a control issued again that wrapped, leaves this
    // container through the parent (the root window at the top).
    virtual QLRESULT ProcessTabKey(const RCPtr<LKeyParam>& key);

    // --- Editing and menus -----------------------------------------------------
    virtual bool IsEditable() const { return false; }
    virtual RCPtr<LControl> GetEditTarget();
    virtual bool CanPerformEdit(int32_t command) const;
    virtual QLRESULT PerformEdit(int32_t command);
    virtual QLRESULT UpdateMenuItem(const RCPtr<LRefCountedObject>& menu, int32_t row, const char16_t* command,
                                    const RCPtr<LRefCountedObject>& itemState);
    // The context menu (a menu descriptor); null when the control has none.
    const RCPtr<LRefCountedObject>& GetContextMenu() const noexcept { return m_contextMenu; }

    // --- Input (the root window's entry points) --------------------------------
    QLRESULT OnMouseEnter() override;
    QLRESULT OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    QLRESULT OnMouseDown(const RCPtr<LMouseButtonParam>& param) override;
    QLRESULT OnMouseUp(const RCPtr<LMouseButtonParam>& param) override;
    QLRESULT OnMouseLeave() override;
    QLRESULT BeginCapture(int32_t button, int32_t x, int32_t y) override;
    QLRESULT OnCaptureLost() override;
    QLRESULT OnKey(const RCPtr<LKeyParam>& param) override;
    QLRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    QLRESULT OnMouseHWheel(const RCPtr<LMouseWheelParam>& param) override;
    QLRESULT OnWindowResized(int32_t width, int32_t height) override;
    bool CanReleaseFocus() override { return true; }
    QLRESULT KillFocus() override;
    bool HasCapture() const noexcept { return m_capture; }
    bool IsHovered() const noexcept { return m_hover; }
    const PointD& GetPressPoint() const noexcept { return m_pressPoint; }

    // --- Pointer input (ControlMouse.cpp) ------------------------------------------
    // Visible with its ancestors and enabled with its ancestors.
    bool IsUsable() const;
    virtual QLRESULT SetDragMode(int32_t mode, int32_t axes);
    int32_t GetDragMode() const noexcept { return m_drag.mode; }
    int32_t GetDragAxes() const noexcept { return m_drag.axes; }
    // E_INVALIDARG for a negative threshold.
    QLRESULT SetDragThreshold(int32_t pixels);
    int32_t GetDragThreshold() const noexcept { return m_drag.threshold; }
    // The cursor shown while the pointer is over the control (0: none; the
    // ids of CursorNames.h). Shown at once when the pointer is over it.
    void SetCursor(int32_t cursorId);
    void SetCursor(const WString& cursorName);
    int32_t GetCursorId() const noexcept { return m_drag.cursorId; }
    const PointD& GetFlickVelocity() const noexcept { return m_drag.velocity; }
    virtual QLRESULT OnClick(const RCPtr<LMouseButtonParam>& param);
    virtual QLRESULT OnLeftClick(const RCPtr<LMouseButtonParam>& param);
    virtual QLRESULT OnMiddleClick(const RCPtr<LMouseButtonParam>& param);
    virtual QLRESULT OnRightClick(const RCPtr<LMouseButtonParam>& param);
    // Shows the menu as a pop-up at the pointer; needs the pop-up menu
    // control, so the base answers E_NOTIMPL.
    virtual QLRESULT ShowContextMenu(const RCPtr<LRefCountedObject>& menu);

    // --- Keyboard and focus (ControlKeyboard.cpp) ------------------------------------
    // Marked not focusable, or inheriting the mark from an ancestor (a focus
    // boundary inherits nothing).
    bool IsNotFocusableInherited() const;
    bool IsFocusBoundary() const noexcept { return m_focusBoundary; }
    virtual QLRESULT OnChildFocused(const RCPtr<LControl>& child);
    virtual QLRESULT SetFocusPath(const RCPtr<LControl>& child);
    virtual QLRESULT PreProcessKey(const RCPtr<LKeyParam>& key);
    virtual QLRESULT ProcessKey(const RCPtr<LKeyParam>& key);
    virtual QLRESULT SendSiblingKey(const RCPtr<LKeyParam>& key);
    // The receivers registered here for "NID_SIBLING_KEY", in the order
    // SendSiblingKey walks backwards; `from` is the child the key came from.
    std::vector<RCPtr<LNotificationReceiver>> OrderSiblingKeyReceivers(const LControl* from);
    // Hands a new notification straight to the receiver, without a sender.
    static QLRESULT SendNotification(const RCPtr<LNotificationReceiver>& receiver, const char16_t* id,
                                     const RCPtr<LRefCountedObject>& data);

    // --- Tool tips (ToolTip.cpp) ----------------------------------------------------
    virtual QLRESULT ShowToolTip(bool show);

    // --- Dragging and timed scrolling (ControlDragging.cpp) ------------------------
    virtual QLRESULT BeginDrag();
    virtual QLRESULT RebaseDrag();
    virtual QLRESULT DragMove(const RCPtr<LPointWithModifiersParam>& pointer);
    virtual QLRESULT EndDrag();
    // axis 0 X, 1 Y; the maximum comes before the minimum.
    QLRESULT StartAutoScroll(int32_t axis, double speed, double maximum, double minimum,
                             const RCPtr<LControl>& dragged);
    QLRESULT StopAutoScroll(int32_t axis);
    bool IsAutoScrolling(int32_t axis) const noexcept { return m_drag.scroll[axis & 1].active; }
    bool IsKineticScrolling(int32_t axis) const noexcept { return m_drag.scroll[axis & 1].kinetic; }
    double GetAutoScrollSpeed(int32_t axis) const noexcept { return m_drag.scroll[axis & 1].speed; }

protected:
    ~LControl() override;

    // Hooks of the pointer input; the base does nothing (wheel: 1, unused).
    virtual void OnLeftButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnLeftButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMiddleButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMiddleButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnRightButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnRightButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnPointerMove(const RCPtr<LPointWithModifiersParam>&) {}
    virtual QLRESULT HandleMouseWheel(const RCPtr<LMouseWheelParam>&) { return S_FALSE; }
    virtual QLRESULT HandleMouseHWheel(const RCPtr<LMouseWheelParam>&) { return S_FALSE; }
    virtual void PreLeftClick(const RCPtr<LMouseButtonParam>&) {}
    virtual void PreMiddleClick(const RCPtr<LMouseButtonParam>&) {}
    virtual void PreRightClick(const RCPtr<LMouseButtonParam>&) {}
    // Hooks of dragging: the dragged control's and a drop target's.
    virtual void AdjustDragBounds(RectD&) {}
    virtual void OnDragMoved(const RCPtr<LPointWithModifiersParam>&) {}
    virtual RCPtr<LControl> FindDropTarget(const RCPtr<LControl>& dragged, const PointL& rootPoint);
    virtual bool CanAcceptDrop(const RCPtr<LControl>&) { return false; }
    virtual int32_t GetDropScrollEdges(const RCPtr<LControl>&) { return 0; }
    virtual void OnDragEnter(const RCPtr<LControl>&) {}
    virtual void OnDragOver(const RCPtr<LControl>&, const PointL&) {}
    virtual void OnDragLeave(const RCPtr<LControl>&) {}
    virtual QLRESULT AcceptDrop(const RCPtr<LControl>&) { return E_FAIL; }

    // What UpdateConditions does for pointer state around the notifications:
    // before them the end of a drag, after them its start and a fresh hit test.
    void ConditionsChangingForInput(uint32_t before, uint32_t after);
    void ConditionsChangedForInput(uint32_t before, uint32_t after);

    // The idle handler registered with the root window for "NID_IDLE".
    int32_t OnIdleNotification(const RCPtr<LNotificationDistributor>& sender,
                               const RCPtr<LNotification>& notification);
    // The handler of "NID_SIBLING_KEY" for a control with local hot keys,
    // registered from the parent and for keys handed in directly. The base
    // takes nothing (0); the keyboard code gives it its meaning.
    virtual int32_t OnSiblingKeyNotification(const RCPtr<LNotificationDistributor>& sender,
                                             const RCPtr<LNotification>& notification);

    // Whether the create parameter is present, and reads "true" once
    // trimmed and lower-cased.
    static bool ReadsTrue(const ConstRCPtr<LStringTable>& params, const char16_t* key, bool& present);

    // Condition bytes; the input and focus code sets them, then runs
    // UpdateConditions.
    bool m_hasFocus = false;
    bool m_containsFocus = false;
    bool m_hover = false;
    bool m_capture = false;
    bool m_leftPressed = false;
    bool m_middlePressed = false;
    bool m_rightPressed = false;
    bool m_leftDrag = false;
    bool m_middleDrag = false;
    bool m_rightDrag = false;
    bool m_highlighted = false;
    PointD m_pressPoint;

private:
    friend class ChildControlList;

    // Pointer, drag and timed-scroll state.
    struct AxisScroll
    {
        bool active = false;
        bool kinetic = false;
        double startTime = 0;  // seconds
        double speed = 0;      // pixels per second
        double minimum = 0;
        double maximum = 0;
        RCPtr<LControl> dragged;
    };
    struct DragState
    {
        int32_t mode = 0;
        int32_t axes = 0;
        int32_t threshold = 1;
        int32_t cursorId = 0;
        void* savedCursor = nullptr;
        uint32_t moveTime = 0;
        uint32_t previousMoveTime = 0;
        uint32_t pressTime = 0;
        uint32_t releaseTime = 0;
        PointD velocity;
        RCPtr<LMouseButtonParam> lastLeftDown;
        PointD startSize;
        PointD startParentScroll;
        double startRules[4] = {0, 0, 0, 0};
        bool savedClip = false;
        bool savedDocked[2] = {false, false};
        RCPtr<LControl> dropTarget;
        PointD lastDelta;
        bool inDragMove = false;
        bool inSyntheticMove = false;
        AxisScroll scroll[2];
    };
    // Checks after a call out whether the control is still in the tree it
    // was in (a listener may have detached it).
    bool StillAttachedTo(const LRootWindow* root) const;
    // The rectangle `layout` gives against this control's own frames (its
    // parent, or the screen, window and cursor at the top; empty frames
    // when a top-level control has no window yet). E_FAIL without a window.
    QLRESULT CalculateOwnLayoutRect(const ConstRCPtr<LLayoutDescriptor>& layout, RectD& out) const;
    // The minimum step of the layout. With `commit` clear it only computes:
    // the look's word wrap and the painted area are left alone.
    QLRESULT MinSizeStep(PointD& position, PointD& size, bool commit);
    // One step of each running timed scroll (from the idle handler).
    void AdvanceAutoScroll();
    DragState m_drag;

    // Ends the capture this control or a descendant holds (on detaching).
    void EndCaptureInSubtree();
    // The subtree left the window: its idle registrations there go.
    void LeaveRootWindow(const RCPtr<LRootWindow>& root);
    QLRESULT MoveToParent(const RCPtr<LControl>& parent);
    // Adds delta to the unclipped-descendant count of this control and every
    // ancestor.
    void AddUnclippedCount(int32_t delta);
    QLRESULT SetParentInternal(const RCPtr<LControl>& parent, bool holdSelf);
    // Sends the condition notifications for a change from `before`.
    void SendConditionNotifications(uint32_t before, uint32_t after);
    bool IsParentEnabled() const;
    bool IsParentFocused() const;

    WString m_name;
    RCPtr<LNotificationHandler<LControl>> m_handler;
    ConstRCPtr<LControlDescriptor> m_descriptor;
    RCPtr<LLayoutDescriptor> m_layout;
    RectD m_rect;
    PointD m_scrollOffset;
    int32_t m_unclippedDescendants = 0;
    RCPtr<LConditionsParam> m_conditionsParam;
    bool m_hitTestExcluded = false;
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 0;
    int32_t m_mapping = kMappingLinear;
    RCPtrArray<LLook, 1, 0> m_looks;
    std::vector<float> m_lookWeights;
    float m_opacity = 1.0f;
    RCPtr<LControl> m_parent;  // an internal reference of the parent
    RCPtr<LRootWindow> m_rootWindow;  // an internal reference of the window
    ConstRCPtr<LStringTable> m_stringTable;
    bool m_wantsTab = false;
    LKeyBindingMap m_localHotKeys;
    bool m_notFocusable = true;
    bool m_focusBoundary = false;
    bool m_fontInheritsFromParent = false;
    bool m_fontNameInherited = false;
    bool m_fontSizeInherited = false;
    bool m_fontStyleInherited = false;
    bool m_fontSizeRelative = false;
    float m_fontRelativeFactor = 0;
    ConstRCPtr<LFont> m_font;
    WString m_labelText;
    RCPtr<LRefCountedObject> m_contextMenu;
    WString m_toolTipText;
    bool m_useParentToolTip = false;
    bool m_skinned = false;
    bool m_reskinInProgress = false;
    int32_t m_layoutPasses = 0;  // this control's layout passes under way
    RCPtr<LRenderContextInfo> m_offscreenSurface;
    int32_t m_idleRequests = 0;
    RCPtrArray<LControl, 1, 0> m_pendingRemovals;
    RCPtr<LMenuItemUpdater> m_menuItemUpdater;
    RCPtr<LNotificationCenter> m_appCenter;
    ChildControlList m_children;
    RectD m_savedClientRect;
    bool m_clientOffsetsSaved = false;
    bool m_scrolling = false;
    bool m_childDocked = false;
    bool m_labelScrolls = false;

    QLRESULT DrawUnguarded(const RCPtr<LRenderer>& renderer, const RectRegion& invalid,
                           std::vector<RCPtr<LControl>>& unclipped, int32_t pass);
};

// The create function every control type registers (construct, apply the
// descriptor, create the children, initialise, bind, mark skinned).
template <class T>
RCPtr<LControl>& CreateControlOfType(RCPtr<LControl>& out, const ConstRCPtr<LControl>& parent,
                                     const ConstRCPtr<LControlDescriptor>& descriptor)
{
    out = nullptr;
    if (!descriptor)
        return out;
    RCPtr<LControl> parentRef(const_cast<LControl*>(parent.Get()));
    RCPtr<T> control(new T(parentRef, descriptor->Name));
    control->ApplyDescriptor(descriptor);
    control->CreateChildren(descriptor);
    control->Initialize();
    control->OnDescriptorApplied();
    control->SetSkinned(true);
    out = control;
    return out;
}

} // namespace QL
