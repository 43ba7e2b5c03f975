#include <platform/dialogs/linux/CanvasDialogs.h>

#include <platform/dialogs/linux/XmessageDialogs.h>
#include <platform/endsignal/EndSignal.h>
#include <platform/window/DisplayLoss.h>
#include <platform/window/Window.h>
#include <platform/window/linux/SdlVideo.h>
#include <platform/window/linux/X11Connection.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::dialogs {

namespace {

constexpr int kMargin = 16;
constexpr int kIconSide = 32;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kMinWidth = 240;
constexpr int kMaxWidth = 640;
constexpr float kFontPixels = 12.0f;

constexpr canvas::Argb kBackground = 0xFFF0F0F0;
constexpr canvas::Argb kText = 0xFF000000;
constexpr canvas::Argb kButtonFace = 0xFFE1E1E1;
constexpr canvas::Argb kButtonPressed = 0xFFC8D8F0;
constexpr canvas::Argb kButtonBorder = 0xFF808080;
constexpr canvas::Argb kDefaultBorder = 0xFF2060C0;

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// The start of each UTF-8 character: a break never splits one.
bool StartsCharacter(const std::string& text, size_t at)
{
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Breaks a line that is wider than `room` at blanks; a word wider than the
// room on its own (a long path) is broken between characters, so nothing is
// cut off at the box's edge.
void WrapLine(const canvas::Font& font, const std::string& line, float room, std::vector<std::string>& out)
{
    const auto fits = [&](const std::string& piece) { return font.Measure(piece).advance + font.LeadPixels() <= room; };
    std::string rest = line;
    while (!rest.empty() && !fits(rest)) {
        // The longest head that fits, taken at a blank where one exists.
        size_t end = 0;
        size_t lastBlank = std::string::npos;
        for (size_t i = 1; i <= rest.size(); ++i) {
            if (!StartsCharacter(rest, i))
                continue;
            if (!fits(rest.substr(0, i)))
                break;
            end = i;
            if (i < rest.size() && rest[i] == ' ')
                lastBlank = i;
        }
        if (end == 0) {  // not even one character fits: take one anyway
            end = 1;
            while (!StartsCharacter(rest, end))
                ++end;
        }
        const size_t cut = lastBlank != std::string::npos ? lastBlank : end;
        out.push_back(rest.substr(0, cut));
        size_t next = cut;
        while (next < rest.size() && rest[next] == ' ')
            ++next;
        rest.erase(0, next);
    }
    // An empty line stays (a blank line between paragraphs); blanks left over
    // after the last break do not make one.
    if (!rest.empty() || line.empty())
        out.push_back(rest);
}

canvas::Argb IconColour(uint32_t flags)
{
    switch (flags & 0xF0) {
    case kIconError:
        return 0xFFD03020;
    case kIconWarning:
        return 0xFFE0A000;
    default:
        return 0xFF2060C0;
    }
}

const char* IconMark(uint32_t flags)
{
    switch (flags & 0xF0) {
    case kIconError:
        return "x";
    case kIconWarning:
        return "!";
    case kIconQuestion:
        return "?";
    case kIconInformation:
        return "i";
    default:
        return nullptr;
    }
}

class CanvasDialogs final : public IDialogs
{
public:
    CanvasDialogs(std::unique_ptr<IDialogs> fallback, int x, int y) : m_fallback(std::move(fallback)), m_x(x), m_y(y)
    {
    }

    int MessageBox(void* owner, const std::string& text, const std::string& caption, uint32_t flags) override
    {
        int answer = 0;
        const uint64_t ownerId = owner ? window::FromHandle(owner)->GetNativeId() : 0;
        if (Show(ownerId, text, caption, flags, answer))
            return answer;
        return m_fallback->MessageBox(owner, text, caption, flags);
    }

private:
    bool Show(uint64_t ownerId, const std::string& text, const std::string& caption, uint32_t flags, int& answer)
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return false;
        std::shared_ptr<const canvas::Font> font = canvas::Font::Create("sans-serif", 0, kFontPixels);
        if (!font)
            return false;
        // The window service's start of SDL: a real display, or no box.
        if (!window::EnsureSdlVideo(nullptr))
            return false;
        const BoxLayout layout = LayoutBox(*font, text, flags);
        std::unique_ptr<canvas::Surface> surface = canvas::Surface::Create(layout.width, layout.height);
        if (!surface)
            return false;
        if (IsDisplayGone())
            return false;
        // Made hidden: a window manager reads the owner and the place when
        // the window is mapped.
        SDL_Window* window = SDL_CreateWindow(caption.c_str(), m_x == kCentred ? SDL_WINDOWPOS_CENTERED : m_x,
                                              m_y == kCentred ? SDL_WINDOWPOS_CENTERED : m_y,
                                              layout.width, layout.height, SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        // SDL does not expect a dead connection (it reads a null visual from
        // it): the display is asked before each step that talks to it. A box
        // that cannot be shown leaves its text to the fallback.
        if (IsDisplayGone())
            return false;
        // The drawing surface is made first: SDL may make a new X window for
        // it, which would lose the owner and the place set below.
        SDL_GetWindowSurface(window);
        if (ownerId != 0)
            AttachToOwner(window, ownerId, layout, m_x == kCentred && m_y == kCentred);
        SDL_ShowWindow(window);
        const uint32_t id = SDL_GetWindowID(window);
        std::vector<SDL_Event> others;
        int pressed = -1;
        Redraw(window, *surface, layout, *font, flags, pressed);
        while (answer == 0) {
            // A lost display answers nothing any more (its calls return at
            // once): the box closes, as its close button would close it.
            // So does a request to end the program: it must not wait for a
            // user who may be gone.
            if (IsDisplayGone() || endsignal::Requested() != 0) {
                answer = AnswerForInput(flags, BoxInput::Close);
                break;
            }
            SDL_Event event;
            if (!SDL_PollEvent(&event)) {
                WaitForInput(100);
                continue;
            }
            if (!BelongsTo(event, id)) {
                if (event.type == SDL_QUIT)
                    answer = AnswerForInput(flags, BoxInput::Close);
                // The other windows are blocked while the box is up: input
                // aimed at them is dropped, or a click on the owner would act
                // once the box is gone. The rest is handed back when it closes.
                if (!IsInput(event.type))
                    others.push_back(event);
                continue;
            }
            switch (event.type) {
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                    answer = AnswerForInput(flags, BoxInput::Close);
                else if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN)
                    Redraw(window, *surface, layout, *font, flags, pressed);
                break;
            case SDL_KEYDOWN:
                if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                    answer = AnswerForInput(flags, BoxInput::Enter);
                else if (event.key.keysym.sym == SDLK_ESCAPE)
                    answer = AnswerForInput(flags, BoxInput::Escape);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    pressed = -1;
                    for (size_t i = 0; i < layout.buttons.size(); ++i)
                        if (AnswerForClick(layout, event.button.x, event.button.y) == layout.buttons[i].answer)
                            pressed = static_cast<int>(i);
                    Redraw(window, *surface, layout, *font, flags, pressed);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    // A press that leaves its button before the release is no answer.
                    const int over = AnswerForClick(layout, event.button.x, event.button.y);
                    if (pressed >= 0 && over == layout.buttons[static_cast<size_t>(pressed)].answer)
                        answer = over;
                    pressed = -1;
                    Redraw(window, *surface, layout, *font, flags, pressed);
                }
                break;
            default:
                break;
            }
        }
        // A lost display is not asked anything more: SDL would wait on it
        // for the window's unmapping for ever.
        if (!IsDisplayGone())
            SDL_DestroyWindow(window);
        for (SDL_Event& event : others)
            SDL_PushEvent(&event);
        return true;
    }

