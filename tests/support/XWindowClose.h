#pragma once
// Closes a top-level window on the display as a window manager's close
// button does: a WM_DELETE_WINDOW message to the window.
#include <string>

#include <sys/types.h>

namespace qltest {

// The title (UTF-8) of the process's top-level window; false when the
// display has none of that process.
bool GetWindowTitleOf(pid_t process, std::string& title);
// False when the display has no window of that process.
bool CloseWindowOf(pid_t process);

} // namespace qltest
