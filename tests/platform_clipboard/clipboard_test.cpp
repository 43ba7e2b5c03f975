// The system clipboard on the X display against other programs: text that
// xclip offers in pieces, an owner that answers late, and another program's
// copy replacing what this process put there (its text or its private
// object). Each paste leaves the clipboard with the program that owns it.
#include "ClipboardOwner.h"
#include "TempFolder.h"

#include <ql/Clipboard.h>
#include <ql/TaggableObject.h>
#include <ql/WrapperStringable.h>

#include <platform/clipboard/Clipboard.h>
#include <platform/clipboard/linux/X11Selection.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

namespace cb = platform::clipboard;
using QL::RCPtr;

int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

class ClipboardOnTheDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || Shell("xdpyinfo >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no X display";
        if (Shell("command -v xclip >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xclip is not installed";
        // The clipboard starts as ours, so that the program the test starts
        // shows as a new owner.
        ASSERT_TRUE(clipboard.SetText("ours"));
        ours = qltest::ClipboardOwner();
        ASSERT_NE(0u, ours);
    }

    // Taking the clipboard back ends the program left serving it.
    void TearDown() override { clipboard.SetText("done"); }

    void XclipCopies(const std::string& bytes, const std::string& options = "")
    {
        ASSERT_NE(0u, qltest::XclipCopies(bytes, options)) << "xclip never took the clipboard";
    }

    cb::IClipboard& clipboard = cb::SystemClipboard();
    uint64_t ours = 0;
    qltest::TempFolder work;
};

TEST_F(ClipboardOnTheDisplay, TenMegabytesThatXclipOffersArePastedWhole)
{
    std::string text;
    for (int line = 0; text.size() < (10u << 20); ++line)
        text += "line " + std::to_string(line) + ": Zürich €\n";
    XclipCopies(text, "-target UTF8_STRING");
    EXPECT_TRUE(clipboard.HasText());
    std::string pasted;
    ASSERT_TRUE(clipboard.GetText(pasted));
    EXPECT_EQ(text.size(), pasted.size());
    EXPECT_TRUE(pasted == text) << "the text differs";
}

// Another program owns the clipboard with the text, answering each request
// `delayMs` late and offering only `target`; returns its window, or 0.
uint64_t StartLateOwner(const qltest::TempFolder& work, const std::string& text, int delayMs,
                             const std::string& target = "UTF8_STRING", const std::string& mode = "")
{
    const uint64_t before = qltest::ClipboardOwner();
    work.WriteFile("offered", text);
    if (Shell(std::string("'") + SLOW_OWNER + "' '" + (work / "offered") + "' " + std::to_string(delayMs) + " '" +
              (work / "owner-id") + "' " + target + " " + mode + " >/dev/null 2>&1 &") != 0)
        return 0;
    return qltest::WaitForNewClipboardOwner(before);
}

TEST_F(ClipboardOnTheDisplay, AnOwnerThatAnswersLateIsWaitedForAndKeepsTheClipboard)
{
    const std::string text = "late, but whole: Grüße";
    // Each answer 1.5 s late: slower than a second, well within the wait.
    const uint64_t owner = StartLateOwner(work, text, 1500);
    ASSERT_NE(0u, owner) << "the late owner never took the clipboard";

    EXPECT_TRUE(clipboard.HasText());
    std::string pasted;
    ASSERT_TRUE(clipboard.GetText(pasted));
    EXPECT_EQ(text, pasted);
    EXPECT_EQ(owner, qltest::ClipboardOwner()) << "a paste never takes the clipboard";
    EXPECT_FALSE(clipboard.HasMarker());
}

// An owner that sends a piece of its text every now and then but never the
// last one holds a paste up for the whole transfer's bound at most, not for
// as long as it goes on (here a minute), and keeps the clipboard.
TEST_F(ClipboardOnTheDisplay, PiecesThatNeverEndAreGivenUpAfterTheTransfersBound)
{
    const uint64_t owner = StartLateOwner(work, "never ends", 100, "UTF8_STRING", "endless");
    ASSERT_NE(0u, owner) << "the endless owner never took the clipboard";
    // Each piece well within the patience; the whole transfer bounded.
    cb::X11Selection selection(std::chrono::seconds(2), std::chrono::seconds(3));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(std::nullopt, selection.ReadText());
    // The owner goes on for a minute: far longer than the bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
    EXPECT_EQ(owner, qltest::ClipboardOwner()) << "a paste never takes the clipboard";
}

// An owner that answers a request for text with 32-bit items (a list of
// atoms, or its text's bytes widened in pieces ended by an empty 8-bit one)
// has no text to paste: its items are no text.
TEST_F(ClipboardOnTheDisplay, AnAnswerOfThirtyTwoBitItemsToARequestForTextIsNoText)
{
    const std::pair<const char*, const char*> owners[] = {
        {"UTF8_STRING", "atoms"}, {"STRING", "atoms"}, {"UTF8_STRING", "wide"}, {"STRING", "wide"}};
    for (const auto& [target, mode] : owners) {
        SCOPED_TRACE(std::string(target) + ", " + mode);
        ASSERT_NE(0u, StartLateOwner(work, "text", 0, target, mode));
        std::string pasted = "unchanged";
        EXPECT_FALSE(clipboard.GetText(pasted)) << pasted.size() << " bytes pasted";
        EXPECT_EQ("unchanged", pasted);
    }
}

// An older program offers Latin-1 text only: it arrives as UTF-8.
TEST_F(ClipboardOnTheDisplay, LatinOneTextOfAnOlderOwnerArrivesAsUtf8)
{
    ASSERT_NE(0u, StartLateOwner(work, "caf\xE9 \xB1" "1", 0, "STRING"));
    EXPECT_TRUE(clipboard.HasText());
    std::string pasted;
    ASSERT_TRUE(clipboard.GetText(pasted));
    EXPECT_EQ("café ±1", pasted);
}

class Thing : public QL::LTaggableObject
{
};

// What this process copied, text or an object of its own behind the marker,
// gives way to another program's copy: a paste then gives that program's text.
TEST_F(ClipboardOnTheDisplay, AnotherProgramsCopyReplacesWhatThisProcessCopied)
{
    const RCPtr<QL::LClipboard> application(new QL::LClipboard({}));
    const RCPtr<QL::LRefCountedObject> copies[] = {
        RCPtr<QL::LRefCountedObject>(new Thing),
        RCPtr<QL::LRefCountedObject>(new QL::LStringWrapper(QL::WString(u"our text"))),
    };
    int round = 0;
    for (const RCPtr<QL::LRefCountedObject>& copy : copies) {
        SCOPED_TRACE(round == 0 ? "an object" : "text");
        ASSERT_EQ(S_OK, application->SetContents(copy));
        EXPECT_EQ(round == 0, clipboard.HasMarker());
        EXPECT_EQ(copy.Get(), application->GetContents().Get()) << "ours while it is there";
        const std::string theirs = "from another program " + std::to_string(round++);
        XclipCopies(theirs);
        EXPECT_FALSE(clipboard.HasMarker());
        const RCPtr<QL::LRefCountedObject> pasted = application->GetContents();
        const auto* text = dynamic_cast<const QL::LStringWrapper*>(pasted.Get());
        ASSERT_NE(nullptr, text) << "the stale copy of this process came back";
        EXPECT_EQ(theirs, QL::ToUTF8String(text->GetValue()));
    }
    application->UnregisterFromAllDistributors();
}

} // namespace