    static bool BelongsTo(const SDL_Event& event, uint32_t id)
    {
        switch (event.type) {
        case SDL_WINDOWEVENT:
            return event.window.windowID == id;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return event.key.windowID == id;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return event.button.windowID == id;
        case SDL_MOUSEMOTION:
            return event.motion.windowID == id;
        default:
            return false;
        }
    }

    static bool IsInput(uint32_t type)
    {
        switch (type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTEDITING:
        case SDL_TEXTINPUT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            return true;
        default:
            return false;
        }
    }

    // Makes the box transient for its owner (window managers keep it above
    // the owner and treat the two as one) and, unless the caller placed boxes
    // itself, centres it over the owner's frame.
    static void AttachToOwner(SDL_Window* window, uint64_t ownerId, const BoxLayout& layout, bool centre)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
            return;
        Display* display = info.info.x11.display;
        const auto owner = static_cast<Window>(ownerId);
        XSetTransientForHint(display, info.info.x11.window, owner);
        if (centre) {
            BoxRect frame;
            BoxRect screen;
            if (OwnerFrame(display, owner, frame, screen)) {
                const BoxRect place = PlaceOver(frame, layout.width, layout.height, screen);
                SDL_SetWindowPosition(window, place.x, place.y);
            }
        }
        XFlush(display);
    }

    // The owner's outermost window below the root (its frame when a window
    // manager decorates it) in root coordinates, and the root's size.
    static bool OwnerFrame(Display* display, Window owner, BoxRect& frame, BoxRect& screen)
    {
        Window top = owner;
        Window root = 0;
        while (true) {
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, top, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            if (parent == 0 || parent == root)
                break;
            top = parent;
        }
        XWindowAttributes attributes;
        XWindowAttributes rootAttributes;
        if (!XGetWindowAttributes(display, top, &attributes) || !XGetWindowAttributes(display, root, &rootAttributes))
            return false;
        int x = 0;
        int y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display, top, root, 0, 0, &x, &y, &child))
            return false;
        const int border = attributes.border_width;
        frame = BoxRect{x - border, y - border, attributes.width + 2 * border, attributes.height + 2 * border};
        screen = BoxRect{0, 0, rootAttributes.width, rootAttributes.height};
        return true;
    }

    // The wait is ours, not SDL's: a server that goes away during it is
    // found before SDL reads from the connection (SDL takes a dead
    // connection's empty answers for real ones and crashes on them).
    static void WaitForInput(int milliseconds)
    {
        if (Display* display = window::SdlDisplay()) {
            pollfd ready{ConnectionNumber(display), POLLIN, 0};
            ::poll(&ready, 1, milliseconds);
        } else {
            SDL_Delay(static_cast<uint32_t>(milliseconds));
        }
    }

    // Whether the display has gone away (found without reading from it).
    static bool IsDisplayGone() { return window::IsDisplayLost() || window::IsConnectionClosed(window::SdlDisplay()); }

    static void Redraw(SDL_Window* window, canvas::Surface& surface, const BoxLayout& layout,
                       const canvas::Font& font, uint32_t flags, int pressed)
    {
        DrawBox(surface, layout, font, flags, pressed);
        surface.Flush();
        if (IsDisplayGone())
            return;
        SDL_Surface* target = SDL_GetWindowSurface(window);
        if (!target)
            return;
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
            return;
        // The box is opaque, so its premultiplied pixels are its colours.
        SDL_ConvertPixels(layout.width, layout.height, SDL_PIXELFORMAT_ARGB8888, surface.Data(), surface.Stride(),
                          target->format->format, target->pixels, target->pitch);
        if (SDL_MUSTLOCK(target))
            SDL_UnlockSurface(target);
        SDL_UpdateWindowSurface(window);
    }

    std::unique_ptr<IDialogs> m_fallback;
    int m_x;
    int m_y;
};

} // namespace

