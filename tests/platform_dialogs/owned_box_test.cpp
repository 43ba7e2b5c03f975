// A real box with an owner window on the X display: transient for the owner,
// centred over it unless the caller placed boxes, and modal for it: input
// aimed at the owner while the box is up is dropped, the owner's other events
// come back when the box closes.
#include <platform/dialogs/linux/CanvasDialogs.h>
#include <platform/dialogs/sim/RecordingDialogs.h>
#include <platform/window/Window.h>

#include "BoxDriver.h"
#include "XWindowFacts.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace platform::dialogs;

// An SDL window standing in for the application's main window. `reportId`
// false makes it a window without an X id, as the headless window is.
class OwnerWindow final : public platform::window::IWindow
{
public:
    OwnerWindow(const std::string& title, int x, int y, int width, int height, bool reportId = true)
        : m_width(width), m_height(height), m_reportId(reportId)
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Video stays initialised, as the box and the window service keep it.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            m_window = SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_SHOWN);
    }
    ~OwnerWindow() override
    {
        if (m_window)
            SDL_DestroyWindow(m_window);
    }

    bool IsOpen() const { return m_window != nullptr; }
    uint32_t SdlId() const { return SDL_GetWindowID(m_window); }
    uint64_t XId() const { return boxtest::X11IdOf(m_window); }

    int GetClientWidth() const override { return m_width; }
    int GetClientHeight() const override { return m_height; }
    int GetLogicalDpi() const override { return 96; }
    bool Present(const platform::canvas::Surface&, std::span<const platform::window::PresentRect>) override
    {
        return false;
    }
    uint64_t GetNativeId() const override { return m_reportId ? XId() : 0; }

private:
    SDL_Window* m_window = nullptr;
    int m_width;
    int m_height;
    bool m_reportId;
};

std::vector<SDL_Event> TakeQueuedEvents()
{
    std::vector<SDL_Event> events;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        events.push_back(event);
    return events;
}

// The box's user on a helper thread: gets the box's X id and whether the box
// has closed.
using BoxUser = std::function<void(const std::string& boxId, const std::atomic<bool>& closed)>;

