#pragma once
// Dialogs service of the platform layer: the modal message box. Text and
// caption go in (UTF-8), with the button set and icon as flags numbered as
// the Windows ones (callers store and compare them as such); the pressed
// button comes out.
//
// Owner: the platform window the box belongs to (the window service's
// IWindow, as its ToHandle gives it), or null. The box is modal for it: while
// the box is up, input aimed at the application's other windows is dropped,
// their other events wait until it closes. A box whose owner has an X window
// is transient for it (window managers keep it above the owner) and appears
// centred over it; without an owner or an X window it appears centred on the
// screen.
//
// Backends: the system one shows the box in a small window of its own on the
// X display (drawn with the canvas service, answered by a click on a button,
// Return for the first button, Escape or closing for Cancel); where no window
// can be made, with xmessage (the text passed on its standard input, never as
// an argument, so no text can act as an option); where that cannot run
// either, it writes the box to standard error and answers the default (first)
// button.
// The test twin (sim/RecordingDialogs.h) records every box and answers at
// once.
//
// Threads: any; a box blocks the calling thread until it is answered.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::dialogs {

// Button sets (low 4 bits).
inline constexpr uint32_t kOk = 0x0;
inline constexpr uint32_t kOkCancel = 0x1;
inline constexpr uint32_t kAbortRetryIgnore = 0x2;
inline constexpr uint32_t kYesNoCancel = 0x3;
inline constexpr uint32_t kYesNo = 0x4;
inline constexpr uint32_t kRetryCancel = 0x5;
// Icons (bits 4 to 7).
inline constexpr uint32_t kIconError = 0x10;
inline constexpr uint32_t kIconQuestion = 0x20;
inline constexpr uint32_t kIconWarning = 0x30;
inline constexpr uint32_t kIconInformation = 0x40;

// Answers.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

class IDialogs
{
public:
    virtual ~IDialogs() = default;
    // owner: the platform window the box belongs to (see above), or null.
    virtual int MessageBox(void* owner, const std::string& text, const std::string& caption, uint32_t flags) = 0;
};

// The first button of a button set: what a box answers when nobody can press.
int DefaultAnswer(uint32_t flags);

// The buttons of a box, left to right.
struct ButtonInfo
{
    const char* label;
    int answer;
};
std::vector<ButtonInfo> ButtonsOf(uint32_t flags);
// The icon's word ("Warning", ...), or null for none.
const char* IconWord(uint32_t flags);

// The system backend.
IDialogs& SystemDialogs();
// The installed dialogs, else the system backend.
IDialogs& CurrentDialogs();
// Installs dialogs (null: back to the system backend); returns the previous.
IDialogs* SetDialogs(IDialogs* dialogs);

inline int MessageBox(void* owner, const std::string& text, const std::string& caption, uint32_t flags)
{
    return CurrentDialogs().MessageBox(owner, text, caption, flags);
}

} // namespace platform::dialogs
