#pragma once
// The scoped wait cursor: while it lives, the active root window (else the
// first) shows "UI_CURSOR_WAIT" and the status bar, if the program has one,
// the title; its end puts both back. Construction drains the notification
// queues once, so that the window is up to date before the slow work starts:
// it may run inside a drain (a notification handler), and the queues take
// such nested drains.
//
// UI thread only. Nested wait cursors end in reverse order of their start.
#include <ql/RCPtr.h>
#include <ql/StringT.h>

namespace QL {

class LRootWindow;

// The running application's cursor of that name; null without one.
void* LoadApplicationCursor(const WString& name);

class LWaitCursor
{
public:
    explicit LWaitCursor(const WString& title);
    ~LWaitCursor();
    LWaitCursor(const LWaitCursor&) = delete;
    LWaitCursor& operator=(const LWaitCursor&) = delete;

private:
    void* m_previousCursor = nullptr;
    RCPtr<LRootWindow> m_rootWindow;
};

} // namespace QL
