/*
 * Reads the debug console switch from a command line into an option value, and applies such a
 * value to a debug log. Parsing touches no log and reports no error: text it cannot use yields the
 * option as default-constructed. Applying then opens the console, sets the UDP target or does
 * nothing.
 */
#include <ql/DebugConsoleOption.h>

#include <ql/DebugOutput.h>

#include <algorithm>

namespace QL {

namespace {

constexpr std::string_view kConsoleOption = "-DEBUG_CONSOLE";
constexpr std::string_view kUdpOption = "-DEBUG_CONSOLE:";

std::string AsciiUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// A port is 1 to 65535 written in decimal digits alone; anything else is
// no port (0).
int PortNumber(std::string_view text)
{
    // At most five digits reach the loop, so the value stays within 99999 and cannot overflow an
    // int.
    if (text.empty() || text.size() > 5)
        return 0;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? value : 0;
}

} // namespace

DebugConsoleOption ParseDebugConsoleOption(std::string_view commandLine)
{
    const std::string text = AsciiUpper(commandLine);
    DebugConsoleOption option;
    if (text.find(kConsoleOption) == std::string::npos)
        return option;
    const size_t at = text.find(kUdpOption);
    if (at == std::string::npos) {
        option.action = DebugConsoleOption::Action::OpenConsole;
        return option;
    }
    // For "-debug_console:9000:host -x", p is at the 9, w at the colon after 9000 and e at the
    // space, giving port 9000 and host "HOST", upper case like the whole searched text.
    const size_t p = at + kUdpOption.size();
    const size_t e = std::min(text.find(' ', p), text.size());
    // Only a ":" inside this option separates the host: one in a later
    // argument (a drive letter, a URL) must not end the port text.
    const size_t c = text.find(':', p);
    const size_t w = c < e ? c : e;
    if (w <= p + 1)
        return option;
    const int port = PortNumber(std::string_view(text).substr(p, w - p));
    if (port == 0)
        return option;
    option.action = DebugConsoleOption::Action::SetUdpTarget;
    option.port = port;
    if (w < e)
        option.host = text.substr(w + 1, e - w - 1);
    return option;
}

void ApplyDebugConsoleOption(const DebugConsoleOption& option, LDebugOutput& log)
{
    switch (option.action) {
    case DebugConsoleOption::Action::None:
        break;
    case DebugConsoleOption::Action::OpenConsole:
        log.OpenConsole();
        break;
    case DebugConsoleOption::Action::SetUdpTarget:
        // Null stands for no host given and leaves the log's present host in place.
        log.SetUdpTarget(option.host.empty() ? nullptr : option.host.c_str(), option.port);
        break;
    }
}

} // namespace QL
