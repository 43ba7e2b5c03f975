#pragma once
// A program's window on the test's X display, driven as a user does: found
// by the program's process id, clicked with xdotool, read back with xwd and
// kept as a PNG file.
#include "XwdCapture.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace qltest {

// The process's visible window; 0 when none came within the time.
uint64_t WaitForProcessWindow(pid_t process, std::chrono::milliseconds limit);
// A left click at the window's client point.
void ClickWindow(uint64_t window, int x, int y);
// Runs xdotool with the arguments (the test's own words and numbers).
void Xdotool(const std::string& arguments);
// Writes the image as a PNG file; false when it cannot.
bool WritePng(const XwdImage& image, const std::string& path);

} // namespace qltest
