#pragma once
// A control that is the root control of a modal window, and the argument its
// listeners get before it closes. Closing goes through the dialog so that a
// listener may keep it open and every listener learns that it closed.
#include <ql/Control.h>
#include <ql/NotificationIds.h>
#include <ql/RefCountedObject.h>

namespace QL {

// The parameter of "NID_DIALOG_CLOSING": a listener sets Cancel to keep the
// dialog open. Every listener still hears the notification.
class LCancelArgs : public virtual LRefCountedObject
{
public:
    static RCPtr<LCancelArgs> Create() { return RCPtr<LCancelArgs>(new LCancelArgs()); }
    bool Cancel = false;

protected:
    LCancelArgs() = default;
    ~LCancelArgs() override = default;
};

class LDialog : public LControl
{
public:
    // What a close asked for by the system (the window's close box) returns.
    static constexpr int32_t kSystemCloseResult = 2;

    LDialog(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    // Stores the result, asks the listeners, and unless one cancelled, asks
    // the window to close (at its next idle pass) and tells the listeners.
    // S_FALSE when a listener kept the dialog open.
    virtual QLRESULT Close(int32_t result);
    int32_t GetResult() const noexcept { return m_result; }

protected:
    ~LDialog() override = default;
    // Called after "NID_DIALOG_CLOSED" went out.
    virtual void OnClosed() {}

private:
    int32_t m_result = 0;
};

} // namespace QL
