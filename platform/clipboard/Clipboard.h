#pragma once
// Clipboard service of the platform layer: the desktop's clipboard, holding
// text that any program may paste, or this process's marker.
//
// Contract:
// - UI thread only. The system backend answers other programs' requests for
//   what this process copied while the window system pumps the display's
//   events, so a caller must not block the message loop while another
//   program reads from it.
// - Text is UTF-8 both ways. GetText hands on the bytes another program gave
//   as UTF-8 unchanged (an older program's Latin-1 text is widened to UTF-8);
//   checking them is the caller's job.
// - SetMarker takes the clipboard with nothing another program can paste:
//   it stands for an object the process keeps for itself. HasMarker is true
//   until anything else (this process's own text included) replaces it.
// - GetChangeCount stands in for the system's sequence number: it moves
//   whenever the contents may have changed, by this process or another one,
//   and stays put while this process's own contents are still in place.
// - A backend without a desktop (no display) refuses every change and holds
//   nothing.
//
// - Reading never takes the clipboard from its owner. The system backend
//   waits a few seconds for a slow owner and takes large text in pieces, and
//   gives up on a transfer that goes on too long.
//
// Backends: the system one (linux/, the X11 CLIPBOARD selection: written
// through SDL2, read through Xlib) and an in-memory one (sim/MemoryClipboard.h) that tests drive,
// with calls for "another program copied this".
#include <cstdint>
#include <string>

namespace platform::clipboard {

class IClipboard
{
public:
    virtual ~IClipboard() = default;

    virtual uint32_t GetChangeCount() = 0;
    // Whether text that could be pasted is there (the marker is no text).
    virtual bool HasText() = 0;
    // false when there is no text or it cannot be read.
    virtual bool GetText(std::string& utf8) = 0;
    // false when the clipboard could not be taken.
    virtual bool SetText(const std::string& utf8) = 0;
    virtual bool SetMarker() = 0;
    virtual bool HasMarker() = 0;
};

// The system backend.
IClipboard& SystemClipboard();
// The installed clipboard, else the system backend.
IClipboard& CurrentClipboard();
// Installs a clipboard (null: back to the system backend); returns the previous.
IClipboard* SetClipboard(IClipboard* clipboard);

class ScopedClipboard
{
public:
    explicit ScopedClipboard(IClipboard& clipboard) : m_previous(SetClipboard(&clipboard)) {}
    ~ScopedClipboard() { SetClipboard(m_previous); }
    ScopedClipboard(const ScopedClipboard&) = delete;
    ScopedClipboard& operator=(const ScopedClipboard&) = delete;

private:
    IClipboard* m_previous;
};

} // namespace platform::clipboard