BoxLayout LayoutBox(const canvas::Font& font, const std::string& text, uint32_t flags)
{
    BoxLayout layout;
    const bool icon = IconMark(flags) != nullptr;
    layout.textX = static_cast<float>(kMargin + (icon ? kIconSide + kMargin : 0));
    const float room = static_cast<float>(kMaxWidth - kMargin) - layout.textX;
    for (const std::string& line : SplitLines(text))
        WrapLine(font, line, room, layout.lines);
    layout.lineHeight = std::ceil(font.Metrics().lineSpacing * font.PixelSize() / font.Metrics().emHeight);
    if (!(layout.lineHeight > 0))
        layout.lineHeight = font.PixelSize() * 1.2f;
    float widest = 0;
    for (const std::string& line : layout.lines)
        widest = std::max(widest, font.Measure(line).advance + font.LeadPixels());
    layout.textY = static_cast<float>(kMargin);
    const std::vector<ButtonInfo> set = ButtonsOf(flags);
    const int buttonsWidth = static_cast<int>(set.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const int textRight = static_cast<int>(std::ceil(layout.textX + widest)) + kMargin;
    layout.width = std::clamp(std::max(textRight, buttonsWidth + 2 * kMargin), kMinWidth, kMaxWidth);
    const int textHeight = static_cast<int>(std::ceil(layout.lineHeight * static_cast<float>(layout.lines.size())));
    const int body = std::max(textHeight, icon ? kIconSide : 0);
    const int buttonY = kMargin + body + kMargin;
    layout.height = buttonY + kButtonHeight + kMargin;
    // The row of buttons is right-aligned, the first leftmost.
    int x = layout.width - kMargin - buttonsWidth;
    for (const ButtonInfo& b : set) {
        layout.buttons.push_back(BoxButton{x, buttonY, kButtonWidth, kButtonHeight, b.label, b.answer});
        x += kButtonWidth + kButtonGap;
    }
    return layout;
}

BoxRect PlaceOver(const BoxRect& owner, int width, int height, const BoxRect& screen)
{
    int x = owner.x + (owner.width - width) / 2;
    int y = owner.y + (owner.height - height) / 2;
    // An owner partly off the screen must not take the buttons with it; the
    // top left corner wins where the box is larger than the screen.
    x = std::max(std::min(x, screen.x + screen.width - width), screen.x);
    y = std::max(std::min(y, screen.y + screen.height - height), screen.y);
    return BoxRect{x, y, width, height};
}

int AnswerForInput(uint32_t flags, BoxInput input)
{
    const std::vector<ButtonInfo> set = ButtonsOf(flags);
    const bool hasCancel = std::any_of(set.begin(), set.end(), [](const ButtonInfo& b) { return b.answer == kIdCancel; });
    switch (input) {
    case BoxInput::Enter:
        return set.front().answer;
    case BoxInput::Escape:
    case BoxInput::Close:
        // A box without Cancel closes only when OK is its one answer.
        if (hasCancel)
            return kIdCancel;
        return (flags & 0xF) == kOk ? kIdOk : 0;
    }
    return 0;
}

int AnswerForClick(const BoxLayout& layout, int x, int y)
{
    for (const BoxButton& b : layout.buttons)
        if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height)
            return b.answer;
    return 0;
}

