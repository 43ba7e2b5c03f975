#pragma once
// The framework's global objects in one place. They are built before main,
// on the first thread, in one fixed order (Globals.cpp): the string
// constants the framework shares, then, through their accessors, the locks,
// the allocator pools, the notification lists, the debug log, the caches and
// the cursor names.
//
// The way out is made safe: the locks, the pools, the notification lists,
// the center manager's slot and the debug log are never destroyed, so that
// nothing that runs during the exit (a static destructor that logs, a
// notification released late) can use one after it is gone; the program
// itself lets go of what they hold (the application object releases the
// center manager and empties the notification pool before main returns).
#include <ql/StringT.h>

#include <cstdint>

namespace QL::Globals {

// Builds every global (done before main; again: nothing).
void Build();

// The string constants.
const WString& EmptyWide();
const NString& EmptyNarrow();
const WString& ApplicationCenterName();  // "application"
const WString& LineFeed();
const WString& Space();
// The 22 cursor names of the framework and the updaters, in their table
// order, and the root window's own "UI_CURSOR_ARROW", a separate object.
inline constexpr int32_t kCursorNameCount = 22;
const WString& CursorName(int32_t index);
const WString& RootWindowArrowCursorName();

// What the globals hold, for the check that everything is empty when main
// starts.
struct State
{
    uint32_t pooledBlocks = 0;       // blocks the six UI parameter pools and the job pool hold
    int32_t freeNotifications = 0;
    int32_t fontFiles = 0;
    bool centerManager = false;
    int32_t debugUdpPort = 0;
    bool stringsHoldTheirTexts = false;
};
State Inspect();

} // namespace QL::Globals
