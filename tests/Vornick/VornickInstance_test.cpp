// One Vornick per user: starts close together, and a start while the
// running one ends, as processes on the display with simulated mixers. At
// no time do two of them run an updater: a later start waits for the first
// one's window and hands its command line over, or runs once the first one
// has ended; it says which on stderr.
#include "ProgramRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using qltest::Contains;
using qltest::RunningProgram;

// The line a run that owns the device writes first.
constexpr char kRuns[] = "Vornick: Valtro";

std::string HandedTo(const RunningProgram& holder)
{
    const char* display = std::getenv("DISPLAY");
    return "Vornick runs already (process " + std::to_string(holder.GetProcessId()) + "), its window on display " +
           (display ? display : "") + "; the command line went to it.\n";
}

std::string WaitsFor(const RunningProgram& holder)
{
    return "Vornick runs already (process " + std::to_string(holder.GetProcessId()) +
           ") but takes no command line yet: waiting up to 10 s to hand this one over.\n";
}

// Whether the process is gone (or only waits to be reaped).
bool Gone(const RunningProgram& program)
{
    std::ifstream stat("/proc/" + std::to_string(program.GetProcessId()) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'Z';
}

// Reads the program's output until it has ended, at most `timeoutMs`: a
// start that runs beside the first one must fail the test, not hang it.
bool EndsWithin(RunningProgram& program, int timeoutMs)
{
    program.ReadUntil([&] { return Gone(program); }, timeoutMs);
    // Its output ends a moment before the process does.
    for (int i = 0; i < 5000 && !Gone(program); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Gone(program);
}

// The process id the lock's file in `runtime` names (0 while none does).
pid_t HolderId(const qltest::TempFolder& runtime)
{
    for (const auto& entry : std::filesystem::directory_iterator(runtime.Path()))
        if (entry.path().extension() == ".lock") {
            std::ifstream lock(entry.path());
            long id = 0;
            if (lock >> id)
                return static_cast<pid_t>(id);
        }
    return 0;
}

// Two and three starts 0.1 s apart: the one that takes the lock first (on a
// busy machine not always the first started) runs; the others wait for its
// window and hand their command lines over to it.
TEST(VornickInstance, StartsCloseTogetherRunOneUpdater)
{
    for (const int starts : {2, 3}) {
        SCOPED_TRACE(std::to_string(starts) + " starts");
        const qltest::TempFolder runtime;
        std::vector<std::unique_ptr<RunningProgram>> runs;
        for (int i = 0; i < starts; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            runs.push_back(std::make_unique<RunningProgram>("QL_SIMULATED_MIXER=update,reply-delay=1000",
                                                            VORNICK_EXECUTABLE,
                                                            "-DEBUG_CONSOLE -START=" + std::to_string(i),
                                                            runtime.Path()));
        }
        // The holder shows its window; the others end meanwhile.
        for (int i = 0; i < 1200 && !runs[0]->HasSocket(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const pid_t holder = HolderId(runtime);
        RunningProgram* first = nullptr;
        for (const auto& run : runs)
            if (run->GetProcessId() == holder)
                first = run.get();
        ASSERT_NE(nullptr, first) << "no start holds the lock";
        for (int i = 0; i < starts; ++i) {
            RunningProgram& later = *runs[static_cast<size_t>(i)];
            if (&later == first)
                continue;
            ASSERT_TRUE(EndsWithin(later, 60000)) << later.output;
            const qltest::ProgramOutcome outcome = later.Wait();
            EXPECT_EQ(-1, outcome.exitCode) << outcome.output;
            EXPECT_TRUE(Contains(outcome.output, HandedTo(*first))) << outcome.output;
            EXPECT_FALSE(Contains(outcome.output, kRuns)) << outcome.output;
            EXPECT_TRUE(first->ReadUntilOutput("handed over its command line \"-DEBUG_CONSOLE -START=" +
                                                   std::to_string(i) + "\"",
                                               60000))
                << first->output;
        }
        EXPECT_TRUE(Contains(first->output, "Vornick: device found in update mode")) << first->output;
        first->Signal(SIGTERM);
        const qltest::ProgramOutcome ended = first->Wait();
        EXPECT_EQ(1, ended.exitCode) << ended.output;
    }
}

// A, B, end A, C: B waits while A looks for its (silent) mixer, runs once A
// has ended, and C hands over to B.
TEST(VornickInstance, AStartWhileTheFirstEndsRunsOnlyOnceItHasEnded)
{
    const qltest::TempFolder runtime;
    RunningProgram a("QL_SIMULATED_MIXER=normal,no-reply", VORNICK_EXECUTABLE, "-DEBUG_CONSOLE -A", runtime.Path());
    // B comes once A holds the lock (0.1 s on an idle machine).
    for (int i = 0; i < 1200 && HolderId(runtime) != a.GetProcessId(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(a.GetProcessId(), HolderId(runtime)) << a.output;
    RunningProgram b("QL_SIMULATED_MIXER=normal", VORNICK_EXECUTABLE, "-DEBUG_CONSOLE -B", runtime.Path());
    ASSERT_TRUE(b.ReadUntilOutput(WaitsFor(a), 60000)) << b.output;
    EXPECT_FALSE(Contains(b.output, kRuns)) << b.output;
    a.Signal(SIGTERM);
    const qltest::ProgramOutcome endedA = a.Wait();
    EXPECT_EQ(1, endedA.exitCode) << endedA.output;
    EXPECT_FALSE(Contains(endedA.output, "-DEBUG_CONSOLE -B")) << "a program on its way out takes no command line";
    ASSERT_TRUE(b.ReadUntil([&] { return b.HasSocket() && Contains(b.output, kRuns); }, 60000)) << b.output;

    RunningProgram c("QL_SIMULATED_MIXER=normal", VORNICK_EXECUTABLE, "-DEBUG_CONSOLE -C", runtime.Path());
    ASSERT_TRUE(EndsWithin(c, 60000)) << c.output;
    const qltest::ProgramOutcome handed = c.Wait();
    EXPECT_EQ(-1, handed.exitCode) << handed.output;
    EXPECT_TRUE(Contains(handed.output, HandedTo(b))) << handed.output;
    EXPECT_FALSE(Contains(handed.output, kRuns)) << handed.output;
    EXPECT_TRUE(b.ReadUntilOutput("handed over its command line \"-DEBUG_CONSOLE -C\"", 60000)) << b.output;
    b.Signal(SIGTERM);
    EXPECT_EQ(1, b.Wait().exitCode) << b.output;
}

} // namespace
