#include "FilesTestSupport.h"

#include <ql/DebugOutput.h>

#include <platform/debug/DebugSinks.h>
#include <platform/debug/sim/CaptureSink.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using QL::LDebugOutput;
using platform::debug::CaptureSink;
using platform::debug::Stream;
using namespace files_test;

namespace platform::debug {

void PrintTo(const CaptureSink::Piece& piece, std::ostream* out)
{
    *out << (piece.stream == Stream::Wide ? "wide \"" : "narrow \"") << piece.text << '"';
}

} // namespace platform::debug

namespace {

class DebugLogTest : public ::testing::Test
{
protected:
    // The sizes of the pieces sent so far.
    std::vector<size_t> PieceSizes()
    {
        std::vector<size_t> sizes;
        for (const CaptureSink::Piece& piece : capture.Take())
            sizes.push_back(piece.text.size());
        return sizes;
    }

    CaptureSink capture;
    LDebugOutput log;
};

TEST_F(DebugLogTest, RunsOfTextGoOutInPiecesOf1023)
{
    struct Case
    {
        std::vector<size_t> runs;
        std::vector<size_t> duringWrites;
        std::vector<size_t> atFlush;
    };
    const Case cases[] = {
        {{2500}, {1023, 1023}, {454}},
        {{1023}, {}, {1023}},
        {{1024}, {1023}, {1}},
        {{1023, 1}, {1023}, {1}},
        {{600, 600}, {1023}, {177}},
        {{3069}, {1023, 1023}, {1023}},
    };
    for (const Case& c : cases) {
        for (size_t run : c.runs)
            log.Narrow() << std::string(run, 'n');
        EXPECT_EQ(c.duringWrites, PieceSizes()) << c.runs[0];
        log.Narrow() << std::flush;
        EXPECT_EQ(c.atFlush, PieceSizes()) << c.runs[0];
    }
}

TEST_F(DebugLogTest, SingleCharactersMayPassAPieceAndTheNextRunSendsThemAll)
{
    log.Narrow() << std::string(1023, 'a');
    log.Narrow().GetStream().put('b');  // single characters only grow the buffer
    log.Narrow().GetStream().put('c');
    EXPECT_TRUE(capture.Take().empty());
    log.Narrow() << "xyz";
    EXPECT_EQ((std::vector<size_t>{1025}), PieceSizes());
    log.Flush();
    EXPECT_EQ((std::vector<CaptureSink::Piece>{{Stream::Narrow, "xyz"}}), capture.Take());
}

TEST_F(DebugLogTest, AFlushingEndOfLineSendsTheLineWithItsLineFeed)
{
    log.Narrow() << "count = " << 42 << ' ' << 2.5;
    EXPECT_TRUE(capture.Take().empty());
    log.Narrow() << std::endl;
    EXPECT_EQ((std::vector<CaptureSink::Piece>{{Stream::Narrow, "count = 42 2.5\n"}}), capture.Take());
    log.Narrow() << "plain\n";  // a line feed alone does not flush
    EXPECT_TRUE(capture.Take().empty());
}

TEST_F(DebugLogTest, FlushingNothingSendsAnEmptyText)
{
    log.Narrow() << std::flush;
    log.Wide() << std::flush;
    EXPECT_EQ((std::vector<CaptureSink::Piece>{{Stream::Narrow, ""}, {Stream::Wide, ""}}), capture.Take());
}

TEST_F(DebugLogTest, WideTextGoesOutAsUTF8)
{
    log.Wide() << QL::WString(u"Grüße \U0001F600 ") << 7 << L" ok" << std::endl;
    EXPECT_EQ((std::vector<CaptureSink::Piece>{{Stream::Wide, "Grüße \xF0\x9F\x98\x80 7 ok\n"}}), capture.Take());
    log.Wide() << std::wstring(1100, L'é');
    const std::vector<CaptureSink::Piece> pieces = capture.Take();
    ASSERT_EQ(1u, pieces.size());
    EXPECT_EQ(1023u * 2, pieces[0].text.size());  // 1023 characters, 2 bytes each
}

TEST_F(DebugLogTest, TextEndsAtANul)
{
    log.Narrow() << std::string("ab\0cd", 5) << std::flush;
    EXPECT_EQ((std::vector<CaptureSink::Piece>{{Stream::Narrow, "ab"}}), capture.Take());
}

TEST_F(DebugLogTest, PendingTextIsSentWhenTheLogGoes)
{
    {
        LDebugOutput local;
        local.Narrow() << "narrow bye";
        local.Wide() << L"wide bye";
    }
    // The wide stream goes first, then the narrow one.
    EXPECT_EQ((std::vector<CaptureSink::Piece>{{Stream::Wide, "wide bye"}, {Stream::Narrow, "narrow bye"}}),
              capture.Take());
}

TEST_F(DebugLogTest, ThePortDecidesTheSinkAndAHostIsKeptUntilReplaced)
{
    EXPECT_EQ(-1, log.GetUdpPort());
    log.SetUdpTarget("loghost", 0);  // port 0: still the debugger
    log.Narrow() << "local" << std::endl;
    EXPECT_EQ((std::vector<CaptureSink::Piece>{{Stream::Narrow, "local\n"}}), capture.Take());
    log.SetUdpTarget(nullptr, -3);
    EXPECT_EQ("loghost", log.GetUdpHost());
    EXPECT_EQ(-3, log.GetUdpPort());
    log.SetUdpTarget("other", 9);
    EXPECT_EQ("other", log.GetUdpHost());
}

TEST_F(DebugLogTest, LinesFromSeveralThreadsNeverMix)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i) {
                if (i % 2)
                    log.Narrow() << "thread " << t << " line " << i << std::endl;
                else
                    log.Wide() << L"thread " << t << L" line " << i << std::endl;
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    const std::vector<CaptureSink::Piece> pieces = capture.Take();
    ASSERT_EQ(size_t{kThreads * kLines}, pieces.size());
    std::vector<int> next(kThreads, 0);
    for (const CaptureSink::Piece& piece : pieces) {
        int t = -1;
        int i = -1;
        ASSERT_EQ(2, std::sscanf(piece.text.c_str(), "thread %d line %d\n", &t, &i)) << piece.text;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(next[t]++, i);  // each thread's lines whole and in order
        EXPECT_EQ("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n", piece.text);
    }
}

