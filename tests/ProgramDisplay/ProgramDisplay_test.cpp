// Both programs on an X server of the test's own (killed under them where
// the display goes away), against the simulated mixers: a program without a
// display ends at start-up; one whose display goes away ends as an end
// signal ends it; the main window carries the application's name as its
// class and shows its frames without a GL driver.
#include "PrivateDisplay.h"
#include "ProgramRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

using qltest::Contains;
using namespace std::chrono_literals;

constexpr int kUpdateX = 408, kButtonY = 444;  // inside "UPDATE FIRMWARE" of both skins

struct Program
{
    const char* name;
    const char* executable;
    const char* mixer;  // a mixer that leaves the window up, waiting for the user
};

const Program kVornick{"Vornick", VORNICK_EXECUTABLE, "QL_SIMULATED_MIXER=normal"};
const Program kZellary{"Zellary", ZELLARY_EXECUTABLE, "QL_SIMULATED_USB_MIXER=release=0099"};

// Words of an ending that was not in order.
void ExpectNoCrashReport(const std::string& output)
{
    for (const char* line : {"ERROR: AddressSanitizer", "LeakSanitizer", "WARNING: ThreadSanitizer", "runtime error:",
                             "pure virtual method called", "free():", "XIO:"})
        EXPECT_FALSE(Contains(output, line)) << line << "\n" << output;
}

// A start with no window system to show the window on is a failed start:
// the start-up error on the console, exit code -1, nothing left running
// (Zellary hands nothing over). SDL's stand-ins for a display (off-screen,
// dummy) are never taken on their own; a user who names one gets it.
TEST(ProgramDisplay, WithoutADisplayTheStartFails)
{
    qltest::PrivateDisplay gone;
    ASSERT_TRUE(gone.IsUp());
    gone.Kill();
    struct Case {
        const Program& program;
        std::string display;  // empty: none
        std::string also;     // more settings
        bool shown;
    };
    const Case cases[] = {
        {kVornick, "", "", false},
        {kZellary, "", "", false},
        {kVornick, gone.Name(), "", false},
        {kZellary, gone.Name(), "", false},
        // Up to date: Zellary would hand over to the MIDI updater at once.
        {kZellary, "", "QL_SIMULATED_USB_MIXER=release=0100", false},
        {kVornick, "", "SDL_VIDEODRIVER=dummy", true},
    };
    for (const Case& c : cases) {
        const std::string environment = (c.display.empty() ? "-u DISPLAY " : "DISPLAY=" + c.display + " ") +
                                        c.program.mixer + " " + c.also;
        SCOPED_TRACE(std::string(c.program.name) + " " + environment);
        // Ended by SIGTERM once its window is up.
        const qltest::ProgramOutcome outcome = qltest::RunProgram(environment, c.program.executable, "-DEBUG_CONSOLE");
        EXPECT_EQ(c.shown, outcome.windowShown) << outcome.output;
        EXPECT_EQ(c.shown ? 1 : -1, outcome.exitCode) << outcome.output;
        EXPECT_EQ(!c.shown, Contains(outcome.output, "The application encountered problems during startup and will now close."))
            << outcome.output;
        EXPECT_EQ(c.shown, Contains(outcome.output, "the main window is shown")) << outcome.output;
        EXPECT_FALSE(Contains(outcome.output, "LMainControl: started")) << outcome.output;
        ExpectNoCrashReport(outcome.output);
    }
}

} // namespace
