#pragma once
// Cursors as controls hold them: a small id per cursor name, 0 for none. The
// name is what the application loads a cursor by ("UI_CURSOR_ARROW", ...);
// the id keeps a control's cursor field a plain number while the shape
// itself belongs to the window system.
//
// The known names have fixed ids, in the order of kCursorNames below; any
// other name gets the next free id the first time it is asked for, so an
// application's own cursors work the same way.
#include <ql/StringFwd.h>

#include <cstdint>

namespace QL {

namespace cursor {
inline constexpr char16_t kArrow[] = u"UI_CURSOR_ARROW";
inline constexpr char16_t kIBeam[] = u"UI_CURSOR_IBEAM";
inline constexpr char16_t kWait[] = u"UI_CURSOR_WAIT";
inline constexpr char16_t kSizeWE[] = u"UI_CURSOR_SIZE_WE";
inline constexpr char16_t kSizeNS[] = u"UI_CURSOR_SIZE_NS";
// Dragging a control over a control that takes it, and over none.
inline constexpr char16_t kDropAllowed[] = u"UI_CURSOR_DROP_MOVE";
inline constexpr char16_t kNoDrop[] = u"UI_CURSOR_NO_DROP";
} // namespace cursor

// The framework's cursors, then the updater's own; id = index + 1.
inline constexpr const char16_t* kCursorNames[] = {
    u"UI_CURSOR_ARROW",    u"UI_CURSOR_IBEAM",     u"UI_CURSOR_WAIT",       u"UI_CURSOR_CROSS",
    u"UI_CURSOR_UP_ARROW", u"UI_CURSOR_SIZE_ALL",  u"UI_CURSOR_SIZE_NWSE",  u"UI_CURSOR_SIZE_NESW",
    u"UI_CURSOR_SIZE_WE",  u"UI_CURSOR_SIZE_NS",   u"UI_CURSOR_NO_DROP",    u"UI_CURSOR_HAND",
    u"UI_CURSOR_APP_STARTING", u"UI_CURSOR_HELP",  u"UI_CURSOR_DROP_MOVE",  u"UI_CURSOR_DROP_COPY",
    u"UI_CURSOR_SPLIT_V",  u"UI_CURSOR_SPLIT_H",   u"UI_CURSOR_ROTATE",     u"UI_CURSOR_MAG",
    u"UI_CURSOR_MAG_PLUS", u"UI_CURSOR_MAG_MINUS"};

// The id of a cursor name (case counts); 0 for the empty name. Any thread.
int32_t GetCursorId(const WString& name);
// The name of an id; empty for 0 and for an id never given out.
WString GetCursorName(int32_t id);

} // namespace QL