// Runs `write` with stderr sent to a file; returns what reached it.
template <class F>
std::string CaptureStderr(F&& write)
{
    TempFolder folder;
    const int file = ::open((folder / "stderr").c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    write();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    return folder.ReadFile("stderr");
}

TEST_F(DebugLogTest, TheConsoleGetsEveryWriteAtOnceAsUTF8)
{
    log.Narrow() << "before";
    const std::string console = CaptureStderr([&] {
        log.OpenConsole();
        log.Narrow() << "narrow é|";  // no flush needed
        log.Wide() << QL::WString(u"wide é|") << 3;
        log.OpenConsole();  // again: the same console
        log.Narrow() << "end" << std::endl;
    });
    EXPECT_EQ("narrow é|wide é|3end\n", console);
    EXPECT_TRUE(capture.Take().empty());
    log.Flush();  // what the log stream held before stays there
    EXPECT_EQ((std::vector<CaptureSink::Piece>{{Stream::Narrow, "before"}}), capture.Take());
}

TEST(ProcessDebugLog, IsOneObjectWithoutAUdpPortAtFirst)
{
    LDebugOutput& log = LDebugOutput::Get();
    EXPECT_EQ(&log, &LDebugOutput::Get());
    EXPECT_EQ(-1, log.GetUdpPort());
}

// A sink of the child process below: the pieces on stderr, marked.
class StderrSink final : public platform::debug::IDebuggerSink
{
public:
    void Output(Stream, std::string_view text) override
    {
        platform::debug::WriteToConsole("[" + std::string(text) + "]");
    }
};

void LogLateInTheExit()
{
    LDebugOutput::Get().Narrow() << "late";  // never flushed
}

TEST(ProcessDebugLogDeathTest, PendingTextIsSentAtExitAndLaterTextAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static StderrSink sink;
            platform::debug::SetDebuggerSink(&sink);
            std::atexit(&LogLateInTheExit);  // runs after the log's own exit step
            LDebugOutput::Get().Narrow() << "pending";
            LDebugOutput::Get().Wide() << L"wide pending";
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[wide pending\\]\\[pending\\]\\[late\\]");
}

} // namespace
