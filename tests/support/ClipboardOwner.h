#pragma once
// Who owns the X CLIPBOARD selection, asked through a connection of the
// test's own: another program started to copy owns it only some time after
// its command returns (xclip takes it in a process of its own), so a test
// waits for the new owner before it pastes.
#include <cstdint>
#include <string>

namespace qltest {

// The owner window of the CLIPBOARD selection; 0 for none or no display.
uint64_t ClipboardOwner();
// Waits, up to `seconds`, for an owner that is neither none nor `previous`;
// returns it, or 0 when none came.
uint64_t WaitForNewClipboardOwner(uint64_t previous, int seconds = 30);
// Another program copies the bytes: xclip, with the options, stays behind to
// serve them. Returns once it owns the clipboard: its window, or 0 when it
// never took it.
uint64_t XclipCopies(const std::string& bytes, const std::string& options = "");

} // namespace qltest
