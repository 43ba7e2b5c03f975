// The message box window of our own: its layout, what keys, closing and
// clicks answer, its drawing, and one real box on the X display answered by a
// click (xdotool).
#include <platform/canvas/Font.h>
#include <platform/canvas/Surface.h>
#include <platform/dialogs/linux/CanvasDialogs.h>
#include <platform/dialogs/sim/RecordingDialogs.h>

#include "BoxDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using namespace platform::dialogs;

std::shared_ptr<const platform::canvas::Font> BoxFont()
{
    return platform::canvas::Font::Create("sans-serif", 0, 12.0f);
}

TEST(CanvasBoxLayout, LinesButtonsAndSize)
{
    auto font = BoxFont();
    ASSERT_NE(font, nullptr);
    const BoxLayout small = LayoutBox(*font, "Disk full.", kOkCancel | kIconWarning);
    ASSERT_EQ(small.lines.size(), 1u);
    EXPECT_EQ(small.width, 240) << "narrow texts get the smallest box";
    ASSERT_EQ(small.buttons.size(), 2u);
    EXPECT_EQ(small.buttons[0].label, "OK");
    EXPECT_EQ(small.buttons[1].answer, kIdCancel);
    EXPECT_EQ(small.buttons[1].x + small.buttons[1].width, small.width - 16) << "right-aligned";
    EXPECT_LT(small.buttons[0].x, small.buttons[1].x);
    EXPECT_GE(small.textX, 16 + 32) << "text right of the icon";

    const BoxLayout lines = LayoutBox(*font, "one\r\ntwo\nthree", kOk);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(lines.textX, 16.0f) << "no icon";
    EXPECT_GT(lines.height, small.height);
    EXPECT_GE(lines.buttons[0].y, static_cast<int>(lines.textY + 3 * lines.lineHeight));

    const BoxLayout wide = LayoutBox(*font, std::string(400, 'W'), kAbortRetryIgnore);
    EXPECT_LE(wide.width, 640) << "at most 640 wide";
    EXPECT_GT(wide.width, 600) << "a long line fills the widest box";
    EXPECT_EQ(wide.buttons.size(), 3u);
}

