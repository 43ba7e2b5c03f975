// The program's own parts: its command line, its exit codes, and a whole run
// in this process against a simulated mixer.
#include "VornickTestSupport.h"

#include "UI/CommandLine.h"
#include "UI/UpdateRun.h"

#include <ql/NotificationCenterManager.h>

#include <platform/debug/sim/CaptureSink.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <ostream>

namespace vornick_test {
namespace {

TEST(CommandLine, JoinsTheArgumentsAndQuotesThoseWithBlanks)
{
    struct Case {
        std::vector<const char*> argv;
        const char* line;
    };
    const Case cases[] = {
        {{"Vornick"}, ""},
        {{"/opt/with blank/Vornick", "-SILENT"}, "-SILENT"},
        {{"Vornick", "-SILENT", "-DEBUG_CONSOLE"}, "-SILENT -DEBUG_CONSOLE"},
        {{"Vornick", "-ABSOLUTE_FIRMWARE_FILE_PATH=/a b/fw.syx"}, "-ABSOLUTE_FIRMWARE_FILE_PATH=\"/a b/fw.syx\""},
        {{"Vornick", "some word"}, "\"some word\""},
        {{"Vornick", ""}, "\"\""},
        {{"Vornick", "-FIRMWARE_IMAGE_NAME=f\xC3\xBCr.syx"}, "-FIRMWARE_IMAGE_NAME=f\xC3\xBCr.syx"},
        // Bytes that are not UTF-8 stand for themselves as U+FFFD; they neither
        // end the line nor shorten the argument.
        {{"Vornick", "-ABSOLUTE_FIRMWARE_FILE_PATH=/fw/v\xE9.syx", "-SILENT"},
         "-ABSOLUTE_FIRMWARE_FILE_PATH=/fw/v\xEF\xBF\xBD.syx -SILENT"},
        {{"Vornick", "-ABSOLUTE_FIRMWARE_FILE_PATH=/a b/\xFF", "-SILENT"},
         "-ABSOLUTE_FIRMWARE_FILE_PATH=\"/a b/\xEF\xBF\xBD\" -SILENT"},
        {{"Vornick", "fw\xE2\x82", "-SILENT"}, "fw\xEF\xBF\xBD\xEF\xBF\xBD -SILENT"},  // cut off at its end
        // Quotes the user gave (one argument, quoted inside) are kept, not doubled.
        {{"Vornick", "-ABSOLUTE_FIRMWARE_FILE_PATH=\"fw dir/my fw.syx\"", "-SILENT"},
         "-ABSOLUTE_FIRMWARE_FILE_PATH=\"fw dir/my fw.syx\" -SILENT"},
        {{"Vornick", "\"some word\""}, "\"some word\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, U8(BuildCommandLine(static_cast<int>(c.argv.size()), c.argv.data()))) << c.line;
}

// What the processor reads from the joined line is the path the user meant,
// however the shell handed it over.
TEST(CommandLine, APathWithBlanksReachesTheProcessorWhole)
{
    const std::vector<std::vector<const char*>> argvs = {
        {"Vornick", "-ABSOLUTE_FIRMWARE_FILE_PATH=fw dir/my fw.syx", "-SILENT"},
        {"Vornick", "-ABSOLUTE_FIRMWARE_FILE_PATH=\"fw dir/my fw.syx\"", "-SILENT"},
        {"Vornick", "-SILENT", "-ABSOLUTE_FIRMWARE_FILE_PATH=\"fw dir/my fw.syx\""},
    };
    for (const auto& argv : argvs) {
        const QL::WString line = BuildCommandLine(static_cast<int>(argv.size()), argv.data());
        QL::WString value;
        EXPECT_TRUE(LUpdateProcessor::ParseCommandLineOption(line, u"-ABSOLUTE_FIRMWARE_FILE_PATH=", value)) << U8(line);
        EXPECT_EQ("fw dir/my fw.syx", U8(value)) << U8(line);
        EXPECT_TRUE(LUpdateProcessor::ParseCommandLineOption(line, u"-SILENT", value)) << U8(line);
    }
}

TEST(ExitCode, IsMinusOneOnlyWhenStartUpFails)
{
    struct Case {
        uint32_t result;
        int exitCode;
    };
    const Case cases[] = {
        {0, 1},           {1, 1},           {0x8000A020u, 1}, {0x8000A000u, 1}, {0x8000A001u, 1},
        {0x8000A002u, 1}, {0x8000A003u, 1}, {0x8000A010u, 1}, {0x80004005u, -1}, {0x80070057u, -1},
        {0x8000A004u, -1}, {0x8000A021u, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.exitCode, LUpdateRun::ExitCodeFor(static_cast<QLRESULT>(c.result))) << std::hex << c.result;
}

using HeadlessRun = MidiUpdaterTest;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A run in this process whose debug log is kept.
class HeadlessLog : public MidiUpdaterTest
{
protected:
    // What was logged since the last call.
    std::string Log()
    {
        std::string text;
        for (const auto& piece : capture.Take())
            text += piece.text;
        return text;
    }

    // What is logged until `line` shows (or ten seconds pass): for a run
    // held mid-way on another thread.
    std::string LogUntil(const std::string& line)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Contains(text, line) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            text += Log();
        }
        return text;
    }

    platform::debug::CaptureSink capture;
};

TEST_F(HeadlessRun, ASilentRunUpdatesTheMixerAndEndsWithOne)
{
    Install({UpdateModeMixer()});
    const std::vector<uint8_t> file = SysExStream(2000);
    const std::string path = folder.Write("fw.syx", file);
    LUpdateRun updater;
    EXPECT_EQ(LUpdateRun::kExitNormal, updater.Run(W("-SILENT -ABSOLUTE_FIRMWARE_FILE_PATH=" + path)));
    // The identity request of the scan, the file, and the request with which
    // the finished update asks the mixer whether it restarted.
    const std::vector<uint8_t> recorded = Mixer().RecordedFirmware();
    ASSERT_EQ(6u + file.size() + 6u, recorded.size());
    EXPECT_TRUE(std::vector<uint8_t>(recorded.begin() + 6, recorded.end() - 6) == file);
}

TEST_F(HeadlessRun, AnAutomaticStartIsFollowedToItsEnd)
{
    Install({UpdateModeMixer()});
    const std::vector<uint8_t> file = SysExStream(5000);
    const std::string path = folder.Write("fw.syx", file);
    LUpdateRun updater;
    EXPECT_EQ(LUpdateRun::kExitNormal,
              updater.Run(W("-START_UPDATE_AUTOMATICALLY -ABSOLUTE_FIRMWARE_FILE_PATH=" + path)));
    // Run returned: the transfer had ended (and the mixer was asked again).
    EXPECT_EQ(6u + file.size() + 6u, Mixer().RecordedFirmware().size());
}

// No mixer is no start-up failure: the run ends normally, having looked and
// found nothing, started nothing, and said so.
TEST_F(HeadlessLog, NothingFoundIsNoStartUpFailure)
{
    Install({});
    LUpdateRun updater;
    EXPECT_EQ(LUpdateRun::kExitNormal, updater.Run(W("-SILENT")));
    const QL::RCPtr<Engine> engine = updater.GetProcessor()->GetEngine();
    ASSERT_TRUE(engine);
    EXPECT_EQ(Engine::NoDeviceFound, engine->GetDeviceState());
    EXPECT_EQ(Engine::Idle, engine->GetUpdateState(false));
    const std::string text = Log();
    EXPECT_TRUE(Contains(text, "Vornick: device: no device found;")) << text;
    EXPECT_FALSE(Contains(text, "start-up failed")) << text;
    EXPECT_FALSE(Contains(text, "ending quietly")) << text;  // -SILENT acts only with a device
}

// Each line of the log is true of the run it describes.
struct LogCase {
    const char* name;
    std::vector<SimMixerConfig> mixers;
    std::string options;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    friend void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }
};

class LogLines : public HeadlessLog, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogLines, SayWhatHappened)
{
    const LogCase& c = GetParam();
    Install(c.mixers);
    const std::string path = folder.Write("fw.syx", SysExStream(300));
    LUpdateRun updater;
    std::string options = c.options;
    const size_t at = options.find("$FILE");
    if (at != std::string::npos)
        options.replace(at, 5, path);
    EXPECT_EQ(LUpdateRun::kExitNormal, updater.Run(W(options)));
    const std::string text = Log();
    for (const std::string& line : c.present)
        EXPECT_TRUE(Contains(text, line)) << line << "\n" << text;
    for (const std::string& line : c.absent)
        EXPECT_FALSE(Contains(text, line)) << line << "\n" << text;
}

const LogCase kLogCases[] = {
    {"NoMixer", {}, "-ABSOLUTE_FIRMWARE_FILE_PATH=$FILE",
     {"Vornick: looking for the device", "Vornick: device: no device found;"},
     {"no device found (was", "device found in", "device found, not"}},
    {"OneMixerIsNoChoiceAmongSeveral", {NormalMixer()}, "-ABSOLUTE_FIRMWARE_FILE_PATH=$FILE",
     {"Vornick: device found, not in update mode, firmware version 1.0\n"},
     {"several devices"}},
    {"AnUpToDateMixerWithAlwaysUpdate", {NormalMixer({1, 1, 5, 4})}, "-ALWAYS_UPDATE -ABSOLUTE_FIRMWARE_FILE_PATH=$FILE",
     {"update wanted: yes (always update)"},
     {"update wanted: no"}},
    {"AnUpToDateMixer", {NormalMixer({1, 1, 5, 4})}, "-ABSOLUTE_FIRMWARE_FILE_PATH=$FILE",
     {"update wanted: no; no update"},
     {"update wanted: yes"}},
    {"AnOlderMixer", {NormalMixer({1, 1, 5, 3})}, "-ABSOLUTE_FIRMWARE_FILE_PATH=$FILE",
     {"update wanted: yes (the file is newer than the device)"},
     {"update wanted: no"}},
    // No version was read from a device in update mode: nothing was compared.
    {"AMixerInUpdateMode", {UpdateModeMixer()}, "-ABSOLUTE_FIRMWARE_FILE_PATH=$FILE",
     {"update wanted: yes (the device's version is unknown); no update"},
     {"the file is newer", "update wanted: no"}},
    {"NoFileDefined", {NormalMixer()}, "-ABSOLUTE_FIRMWARE_FILE_PATH=\"\"",
     {"; no firmware file defined;"},
     {"firmware file found"}},
    {"FileMissing", {NormalMixer()}, "-ABSOLUTE_FIRMWARE_FILE_PATH=/nonexistent/fw.syx",
     {"Vornick: firmware file missing or invalid: \"/nonexistent/fw.syx\"\n"},
     {"firmware file found"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LogLines, ::testing::ValuesIn(kLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A silent run waits for its update inside the processor; the progress is
// logged while the transfer runs, not all at its end.
TEST_F(HeadlessLog, ASilentRunShowsItsProgressWhileTheTransferRuns)
{
    Install({UpdateModeMixer()});
    const std::string path = folder.Write("fw.syx", SysExStream(128 * 20));
    GatedClock gate(10);  // the pause after the tenth of twenty slices
    platform::clock::ScopedClock scope(gate);
    LUpdateRun updater;
    auto run = std::async(std::launch::async,
                          [&] { return updater.Run(W("-SILENT -ABSOLUTE_FIRMWARE_FILE_PATH=" + path)); });
    ASSERT_TRUE(gate.WaitUntilHeld());
    // Half the file is sent and the rest waits: the log already says so.
    std::string text = LogUntil("Vornick: progress 50.0 %");
    EXPECT_TRUE(Contains(text, "Vornick: progress 50.0 %")) << text;
    EXPECT_FALSE(Contains(text, "progress 100.0 %")) << text;
    gate.Release();
    EXPECT_EQ(LUpdateRun::kExitNormal, run.get());
    text += Log();
    EXPECT_TRUE(Contains(text, "Vornick: progress 100.0 %")) << text;
}

// A silent run whose transfer outlasts the processor's wait: the program
// still ends in order. The transfer is aborted after its current slice, the
// job thread is waited for, and the log says how far the update got.
TEST_F(HeadlessLog, ATransferThatOutlastsTheSilentWaitIsAbortedAtTheEnd)
{
    Install({UpdateModeMixer()});
    const std::vector<uint8_t> file = SysExStream(128 * 20);
    const std::string path = folder.Write("fw.syx", file);
    // Long enough for five slices on a loaded machine (the slices' pauses
    // pass at once on the gated clock, the wait is real time); the held
    // pause then outlasts it.
    LUpdateProcessor::SetSilentUpdateWait(1500);
    GatedClock gate(5);
    platform::clock::ScopedClock scope(gate);
    LUpdateRun updater;
    auto run = std::async(std::launch::async,
                          [&] { return updater.Run(W("-SILENT -ABSOLUTE_FIRMWARE_FILE_PATH=" + path)); });
    ASSERT_TRUE(gate.WaitUntilHeld());
    // The program reaches its end while the job is held in its pause.
    std::string text = LogUntil("aborting it");
    EXPECT_EQ(std::future_status::timeout, run.wait_for(std::chrono::milliseconds(0)))
        << "the program must wait for its job thread";
    gate.Release();
    EXPECT_EQ(LUpdateRun::kExitNormal, run.get());
    LUpdateProcessor::SetSilentUpdateWait(LUpdateProcessor::kSilentUpdateWaitMs);
    text += Log();

    const std::vector<uint8_t> recorded = Mixer().RecordedFirmware();
    ASSERT_GE(recorded.size(), 6u);  // the identity request, then the stream
    EXPECT_EQ(5u * 128, recorded.size() - 6) << "the slice under way finishes, no more are sent";
    const QL::RCPtr<Engine> engine = updater.GetProcessor()->GetEngine();
    EXPECT_EQ(Engine::Aborted, engine->GetUpdateState(false));
    EXPECT_EQ(Engine::InUpdateMode, engine->GetDeviceState());
    for (const std::string line :
         {"Vornick: the program ends while the update runs: aborting it",
          "Vornick: update completed without success: update aborted after 25.0 % of the file was sent",
          "LUpdateEngine: update aborted after 640 of 2560 bytes"})
        EXPECT_TRUE(Contains(text, line)) << line << "\n" << text;
}

// After a transfer that finished, the device is asked once whether it came
// back: a mixer that restarted with its new version is reported as such.
TEST_F(HeadlessLog, AfterAFinishedUpdateTheDeviceIsAskedOnce)
{
    struct Case {
        bool restarts;
        std::array<uint8_t, 4> version;  // the one it restarts with
        Engine::DeviceState finalState;
        const char* outcome;
    };
    for (const Case c :
         {Case{true, {1, 1, 5, 4}, Engine::NotInUpdateMode, "update finished: the device restarted with the new version"},
          // Back, but not with the file's version: the file was not taken.
          Case{true, {1, 2, 0, 0}, Engine::NotInUpdateMode,
               "update sent, but the device reports version 1.2, not the file's 1.1: it does not appear to have taken "
               "the update"},
          Case{false, {}, Engine::InUpdateMode, "update sent; the device has not restarted yet"}}) {
        SimMixerConfig mixer = UpdateModeMixer();
        const std::vector<uint8_t> file = SysExStream(700);
        if (c.restarts) {
            mixer.rebootAfterBytes = file.size();
            mixer.rebootVersion = c.version;
        }
        Install({mixer});
        const std::string path = folder.Write("fw.syx", file);
        LUpdateRun updater;
        EXPECT_EQ(LUpdateRun::kExitNormal, updater.Run(W("-SILENT -ABSOLUTE_FIRMWARE_FILE_PATH=" + path)));
        const QL::RCPtr<Engine> engine = updater.GetProcessor()->GetEngine();
        EXPECT_EQ(c.finalState, engine->GetDeviceState()) << c.restarts;
        EXPECT_EQ(Engine::Finished, engine->GetUpdateState(false));
        const std::string text = Log();
        EXPECT_TRUE(Contains(text, "(was updating)")) << text;
        EXPECT_TRUE(Contains(text, c.outcome)) << text;
    }
}

// A request to end that comes before the run: the identity wait gives up at
// once (the device is neither taken to answer nor to be silent), not one byte
// of the firmware reaches the mixer, and the request ends with its run (the
// next run updates).
TEST_F(HeadlessLog, AnEndRequestedBeforeTheTransferKeepsItFromStarting)
{
    struct Case {
        const char* options;
        int signal;
    };
    for (const Case c : {Case{"-SILENT", SIGTERM}, Case{"-SILENT", SIGHUP}, Case{"-START_UPDATE_AUTOMATICALLY", SIGINT}}) {
        Install({UpdateModeMixer()});
        const std::vector<uint8_t> file = SysExStream(700);
        const std::string path = folder.Write("fw.syx", file);
        const std::string options = std::string(c.options) + " -ABSOLUTE_FIRMWARE_FILE_PATH=" + path;
        LUpdateRun::RequestEnd(c.signal);
        LUpdateRun updater;
        EXPECT_EQ(LUpdateRun::kExitNormal, updater.Run(W(options)));
        EXPECT_EQ(6u, Mixer().RecordedFirmware().size()) << "only the scan's identity request: " << c.options;
        const QL::RCPtr<Engine> engine = updater.GetProcessor()->GetEngine();
        EXPECT_EQ(Engine::Idle, engine->GetUpdateState(false)) << c.options;
        const std::string text = Log();
        for (const std::string& line : {"Vornick: asked to end (signal " + std::to_string(c.signal) + ")",
                                        std::string("LUpdateEngine: the program ends: \"Valtro DJ T4500 Crest\" was not waited for"),
                                        std::string("; no update\n")})
            EXPECT_TRUE(Contains(text, line)) << line << "\n" << text;
        for (const char* line : {"is silent", "LUpdateEngine: sending", "progress", "update completed"})
            EXPECT_FALSE(Contains(text, line)) << line << "\n" << text;

        // The request was that run's.
        LUpdateRun next;
        EXPECT_EQ(LUpdateRun::kExitNormal, next.Run(W(options)));
        EXPECT_EQ(6u + 6u + file.size() + 6u, Mixer().RecordedFirmware().size()) << c.options;
        EXPECT_FALSE(Contains(Log(), "asked to end")) << c.options;
    }
}

// A request that comes after the device was found, before the update starts:
// the update is not started, and a mixer in normal mode is not switched.
TEST_F(HeadlessLog, AnEndRequestedAfterTheScanKeepsTheUpdateFromStarting)
{
    struct Case {
        SimMixerConfig mixer;
        const char* options;
        Engine::DeviceState found;
    };
    for (const Case& c : {Case{UpdateModeMixer(), "-SILENT", Engine::InUpdateMode},
                          Case{UpdateModeMixer(), "-START_UPDATE_AUTOMATICALLY", Engine::InUpdateMode},
                          Case{NormalMixer({1, 1, 0, 7}), "-SILENT", Engine::NotInUpdateMode}}) {
        Install({c.mixer});
        const std::string path = folder.Write("fw.syx", SysExStream(700));
        const QL::RCPtr<LUpdateProcessor> processor(new LUpdateProcessor());
        processor->SetEndRequested([&processor, &c] {
            const QL::RCPtr<Engine> engine = processor->GetEngine();
            return engine && engine->GetDeviceState() == c.found;
        });
        processor->Initialize(W(std::string(c.options) + " -ABSOLUTE_FIRMWARE_FILE_PATH=" + path));
        const QL::RCPtr<Engine> engine = processor->GetEngine();
        EXPECT_EQ(c.found, engine->GetDeviceState()) << c.options;
        EXPECT_EQ(Engine::Idle, engine->GetUpdateState(false)) << c.options;
        EXPECT_EQ(c.mixer.mode == SimMixerMode::kUpdate ? 6u : 0u, Mixer().RecordedFirmware().size()) << c.options;
        const std::string text = Log();
        EXPECT_TRUE(Contains(text, "LUpdateProcessor: the program is asked to end: the update is not started")) << text;
        EXPECT_FALSE(Contains(text, "LUpdateEngine: sending")) << text;
    }
}

// A request that comes while the file is being sent: the transfer stops after
// its slice, and the run ends in order.
TEST_F(HeadlessLog, AnEndRequestedDuringTheTransferAbortsIt)
{
    Install({UpdateModeMixer()});
    const std::string path = folder.Write("fw.syx", SysExStream(128 * 20));
    GatedClock gate(4);
    platform::clock::ScopedClock scope(gate);
    LUpdateRun updater;
    auto run = std::async(std::launch::async,
                          [&] { return updater.Run(W("-SILENT -ABSOLUTE_FIRMWARE_FILE_PATH=" + path)); });
    ASSERT_TRUE(gate.WaitUntilHeld());
    LUpdateRun::RequestEnd(SIGINT);
    // The abort is asked for at an idle pass, while the job is held.
    std::string text = LogUntil("Vornick: aborting the update");
    gate.Release();
    EXPECT_EQ(LUpdateRun::kExitNormal, run.get());
    text += Log();
    EXPECT_EQ(6u + 4u * 128, Mixer().RecordedFirmware().size());
    EXPECT_EQ(Engine::Aborted, updater.GetProcessor()->GetEngine()->GetUpdateState(false));
    for (const char* line : {"Vornick: asked to end (signal 2)", "Vornick: aborting the update",
                             "LUpdateEngine: update aborted after 512 of 2560 bytes"})
        EXPECT_TRUE(Contains(text, line)) << line << "\n" << text;
    EXPECT_FALSE(Contains(text, "is not started")) << text;
}

// What the scan and the file reported is logged before the transfer begins,
// in the order it happened.
TEST_F(HeadlessLog, TheLogReadsInTheOrderThingsHappened)
{
    Install({UpdateModeMixer()});
    const std::string path = folder.Write("fw.syx", SysExStream(700));
    LUpdateRun updater;
    EXPECT_EQ(LUpdateRun::kExitNormal, updater.Run(W("-SILENT -ABSOLUTE_FIRMWARE_FILE_PATH=" + path)));
    const std::string text = Log();
    const char* const order[] = {"Vornick: firmware file found", "Vornick: looking for the device",
                                 "Vornick: device found in update mode", "LUpdateEngine: sending "};
    size_t last = 0;
    for (const char* line : order) {
        const size_t at = text.find(line);
        ASSERT_NE(std::string::npos, at) << line << "\n" << text;
        EXPECT_GE(at, last) << line << " comes too early\n" << text;
        last = at;
    }
}

// A firmware file that is not a regular file is refused as soon as it is
// named: the run neither reads it nor switches the mixer into update mode.
TEST_F(HeadlessLog, AFirmwareFileThatIsNoRegularFileIsRefusedAtOnce)
{
    const std::string fifo = folder.Path() + "/pipe.syx";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        for (const SimMixerConfig& mixer : {UpdateModeMixer(), NormalMixer()}) {
            Install({mixer});
            LUpdateRun updater;
            EXPECT_EQ(LUpdateRun::kExitNormal, updater.Run(W("-SILENT -ABSOLUTE_FIRMWARE_FILE_PATH=" + path)));
            const QL::RCPtr<Engine> engine = updater.GetProcessor()->GetEngine();
            EXPECT_EQ(Engine::FileInvalid, engine->GetFirmwareFileState()) << path;
            EXPECT_EQ(Engine::Idle, engine->GetUpdateState(false)) << path;
            EXPECT_NE(Engine::TransitioningToUpdateMode, engine->GetDeviceState()) << path;
            // A mixer in update mode records the scan's identity request; no
            // more.
            EXPECT_EQ(mixer.mode == SimMixerMode::kUpdate ? 6u : 0u, Mixer().RecordedFirmware().size()) << path;
            const std::string text = Log();
            for (const std::string& line :
                 {"LUpdateEngineInterface: the firmware file \"" + path + "\" is not a regular file",
                  "Vornick: firmware file missing or invalid: \"" + path + "\"\n"})
                EXPECT_TRUE(Contains(text, line)) << line << "\n" << text;
            for (const char* line : {"firmware file found", "update mode (was", "waiting for the device", "sending"})
                EXPECT_FALSE(Contains(text, line)) << line << "\n" << text;
        }
    }
}

} // namespace
} // namespace vornick_test
