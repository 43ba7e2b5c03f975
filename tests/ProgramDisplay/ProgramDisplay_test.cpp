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
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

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
    // A display nobody serves: servers that choose their own number take
    // the lowest free ones.
    const std::string gone = ":64999";
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X64999"));
    struct Case {
        const Program& program;
        std::string display;  // empty: none
        std::string also;     // more settings
        bool shown;
    };
    const Case cases[] = {
        {kVornick, "", "", false},
        {kZellary, "", "", false},
        {kVornick, gone, "", false},
        {kZellary, gone, "", false},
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

// A program on the test's own display, with the firmware of its folder.
class OnPrivateDisplay
{
public:
    OnPrivateDisplay(const Program& program, const std::string& mixer, const std::string& arguments)
        : m_program("DISPLAY=" + m_display.Name() + " " + mixer, program.executable, "-DEBUG_CONSOLE " + arguments,
                    m_runtime.Path())
    {
    }

    bool IsUp() const { return m_display.IsUp(); }
    const qltest::PrivateDisplay& Display() const { return m_display; }
    qltest::RunningProgram& Process() { return m_program; }

    // Once the window is up: its X window id (0 when none came).
    std::string WaitForWindow()
    {
        if (!m_program.ReadUntilOutput("the main window is shown", 60000))
            return "";
        for (int i = 0; i < 100; ++i) {
            std::string found = m_display.Run("xdotool search --onlyvisible --pid " +
                                              std::to_string(m_program.GetProcessId()) + " 2>/dev/null");
            if (!found.empty())
                return found.substr(0, found.find('\n'));
            std::this_thread::sleep_for(100ms);
        }
        return "";
    }
    void Click(const std::string& window, int x, int y)
    {
        m_display.Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                      " click 1");
    }

    // The display goes away; the program's end (killed, and -1000, when it
    // has not ended within a minute).
    qltest::ProgramOutcome LoseDisplay()
    {
        m_display.Kill();
        const auto start = std::chrono::steady_clock::now();
        m_program.ReadUntil([] { return false; }, 60000);
        if (std::chrono::steady_clock::now() - start >= 60s)
            m_program.Signal(SIGKILL);
        return m_program.Wait();
    }

private:
    qltest::PrivateDisplay m_display;
    qltest::TempFolder m_runtime;
    qltest::RunningProgram m_program;
};

// Xlib's own answer to a lost display is exit(), which destroys the
// program's globals under its running job threads. The programs end instead
// as on an end signal: a running transfer is stopped in order (the MIDI
// transfer between slices, the DFU download with ABORT), the log's summary
// is written, and the exit code is the ordinary one.
TEST(ProgramDisplay, ALostDisplayEndsTheProgramInOrder)
{
    // A firmware stream long enough to be caught in the middle: Vornick's
    // sample four times.
    const qltest::TempFolder folder;
    const std::string sample =
        std::string(VORNICK_EXECUTABLE).substr(0, std::string(VORNICK_EXECUTABLE).rfind('/')) + "/KQ27DSP_FULL.syx";
    std::ifstream in(sample, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty());
    folder.WriteFile("Long.syx", bytes.str() + bytes.str() + bytes.str() + bytes.str());
    const std::string longFile = "-ABSOLUTE_FIRMWARE_FILE_PATH=" + folder.Path() + "/Long.syx";

    struct Case {
        const Program& program;
        std::string mixer;
        std::string arguments;
        const char* phase;  // "idle": the window waits for the user; else the update runs
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {kVornick, "QL_SIMULATED_MIXER=normal", "", "idle", {"Vornick: device: device found, not in update mode"}},
        {kVornick,
         "QL_SIMULATED_MIXER=update",
         longFile,
         "Vornick: progress ",
         {"Vornick: aborting the update", "LUpdateEngine: update aborted after ",
          "Vornick: update completed without success: update aborted"}},
        {kZellary, "QL_SIMULATED_USB_MIXER=release=0099", "", "idle", {"Zellary: device: device found, not in update mode"}},
        {kZellary,
         "QL_SIMULATED_USB_MIXER=release=0099,transfer-ms=4",
         "",
         "Zellary: progress ",
         {"Zellary: aborting the update", "LUpdateEngine: the download was cancelled",
          "Zellary: update completed without success: update aborted after "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program.name) + " " + c.phase);
        OnPrivateDisplay run(c.program, c.mixer, c.arguments);
        ASSERT_TRUE(run.IsUp());
        const std::string window = run.WaitForWindow();
        ASSERT_FALSE(window.empty()) << run.Process().output;
        const bool updating = std::string(c.phase) != "idle";
        if (updating) {
            // The first frame is drawn once the loop runs; a click before it
            // may find no button.
            bool started = false;
            for (int attempt = 0; attempt < 10 && !started; ++attempt) {
                run.Click(window, kUpdateX, kButtonY);
                started = run.Process().ReadUntilOutput(c.phase, 3000);
            }
            ASSERT_TRUE(started) << run.Process().output;
        }
        const qltest::ProgramOutcome outcome = run.LoseDisplay();
        EXPECT_EQ(1, outcome.exitCode) << outcome.output;
        EXPECT_TRUE(Contains(outcome.output, std::string(c.program.name) + ": asked to end (signal 1)")) << outcome.output;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Contains(outcome.output, line)) << line << "\n" << outcome.output;
        EXPECT_FALSE(Contains(outcome.output, "update finished")) << outcome.output;
        EXPECT_FALSE(Contains(outcome.output, "LMainControl: started")) << outcome.output;
        ExpectNoCrashReport(outcome.output);
    }
}

