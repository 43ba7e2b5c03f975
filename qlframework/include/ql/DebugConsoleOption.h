#pragma once
// The command-line option that directs the debug log:
//   "-DEBUG_CONSOLE"                  the log writes to the console (stderr);
//   "-DEBUG_CONSOLE:port[:host]"      the log is sent as UDP datagrams.
// The command line is searched without regard to ASCII case (the application
// upper-cases it first), as a plain substring.
#include <string>
#include <string_view>

namespace QL {

class LDebugOutput;

struct DebugConsoleOption
{
    enum class Action { None, OpenConsole, SetUdpTarget };

    Action action = Action::None;
    std::string host;  // empty: none given (the log then keeps its stored host)
    int port = 0;

    bool operator==(const DebugConsoleOption&) const = default;
};

// What the command line asks of the log. With "-DEBUG_CONSOLE:" the port text
// runs to the next ":" within the option, else to the next blank or the end;
// a port text shorter than two characters, or one that is not a port of 1
// to 65535 in decimal digits, asks for nothing. The host runs from that ":"
// to the next blank or the end.
DebugConsoleOption ParseDebugConsoleOption(std::string_view commandLine);

// Carries the option out on the log.
void ApplyDebugConsoleOption(const DebugConsoleOption& option, LDebugOutput& log);

} // namespace QL
