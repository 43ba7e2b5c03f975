// The program's own parts: its command line, its exit codes, and a whole run
// in this process against a simulated mixer.
#include "VornickTestSupport.h"

#include "Vornick/CommandLine.h"
#include "Vornick/HeadlessUpdater.h"

#include <ql/NotificationCenterManager.h>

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
        EXPECT_EQ(c.exitCode, LHeadlessUpdater::ExitCodeFor(static_cast<QLRESULT>(c.result))) << std::hex << c.result;
}

using HeadlessRun = MidiUpdaterTest;

TEST_F(HeadlessRun, ASilentRunUpdatesTheMixerAndEndsWithOne)
{
    Install({UpdateModeMixer()});
    const std::vector<uint8_t> file = SysExStream(2000);
    const std::string path = folder.Write("fw.syx", file);
    LHeadlessUpdater updater;
    EXPECT_EQ(LHeadlessUpdater::kExitNormal, updater.Run(W("-SILENT -ABSOLUTE_FIRMWARE_FILE_PATH=" + path)));
    const std::vector<uint8_t> recorded = Mixer().RecordedFirmware();
    ASSERT_GE(recorded.size(), 6u);
    EXPECT_TRUE(std::vector<uint8_t>(recorded.begin() + 6, recorded.end()) == file);
}

TEST_F(HeadlessRun, AnAutomaticStartIsFollowedToItsEnd)
{
    Install({UpdateModeMixer()});
    const std::vector<uint8_t> file = SysExStream(5000);
    const std::string path = folder.Write("fw.syx", file);
    LHeadlessUpdater updater;
    EXPECT_EQ(LHeadlessUpdater::kExitNormal,
              updater.Run(W("-START_UPDATE_AUTOMATICALLY -ABSOLUTE_FIRMWARE_FILE_PATH=" + path)));
    // Run returned: the transfer had ended.
    EXPECT_EQ(6u + file.size(), Mixer().RecordedFirmware().size());
}

TEST_F(HeadlessRun, NothingFoundIsNoStartUpFailure)
{
    Install({});
    LHeadlessUpdater updater;
    EXPECT_EQ(LHeadlessUpdater::kExitNormal, updater.Run(W("-SILENT")));
}

} // namespace
} // namespace vornick_test