void DrawBox(canvas::Surface& surface, const BoxLayout& layout, const canvas::Font& font, uint32_t flags,
             int pressed)
{
    surface.SetTranslation(0, 0);
    surface.ResetClip();
    surface.Clear(kBackground);
    if (const char* mark = IconMark(flags)) {
        surface.FillRect(kMargin, kMargin, kIconSide, kIconSide, IconColour(flags));
        const float markWidth = font.Measure(mark).advance;
        surface.DrawText(font, mark, static_cast<float>(kMargin) + (kIconSide - markWidth) / 2 - font.LeadPixels(),
                         static_cast<float>(kMargin) + (kIconSide - layout.lineHeight) / 2, 0xFFFFFFFF);
    }
    for (size_t i = 0; i < layout.lines.size(); ++i)
        surface.DrawText(font, layout.lines[i], layout.textX,
                         layout.textY + layout.lineHeight * static_cast<float>(i), kText);
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        const BoxButton& b = layout.buttons[i];
        surface.FillRect(b.x, b.y, b.width, b.height, static_cast<int>(i) == pressed ? kButtonPressed : kButtonFace);
        surface.StrokeRect(b.x, b.y, b.width - 1, b.height - 1, i == 0 ? kDefaultBorder : kButtonBorder, 1.0f);
        const float labelWidth = font.Measure(b.label).advance;
        surface.DrawText(font, b.label, static_cast<float>(b.x) + (b.width - labelWidth) / 2 - font.LeadPixels(),
                         static_cast<float>(b.y) + (b.height - layout.lineHeight) / 2, kText);
    }
}

std::unique_ptr<IDialogs> CreateCanvasDialogs(std::unique_ptr<IDialogs> fallback, int x, int y)
{
    return std::make_unique<CanvasDialogs>(std::move(fallback), x, y);
}

IDialogs& SystemDialogs()
{
    static IDialogs* system = CreateCanvasDialogs(CreateXmessageDialogs("xmessage", stderr)).release();
    return *system;
}

} // namespace platform::dialogs
