// The message box: xmessage's arguments for each button set, answers read from
// its exit status, the text passed only on its standard input, and standard
// error where no box can be shown; the recording twin.
#include <platform/dialogs/Dialogs.h>
#include <platform/dialogs/linux/XmessageDialogs.h>
#include <platform/dialogs/sim/RecordingDialogs.h>

#include <TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace platform::dialogs;

struct ButtonCase
{
    uint32_t flags;
    const char* buttons;
    const char* defaultButton;
    const char* title;
    int defaultAnswer;
};

TEST(DialogsArguments, EachButtonSetAndIcon)
{
    const ButtonCase cases[] = {
        {kOk, "OK:101", "OK", "Cap", kIdOk},
        {kOkCancel | kIconWarning, "OK:101,Cancel:102", "OK", "Cap (Warning)", kIdOk},
        {kAbortRetryIgnore | kIconError, "Abort:103,Retry:104,Ignore:105", "Abort", "Cap (Error)", kIdAbort},
        {kYesNoCancel | kIconQuestion, "Yes:106,No:107,Cancel:102", "Yes", "Cap (Question)", kIdYes},
        {kYesNo | kIconInformation, "Yes:106,No:107", "Yes", "Cap (Information)", kIdYes},
        {kRetryCancel, "Retry:104,Cancel:102", "Retry", "Cap", kIdRetry},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.flags);
        const std::vector<std::string> expected = {"-title", c.title,         "-center", "-buttons", c.buttons,
                                                   "-default", c.defaultButton, "-file",   "-"};
        EXPECT_EQ(XmessageArguments("Cap", c.flags), expected);
        EXPECT_EQ(DefaultAnswer(c.flags), c.defaultAnswer);
    }
}

class XmessageRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        m_savedDisplay = display ? display : "";
        m_hadDisplay = display != nullptr;
        setenv("DISPLAY", ":12345", 1);  // the fake program never opens it
    }
    void TearDown() override
    {
        if (m_hadDisplay)
            setenv("DISPLAY", m_savedDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    // A stand-in for xmessage that keeps its arguments and input and exits
    // with the given status.
    std::string FakeProgram(int exitStatus)
    {
        const std::string path = m_folder.Path() + "/fake-xmessage";
        std::ofstream script(path);
        script << "#!/bin/sh\n"
               << "printf '%s\\n' \"$@\" > '" << m_folder.Path() << "/args'\n"
               << "cat > '" << m_folder.Path() << "/input'\n"
               << "exit " << exitStatus << "\n";
        script.close();
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string Read(const char* name)
    {
        std::ifstream in(m_folder.Path() + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    qltest::TempFolder m_folder;
    std::string m_savedDisplay;
    bool m_hadDisplay = false;
};

TEST_F(XmessageRun, TheButtonPressedIsTheAnswerAndTheTextGoesOnStandardInput)
{
    std::FILE* fallback = std::tmpfile();
    auto dialogs = CreateXmessageDialogs(FakeProgram(107), fallback);
    const std::string text = "-geometry 1x1 $(rm -rf /) \"quoted\"\nsecond line";
    EXPECT_EQ(dialogs->MessageBox(nullptr, text, "Caption", kYesNo), kIdNo);
    EXPECT_EQ(Read("input"), text);
    EXPECT_EQ(Read("args"), "-title\nCaption\n-center\n-buttons\nYes:106,No:107\n-default\nYes\n-file\n-\n");
    EXPECT_EQ(std::ftell(fallback), 0) << "nothing written to standard error";
    std::fclose(fallback);
}

TEST_F(XmessageRun, NoBoxShownFallsBackToStandardErrorWithTheDefaultAnswer)
{
    struct Case
    {
        const char* what;
        int exitStatus;  // -1: the program does not exist
        bool noDisplay;
    };
    const Case cases[] = {
        {"cannot open the display", 1, false},
        {"closed without a button", 0, false},
        {"a button of another set", 106, false},
        {"program missing", -1, false},
        {"no display set", 101, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.noDisplay)
            unsetenv("DISPLAY");
        std::FILE* fallback = std::tmpfile();
        const std::string program = c.exitStatus < 0 ? m_folder.Path() + "/missing" : FakeProgram(c.exitStatus);
        auto dialogs = CreateXmessageDialogs(program, fallback);
        EXPECT_EQ(dialogs->MessageBox(nullptr, "Disk full.", "Error", kOkCancel | kIconWarning), kIdOk);
        std::rewind(fallback);
        char line[256] = {};
        ASSERT_NE(std::fgets(line, sizeof line, fallback), nullptr);
        EXPECT_STREQ(line, "[Error] Warning Disk full.\n");
        std::fclose(fallback);
        setenv("DISPLAY", ":12345", 1);
    }
}

TEST(RecordingDialogs, RecordsEveryBoxAndAnswersQueuedThenDefault)
{
    ScopedRecordingDialogs scoped;
    scoped.recorder.QueueAnswer(kIdCancel);
    int owner = 0;
    EXPECT_EQ(MessageBox(&owner, "first", "A", kOkCancel), kIdCancel);
    EXPECT_EQ(MessageBox(nullptr, "second", "B", kYesNo | kIconQuestion), kIdYes);
    const auto boxes = scoped.recorder.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, &owner);
    EXPECT_EQ(boxes[0].text, "first");
    EXPECT_EQ(boxes[0].caption, "A");
    EXPECT_EQ(boxes[1].flags, kYesNo | kIconQuestion);
    EXPECT_EQ(&CurrentDialogs(), &scoped.recorder);
}

} // namespace
