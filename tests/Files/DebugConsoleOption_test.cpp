#include <ql/DebugConsoleOption.h>
#include <ql/DebugOutput.h>

#include <gtest/gtest.h>


using QL::DebugConsoleOption;
using Action = QL::DebugConsoleOption::Action;

namespace {

TEST(DebugConsoleOption, ParsesTheCommandLine)
{
    struct Case
    {
        const char* commandLine;
        DebugConsoleOption expected;
    };
    const Case cases[] = {
        {"", {}},
        {"vornick.exe -SILENT", {}},
        {"vornick.exe -DEBUG_CONSOLE", {Action::OpenConsole, "", 0}},
        {"vornick.exe -debug_console -SILENT", {Action::OpenConsole, "", 0}},  // the search ignores case
        {"vornick.exe -DEBUG_CONSOLE:5000", {Action::SetUdpTarget, "", 5000}},
        {"vornick.exe -DEBUG_CONSOLE:5000 -SILENT", {Action::SetUdpTarget, "", 5000}},
        {"vornick.exe -DEBUG_CONSOLE:5000:loghost -SILENT", {Action::SetUdpTarget, "LOGHOST", 5000}},
        {"vornick.exe -DEBUG_CONSOLE:12:", {Action::SetUdpTarget, "", 12}},
        {"vornick.exe -DEBUG_CONSOLE:5", {}},        // a port text of one character
        {"vornick.exe -DEBUG_CONSOLE:5:loghost", {}},
        {"vornick.exe -DEBUG_CONSOLE:", {}},
        {"vornick.exe -DEBUG_CONSOLE: -SILENT", {}},
        {"vornick.exe -DEBUG_CONSOLE::loghost", {}},
        // Only a port of 1 to 65535 in digits alone is taken.
        {"vornick.exe -DEBUG_CONSOLE:ab", {}},
        {"vornick.exe -DEBUG_CONSOLE:77xy:h", {}},
        {"vornick.exe -DEBUG_CONSOLE:99999999999", {}},
        {"vornick.exe -DEBUG_CONSOLE:65536", {}},
        {"vornick.exe -DEBUG_CONSOLE:00", {}},
        {"vornick.exe -DEBUG_CONSOLE:-12", {}},
        {"vornick.exe -DEBUG_CONSOLE:+12", {}},
        {"vornick.exe -DEBUG_CONSOLE:65535", {Action::SetUdpTarget, "", 65535}},
        {"vornick.exe -DEBUG_CONSOLE:01", {Action::SetUdpTarget, "", 1}},
        // A colon in a later argument is not the option's.
        {"vornick.exe -DEBUG_CONSOLE:5000 -ABSOLUTE_FIRMWARE_FILE_PATH=C:\\fw.syx",
         {Action::SetUdpTarget, "", 5000}},
        {"\"C:\\Programs\\vornick.exe\" -DEBUG_CONSOLE:6000:10.0.0.5", {Action::SetUdpTarget, "10.0.0.5", 6000}},
    };
    for (const Case& c : cases) {
        const DebugConsoleOption parsed = QL::ParseDebugConsoleOption(c.commandLine);
        EXPECT_EQ(c.expected.action, parsed.action) << c.commandLine;
        EXPECT_EQ(c.expected.host, parsed.host) << c.commandLine;
        EXPECT_EQ(c.expected.port, parsed.port) << c.commandLine;
    }
}

TEST(DebugConsoleOption, SetsTheLogsUdpTarget)
{
    QL::LDebugOutput log;
    QL::ApplyDebugConsoleOption(QL::ParseDebugConsoleOption("x -DEBUG_CONSOLE:5"), log);
    EXPECT_EQ(-1, log.GetUdpPort());  // untouched

    QL::ApplyDebugConsoleOption(QL::ParseDebugConsoleOption("x -DEBUG_CONSOLE:4000:loghost"), log);
    EXPECT_EQ(4000, log.GetUdpPort());
    EXPECT_EQ("LOGHOST", log.GetUdpHost());

    // Without a host the stored one stays.
    QL::ApplyDebugConsoleOption(QL::ParseDebugConsoleOption("x -DEBUG_CONSOLE:4100"), log);
    EXPECT_EQ(4100, log.GetUdpPort());
    EXPECT_EQ("LOGHOST", log.GetUdpHost());
}

} // namespace