// Long lines are wrapped inside the box, never cut at its edge: every line
// fits, and the words (or, for one long word, its characters) all stay.
TEST(CanvasBoxLayout, LongLinesWrapWithinTheBox)
{
    auto font = BoxFont();
    ASSERT_NE(font, nullptr);
    std::string sentence;
    for (int i = 0; i < 40; ++i)
        sentence += "word" + std::to_string(i) + " ";
    const std::string path = "/home/user/" + std::string(300, 'x') + "/caf\xc3\xa9.syx";
    struct Case
    {
        std::string text;
        uint32_t flags;
        bool atBlanks;
    };
    const Case cases[] = {
        {sentence, kOk | kIconError, true},
        {sentence, kOk, true},
        {path, kOk | kIconWarning, false},
        {"Short.\n\n" + sentence, kOk, true},
    };
    for (const Case& c : cases) {
        const BoxLayout layout = LayoutBox(*font, c.text, c.flags);
        EXPECT_GT(layout.lines.size(), 2u) << c.text;
        std::string joined;
        for (const std::string& line : layout.lines) {
            EXPECT_LE(layout.textX + font->Measure(line).advance + font->LeadPixels(), layout.width - 16.0f)
                << "cut at the edge: " << line;
            joined += line + (c.atBlanks ? " " : "");
        }
        std::string expected = c.text;
        std::string got = joined;
        if (c.atBlanks) {  // compare the words, whatever the breaks
            for (std::string* s : {&expected, &got}) {
                std::replace(s->begin(), s->end(), '\n', ' ');
                s->erase(std::unique(s->begin(), s->end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                         s->end());
                while (!s->empty() && s->back() == ' ')
                    s->pop_back();
            }
        }
        EXPECT_EQ(got, expected);
        EXPECT_GE(layout.buttons[0].y, static_cast<int>(layout.textY + layout.lines.size() * layout.lineHeight));
    }
    const BoxLayout blank = LayoutBox(*font, "one\n\ntwo", kOk);
    EXPECT_EQ(blank.lines, (std::vector<std::string>{"one", "", "two"})) << "a blank line stays";
}

TEST(CanvasBoxInput, KeysAndClosing)
{
    struct Case
    {
        uint32_t flags;
        int enter;
        int escape;
    };
    const Case cases[] = {
        {kOk, kIdOk, kIdOk},
        {kOkCancel, kIdOk, kIdCancel},
        {kAbortRetryIgnore, kIdAbort, 0},  // no Cancel: it stays
        {kYesNoCancel, kIdYes, kIdCancel},
        {kYesNo, kIdYes, 0},
        {kRetryCancel, kIdRetry, kIdCancel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnswerForInput(c.flags, BoxInput::Enter), c.enter) << c.flags;
        EXPECT_EQ(AnswerForInput(c.flags, BoxInput::Escape), c.escape) << c.flags;
        EXPECT_EQ(AnswerForInput(c.flags, BoxInput::Close), c.escape) << c.flags;
    }
}

TEST(CanvasBoxInput, ClicksHitButtonsOnly)
{
    auto font = BoxFont();
    const BoxLayout layout = LayoutBox(*font, "Continue?", kYesNoCancel | kIconQuestion);
    const BoxButton& no = layout.buttons[1];
    EXPECT_EQ(AnswerForClick(layout, no.x, no.y), kIdNo);
    EXPECT_EQ(AnswerForClick(layout, no.x + no.width - 1, no.y + no.height - 1), kIdNo);
    EXPECT_EQ(AnswerForClick(layout, no.x + no.width, no.y), 0) << "the gap between buttons";
    EXPECT_EQ(AnswerForClick(layout, no.x, no.y - 1), 0);
    EXPECT_EQ(AnswerForClick(layout, 5, 5), 0);
}

TEST(CanvasBoxDrawing, IconTextAndButtons)
{
    auto font = BoxFont();
    const BoxLayout layout = LayoutBox(*font, "Mixer not found.", kOkCancel | kIconError);
    auto surface = platform::canvas::Surface::Create(layout.width, layout.height);
    ASSERT_NE(surface, nullptr);
    DrawBox(*surface, layout, *font, kOkCancel | kIconError, 1);
    surface->Flush();
    EXPECT_EQ(surface->GetPixel(1, 1), 0xFFF0F0F0u) << "background";
    EXPECT_EQ(surface->GetPixel(18, 18), 0xFFD03020u) << "the error mark's colour";
    const BoxButton& ok = layout.buttons[0];
    const BoxButton& cancel = layout.buttons[1];
    EXPECT_EQ(surface->GetPixel(ok.x, ok.y + 5), 0xFF2060C0u) << "the default button's border";
    EXPECT_EQ(surface->GetPixel(ok.x + 3, ok.y + 3), 0xFFE1E1E1u);
    EXPECT_EQ(surface->GetPixel(cancel.x + 3, cancel.y + 3), 0xFFC8D8F0u) << "shown pressed";
    int dark = 0;
    for (int y = static_cast<int>(layout.textY); y < static_cast<int>(layout.textY + layout.lineHeight); ++y)
        for (int x = static_cast<int>(layout.textX); x < layout.width - 16; ++x)
            dark += (surface->GetPixel(x, y) & 0xFF) < 0x60 ? 1 : 0;
    EXPECT_GT(dark, 30) << "the text is drawn";
}

TEST(CanvasBoxPlace, CentredOverTheOwnerAndKeptOnTheScreen)
{
    struct Case
    {
        BoxRect owner;
        int expectX;
        int expectY;
    };
    const BoxRect screen{0, 0, 1280, 1024};
    const Case cases[] = {
        {{100, 200, 400, 300}, 180, 300},      // inside: centred
        {{101, 200, 401, 300}, 181, 300},      // odd sizes round down
        {{1100, 900, 400, 300}, 1040, 924},    // off the right and bottom edge
        {{-300, -200, 400, 300}, 0, 0},        // off the left and top edge
        {{0, 0, 1280, 1024}, 520, 462},        // the whole screen
    };
    for (const Case& c : cases) {
        const BoxRect place = PlaceOver(c.owner, 240, 100, screen);
        EXPECT_EQ(place.x, c.expectX) << c.owner.x << "," << c.owner.y;
        EXPECT_EQ(place.y, c.expectY) << c.owner.x << "," << c.owner.y;
        EXPECT_EQ(place.width, 240);
        EXPECT_EQ(place.height, 100);
    }
    const BoxRect huge = PlaceOver({100, 100, 400, 300}, 2000, 1500, screen);
    EXPECT_EQ(huge.x, 0) << "a box larger than the screen keeps its top left corner on it";
    EXPECT_EQ(huge.y, 0);
}

TEST(CanvasBoxWindow, WithoutADisplayTheFallbackAnswers)
{
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    auto recorder = std::make_unique<RecordingDialogs>();
    RecordingDialogs* fallback = recorder.get();
    fallback->QueueAnswer(kIdRetry);
    auto dialogs = CreateCanvasDialogs(std::move(recorder));
    EXPECT_EQ(dialogs->MessageBox(nullptr, "Again?", "Caption", kRetryCancel), kIdRetry);
    ASSERT_EQ(fallback->Boxes().size(), 1u);
    EXPECT_EQ(fallback->Boxes()[0].text, "Again?");
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST(CanvasBoxWindow, ClickOnAButtonAnswersIt)
{
    if (const std::string missing = boxtest::MissingDesktop(); !missing.empty())
        GTEST_SKIP() << missing;
    // A place of its own on the display: window tests run in parallel.
    auto dialogs = CreateCanvasDialogs(std::make_unique<RecordingDialogs>(), 900, 40);
    const std::string caption = "Box test " + std::to_string(getpid());
    auto answer = std::async(std::launch::async,
                             [&] { return dialogs->MessageBox(nullptr, "Overwrite?", caption, kYesNoCancel); });
    const std::string id = boxtest::FindVisibleWindow(caption);
    ASSERT_FALSE(id.empty()) << "the box's window appeared";
    auto font = BoxFont();
    const BoxLayout layout = LayoutBox(*font, "Overwrite?", kYesNoCancel);
    const BoxButton& no = layout.buttons[1];
    // The pointer enters the window first; SDL takes a click only for the
    // window the pointer is in.
    boxtest::Shell("xdotool mousemove --window " + id + " " + std::to_string(no.x + 10) + " " +
                   std::to_string(no.y + 10));
    bool answered = false;
    for (int i = 0; i < 20 && !answered; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        boxtest::Shell("xdotool click 1");
        answered = answer.wait_for(std::chrono::milliseconds(400)) == std::future_status::ready;
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(answer.get(), kIdNo);
}

} // namespace