// Shows a box on this thread (where its owner's window lives, as on the
// user-interface thread) while `user` acts on it from a helper thread. A box
// that does not appear or is not answered is closed by a quit event (a box
// with Cancel then answers Cancel), so that the test fails instead of hanging.
int RunBox(IDialogs& dialogs, void* owner, const std::string& text, const std::string& caption, uint32_t flags,
           const BoxUser& user)
{
    std::atomic<bool> closed{false};
    auto helper = std::async(std::launch::async, [&] {
        const std::string id = boxtest::FindVisibleWindow(caption);
        if (!id.empty())
            user(id, closed);
        if (!closed) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    const int answer = dialogs.MessageBox(owner, text, caption, flags);
    closed = true;
    helper.get();
    return answer;
}

// Clicks a button of the box until it closes (at most a few seconds).
void ClickButton(const std::string& boxId, const BoxButton& button, const std::atomic<bool>& closed)
{
    boxtest::Shell("xdotool mousemove --window " + boxId + " " + std::to_string(button.x + 10) + " " +
                   std::to_string(button.y + 10));
    for (int i = 0; i < 20 && !closed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        boxtest::Shell("xdotool click 1");
        for (int j = 0; j < 8 && !closed; ++j)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

BoxLayout LayoutOf(const std::string& text, uint32_t flags)
{
    auto font = platform::canvas::Font::Create("sans-serif", 0, 12.0f);
    return font ? LayoutBox(*font, text, flags) : BoxLayout{};
}

std::string Title(const std::string& what)
{
    return what + " " + std::to_string(getpid());
}

TEST(CanvasBoxOwner, TransientForItsOwnerAndCentredOverIt)
{
    if (const std::string missing = boxtest::MissingDesktop(); !missing.empty())
        GTEST_SKIP() << missing;
    const std::string text = "Replace the file?";
    const uint32_t flags = kOkCancel | kIconQuestion;
    const BoxLayout layout = LayoutOf(text, flags);
    ASSERT_FALSE(layout.buttons.empty());
    // A box the caller placed stays clear of the owner, so that clicks meant
    // for it land on it.
    const BoxRect ownerPlace{780, 560, 440, 300};
    struct Case
    {
        const char* name;
        bool ownerHasId;
        int dialogsX;  // kCentred: the dialogs leave the place to the box
        int dialogsY;
        bool transient;
        int expectX;
        int expectY;
    };
    const Case cases[] = {
        {"centred over its owner", true, kCentred, kCentred, true, 780 + (440 - layout.width) / 2,
         560 + (300 - layout.height) / 2},
        {"placed by the caller", true, 420, 330, true, 420, 330},
        {"owner without an X window", false, 420, 330, false, 420, 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakeQueuedEvents();
        OwnerWindow owner(Title("Box owner"), ownerPlace.x, ownerPlace.y, ownerPlace.width, ownerPlace.height,
                          c.ownerHasId);
        ASSERT_TRUE(owner.IsOpen()) << SDL_GetError();
        ASSERT_FALSE(boxtest::FindVisibleWindow(Title("Box owner")).empty());
        const uint64_t ownerId = owner.XId();
        auto dialogs = CreateCanvasDialogs(std::make_unique<RecordingDialogs>(), c.dialogsX, c.dialogsY);

        boxtest::XWindowFacts box;
        const int answer = RunBox(*dialogs, platform::window::ToHandle(&owner), text, Title("Owned box"), flags,
                                  [&](const std::string& boxId, const std::atomic<bool>& closed) {
                                      box = boxtest::ReadXWindowFacts(std::stoull(boxId));
                                      ClickButton(boxId, layout.buttons[0], closed);
                                  });
        EXPECT_EQ(answer, kIdOk) << "answered by its OK button";
        ASSERT_TRUE(box.read);
        if (c.transient)
            EXPECT_EQ(box.transientFor, ownerId);
        else
            EXPECT_NE(box.transientFor, ownerId);
        EXPECT_EQ(box.rootX, c.expectX);
        EXPECT_EQ(box.rootY, c.expectY);
        TakeQueuedEvents();
    }
}

// What window an event is for, 0 when it names none.
uint32_t WindowOf(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID;
    case SDL_TEXTINPUT:
        return event.text.windowID;
    case SDL_MOUSEMOTION:
        return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID;
    case SDL_MOUSEWHEEL:
        return event.wheel.windowID;
    default:
        return event.type >= SDL_USEREVENT ? event.user.windowID : 0;
    }
}

TEST(CanvasBoxOwner, InputForTheOwnerIsDroppedItsOtherEventsComeBack)
{
    if (const std::string missing = boxtest::MissingDesktop(); !missing.empty())
        GTEST_SKIP() << missing;
    const std::string text = "Mixer not found.";
    const uint32_t flags = kOkCancel | kIconError;
    const BoxLayout layout = LayoutOf(text, flags);
    ASSERT_FALSE(layout.buttons.empty());
    // The box beside its owner, so that nothing but the owner is under the
    // owner's click and nothing but the box is under the box's.
    OwnerWindow owner(Title("Blocked owner"), 40, 640, 320, 200);
    ASSERT_TRUE(owner.IsOpen()) << SDL_GetError();
    const std::string ownerId = boxtest::FindVisibleWindow(Title("Blocked owner"));
    ASSERT_FALSE(ownerId.empty());
    const uint32_t ownerSdlId = owner.SdlId();
    const uint32_t userType = SDL_RegisterEvents(1);
    ASSERT_NE(userType, static_cast<uint32_t>(-1));
    TakeQueuedEvents();
    auto dialogs = CreateCanvasDialogs(std::make_unique<RecordingDialogs>(), 420, 660);

    const int answer = RunBox(
        *dialogs, platform::window::ToHandle(&owner), text, Title("Blocking box"), flags,
        [&](const std::string& boxId, const std::atomic<bool>& closed) {
            // A real click on the owner, then what else the owner could be
            // sent while the box is up.
            boxtest::ClickIn(ownerId, 30, 30);
            std::vector<SDL_Event> sent(9, SDL_Event{});
            sent[0].type = SDL_KEYDOWN;
            sent[0].key.windowID = ownerSdlId;
            sent[0].key.keysym.sym = SDLK_RETURN;
            sent[1].type = SDL_KEYUP;
            sent[1].key.windowID = ownerSdlId;
            sent[2].type = SDL_TEXTINPUT;
            sent[2].text.windowID = ownerSdlId;
            sent[2].text.text[0] = 'u';
            sent[3].type = SDL_MOUSEMOTION;
            sent[3].motion.windowID = ownerSdlId;
            sent[4].type = SDL_MOUSEBUTTONDOWN;
            sent[4].button.windowID = ownerSdlId;
            sent[4].button.button = SDL_BUTTON_LEFT;
            sent[5].type = SDL_MOUSEBUTTONUP;
            sent[5].button.windowID = ownerSdlId;
            sent[5].button.button = SDL_BUTTON_LEFT;
            sent[6].type = SDL_MOUSEWHEEL;
            sent[6].wheel.windowID = ownerSdlId;
            sent[6].wheel.y = 1;
            // Kept: the owner's window event, and the program's own event.
            sent[7].type = SDL_WINDOWEVENT;
            sent[7].window.windowID = ownerSdlId;
            sent[7].window.event = SDL_WINDOWEVENT_MOVED;
            sent[7].window.data1 = 1234;
            sent[7].window.data2 = 5678;
            sent[8].type = userType;
            sent[8].user.windowID = ownerSdlId;
            sent[8].user.code = 42;
            for (SDL_Event& event : sent)
                SDL_PushEvent(&event);
            ClickButton(boxId, layout.buttons[0], closed);
        });
    ASSERT_EQ(answer, kIdOk) << "answered by its OK button";

    bool moved = false;
    bool user = false;
    for (const SDL_Event& event : TakeQueuedEvents()) {
        if (WindowOf(event) != ownerSdlId)
            continue;
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            ADD_FAILURE() << "input for the owner replayed after the box: event type 0x" << std::hex << event.type;
            break;
        case SDL_WINDOWEVENT:
            moved = moved || (event.window.event == SDL_WINDOWEVENT_MOVED && event.window.data1 == 1234 &&
                              event.window.data2 == 5678);
            break;
        default:
            user = user || (event.type == userType && event.user.code == 42);
            break;
        }
    }
    EXPECT_TRUE(moved) << "the owner's window event is handed back";
    EXPECT_TRUE(user) << "the program's own event is handed back";
}

} // namespace
