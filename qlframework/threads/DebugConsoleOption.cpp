#include <ql/DebugConsoleOption.h>

#include <ql/DebugOutput.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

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

// atoi, without its undefined overflow: out-of-range values are clamped.
int LeadingInt(const std::string& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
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
    const size_t p = at + kUdpOption.size();
    const size_t e = std::min(text.find(' ', p), text.size());
    // Only a ":" inside this option separates the host: one in a later
    // argument (a drive letter, a URL) must not end the port text.
    const size_t c = text.find(':', p);
    const size_t w = c < e ? c : e;
    if (w <= p + 1)
        return option;
    option.action = DebugConsoleOption::Action::SetUdpTarget;
    option.port = LeadingInt(text.substr(p, w - p));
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
        log.SetUdpTarget(option.host.empty() ? nullptr : option.host.c_str(), option.port);
        break;
    }
}

} // namespace QL