// A message box waits for its answer in a loop of its own: a request to end
// the program closes the box (as its close button would), and the program
// then ends in order. Here Zellary cannot start the MIDI updater
// (its copy has no STM32 folder beside it) and says so in a box.
TEST(ProgramDisplay, AnEndSignalEndsAMessageBox)
{
    const qltest::TempFolder folder;
    const std::filesystem::path built = std::filesystem::path(ZELLARY_EXECUTABLE).parent_path();
    for (const char* file : {"Zellary", "libIniFileManager.so", "kq27_xmos_update_0x0100.bin"})
        std::filesystem::copy_file(built / file, std::filesystem::path(folder.Path()) / file);
    const std::string copy = folder.Path() + "/Zellary";
    const Program zellary{"Zellary", copy.c_str(), kZellary.mixer};
    // An end signal comes while the box waits. (A display that goes away
    // under the box is not a case here: SDL may still crash when the server
    // dies while it reads from the connection.)
    for (const int signal : {SIGTERM}) {
        SCOPED_TRACE(signal);
        OnPrivateDisplay run(zellary, "QL_SIMULATED_USB_MIXER=release=0100", "");
        ASSERT_TRUE(run.IsUp());
        ASSERT_TRUE(run.Process().ReadUntilOutput("could not be started", 60000)) << run.Process().output;
        bool shown = false;
        for (int i = 0; i < 300 && !shown; ++i) {
            shown = !run.Display().Run("xdotool search --onlyvisible --name 'Error launching' 2>/dev/null").empty();
            if (!shown)
                std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(shown) << run.Process().output;
        qltest::ProgramOutcome outcome;
        if (signal == SIGHUP) {
            outcome = run.LoseDisplay();
        } else {
            run.Process().Signal(SIGTERM);
            run.Process().ReadUntilOutput("Zellary: device:", 60000);
            if (!Contains(run.Process().output, "Zellary: device:"))
                run.Process().Signal(SIGKILL);
            outcome = run.Process().Wait();
        }
        EXPECT_EQ(1, outcome.exitCode) << outcome.output;
        EXPECT_TRUE(Contains(outcome.output, "Zellary: asked to end (signal " + std::to_string(signal) + ")"))
            << outcome.output;
        ExpectNoCrashReport(outcome.output);
    }
}

// The main window's class is the application's name, as a second start or
// a desktop finds it by; and the window shows its frames, drawn in
// software, without loading a GL driver (SDL would otherwise show them
// through an OpenGL texture: tens of megabytes and a thread per core).
TEST(ProgramDisplay, TheMainWindowIsKnownByTheApplicationsNameAndLoadsNoGlDriver)
{
    struct Case {
        const Program& program;
        const char* applicationName;
    };
    const Case cases[] = {
        {kVornick, "Valtro DJ_DEVICE_FAMILY_NAME_String_FirmwareUpdater"},
        {kZellary, "Valtro DJ_DEVICE_FAMILY_NAME_String_XMOS_FirmwareUpdater"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.name);
        OnPrivateDisplay run(c.program, c.program.mixer, "");
        ASSERT_TRUE(run.IsUp());
        const std::string window = run.WaitForWindow();
        ASSERT_FALSE(window.empty()) << run.Process().output;
        const std::string name = c.applicationName;
        EXPECT_EQ("WM_CLASS(STRING) = \"" + name + "\", \"" + name + "\"\n",
                  run.Display().Run("xprop -id " + window + " WM_CLASS"));

        std::ifstream maps("/proc/" + std::to_string(run.Process().GetProcessId()) + "/maps");
        std::ostringstream mapped;
        mapped << maps.rdbuf();
        ASSERT_TRUE(Contains(mapped.str(), "libSDL2")) << "not the program's map";
        for (const char* driver : {"_dri.so", "libLLVM", "libGLX_mesa", "libgallium"})
            EXPECT_FALSE(Contains(mapped.str(), driver)) << driver;

        run.Process().Signal(SIGTERM);
        EXPECT_EQ(1, run.Process().Wait().exitCode);
    }
}

} // namespace
