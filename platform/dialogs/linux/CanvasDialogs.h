#pragma once
// The message box as a small window of our own: the text in lines, the icon's
// mark, and a row of buttons, drawn with the canvas service and shown through
// SDL. The box is modal for the calling thread: it waits for its answer while
// input meant for other windows is dropped (they are blocked meanwhile) and
// their other events are kept and handed back when it closes.
#include <platform/canvas/Font.h>
#include <platform/canvas/Surface.h>
#include <platform/dialogs/Dialogs.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::dialogs {

struct BoxButton
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string label;
    int answer = 0;
};

struct BoxLayout
{
    int width = 0;
    int height = 0;
    std::vector<std::string> lines;
    float textX = 0;
    float textY = 0;
    float lineHeight = 0;
    std::vector<BoxButton> buttons;
};

// Where everything of a box goes: lines split at line feeds and wrapped to the
// widest box, the window as wide as the longest line (within limits) and as
// tall as the lines plus the button row.
BoxLayout LayoutBox(const canvas::Font& font, const std::string& text, uint32_t flags);

struct BoxRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// Where a box of width x height goes over its owner's frame: centred on it,
// moved as little as needed to stay on the screen.
BoxRect PlaceOver(const BoxRect& owner, int width, int height, const BoxRect& screen);

// What the user did, and the answer it gives (0: nothing, the box stays).
enum class BoxInput { Enter, Escape, Close };
int AnswerForInput(uint32_t flags, BoxInput input);
// The answer of the button under the point, or 0.
int AnswerForClick(const BoxLayout& layout, int x, int y);

// Draws the box; `pressed` is the index of a button shown pressed (-1: none).
void DrawBox(canvas::Surface& surface, const BoxLayout& layout, const canvas::Font& font, uint32_t flags,
             int pressed);

// A backend showing boxes in their own window, transient for the owner when it
// has an X window, centred over the owner (else on the screen) or with its
// top left corner at (x, y); `fallback` answers when no window can be made
// (no display, no font, no video).
inline constexpr int kCentred = -32768;
std::unique_ptr<IDialogs> CreateCanvasDialogs(std::unique_ptr<IDialogs> fallback, int x = kCentred,
                                              int y = kCentred);

} // namespace platform::dialogs
