#pragma once
// Control doubles: a look of one solid colour (with an optional transparent
// hole and an inset client area), and a control that records which of its
// hooks ran.
#include <ql/Control.h>

#include <string>
#include <vector>

namespace qlharness {

class SolidLook : public QL::LLook
{
public:
    // argb fills the whole look; the client area is inset by the four margins.
    static QL::RCPtr<SolidLook> Create(uint32_t argb, int32_t left = 0, int32_t top = 0, int32_t right = 0,
                                       int32_t bottom = 0);
    // Points in the hole (own coordinates) show nothing.
    void SetHole(const QL::RectL& hole) { m_hole = hole; }

    QL::RectL GetClientRect() const override;
    uint32_t GetColorAtPoint(const QL::PointL& point) const override;

private:
    SolidLook(uint32_t argb, int32_t left, int32_t top, int32_t right, int32_t bottom);

    uint32_t m_argb;
    int32_t m_left, m_top, m_right, m_bottom;
    QL::RectL m_hole;
};

// Gives the control layout rules that keep it at (x, y) in its parent's
// client area with a fixed size, and puts it there: a control placed by hand
// stays put when its parent is laid out again.
void PlaceWithRules(QL::LControl& control, double x, double y, double width, double height);

// The control every fixture class creates: the base control plus a log of
// its hooks ("OnValueChanged", "OnChildRemoved:<name>@<index>",
// "OnWindowResized:<w>x<h>", "UpdateLayout", "OnConditionsChanged:<bits>",
// "SetFocus:<first>", "ProcessTabKey:<code>",
// "Initialize", "OnDescriptorApplied", "ApplyDescriptor", "CreateChildren").
class ProbeControl : public QL::LControl
{
public:
    ProbeControl(const QL::RCPtr<QL::LControl>& parent, const QL::WString& name) : QL::LControl(parent, name) {}

    // A control made by hand, not through a skin: set up with a default
    // layout and marked skinned, so it hears notifications.
    static QL::RCPtr<ProbeControl> Make(const QL::RCPtr<QL::LControl>& parent, const char16_t* name);

    std::vector<std::string> log;
    // Whether UpdateLayout applies the control's layout rules. Off by
    // default: tests that place controls by hand keep them where they are.
    bool followsLayoutRules = false;
    // Every ProbeControl alive; lets a test see that a tree was freed.
    static int32_t LiveCount();

    QLRESULT ApplyDescriptor(const QL::ConstRCPtr<QL::LControlDescriptor>& descriptor) override;
    QLRESULT CreateChildren(const QL::ConstRCPtr<QL::LControlDescriptor>& descriptor) override;
    QLRESULT Initialize() override;
    QLRESULT OnDescriptorApplied() override;
    void OnValueChanged() override;
    void OnChildRemoved(const QL::RCPtr<QL::LControl>& child, int32_t index) override;
    QLRESULT OnWindowResized(int32_t width, int32_t height) override;
    QLRESULT UpdateLayout() override;
    void OnConditionsChanged(const QL::RCPtr<QL::LConditionsParam>& param) override;
    void OnIdle() override;
    // Logs "SetFocus:<first>" and takes the focus flag, nothing more.
    QLRESULT SetFocus(bool first) override;
    // Logs "ProcessTabKey:<code in hex>", then the base.
    QLRESULT ProcessTabKey(const QL::RCPtr<QL::LKeyParam>& key) override;

    // Condition bytes a test may set directly before UpdateConditions.
    void SetFocusFlags(bool has, bool contains)
    {
        m_hasFocus = has;
        m_containsFocus = contains;
    }
    void SetHover(bool hover) { m_hover = hover; }
    void SetCaptureFlag(bool capture) { m_capture = capture; }
    void SetPressed(bool left) { m_leftPressed = left; }

protected:
    ~ProbeControl() override;

private:
    static int32_t& Live();
    struct Counter
    {
        Counter() { ++Live(); }
        ~Counter() { --Live(); }
    } m_counter;
};

} // namespace qlharness
