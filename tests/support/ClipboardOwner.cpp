#include "ClipboardOwner.h"
#include "TempFolder.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qltest {

uint64_t ClipboardOwner()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    XCloseDisplay(display);
    return owner;
}

uint64_t WaitForNewClipboardOwner(uint64_t previous, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const uint64_t owner = ClipboardOwner();
        if (owner != 0 && owner != previous)
            return owner;
        if (std::chrono::steady_clock::now() > deadline)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

uint64_t XclipCopies(const std::string& bytes, const std::string& options)
{
    const uint64_t before = ClipboardOwner();
    const TempFolder folder;
    folder.WriteFile("copied", bytes);
    // Its output must not hold the test's own output open.
    const std::string command =
        "xclip -i -selection clipboard " + options + " < '" + (folder / "copied") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return 0;
    return WaitForNewClipboardOwner(before);
}

} // namespace qltest
