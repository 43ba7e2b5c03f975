#pragma once
// The small control a control creates as its child "toolTip" when the
// pointer comes to rest over it: it waits, shows itself at the pointer, and
// removes itself after a while. Each showing is a new control.
//
// Threads: the user-interface thread; delays are measured at idle passes
// with the application's millisecond clock (which wraps).
#include <ql/Control.h>

#include <cstdint>

namespace QL {

class LToolTip : public LControl
{
public:
    // The class name skins give it.
    static constexpr char16_t kClassName[] = u"Framework.ToolTip";
    // Delays in milliseconds: the wait before showing, how long it shows,
    // and the gap within which the next tip shows at once.
    static constexpr uint32_t kShowDelayMs = 500;
    static constexpr uint32_t kShowTimeMs = 5000;
    static constexpr uint32_t kQuickShowMs = 50;
    // How far below the pointer the tip shows, and the window margin it
    // keeps free at the right.
    static constexpr int32_t kPointerOffset = 20;
    static constexpr int32_t kWindowMargin = 8;

    enum State : int32_t { Idle = 0, Waiting = 1, Showing = 2 };

    LToolTip(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    // The tip hides what lies under it from the pointer, wherever it shows.
    bool IsTransparentAtPoint(const PointL&) const override { return false; }
    QLRESULT ReadAttributes() override;
    QLRESULT OnDescriptorApplied() override;
    void OnIdle() override;

    // Limits the width to the window, starts the wait (or shows at once right
    // after another tip was hidden) and asks for idle passes.
    void Arm();
    // Puts the tip at the pointer, 20 pixels lower, inside the window.
    void Place();
    // Stops the tip and has the parent remove it at its next idle pass.
    void Hide();

    int32_t GetState() const noexcept { return m_state; }
    // Forgets when a tip was last hidden (tests start from a clean state).
    static void ResetLastHideTime() noexcept;

protected:
    ~LToolTip() override = default;

private:
    int32_t m_state = Idle;
    uint32_t m_stateTime = 0;
};

} // namespace QL
