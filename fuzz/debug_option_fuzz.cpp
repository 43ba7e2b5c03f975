// The command line is outside input. Checked against a model of the option's
// rules, written apart from the parser: the line is matched without regard
// to ASCII case; "-DEBUG_CONSOLE" anywhere opens the console unless
// "-DEBUG_CONSOLE:" is there, whose word (up to the next blank) holds the
// port text up to its own next ":" and the host after it; a port text of
// fewer than two characters asks for nothing, and so does one that is not a
// port of 1 to 65535 in decimal digits alone.
#include <ql/DebugConsoleOption.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool IsPort(const std::string& text, int& port)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

QL::DebugConsoleOption Model(std::string_view line)
{
    std::string upper(line);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)) & 0xFF);
    // toupper of the "C" locale is ASCII-only, as the option's matching.
    QL::DebugConsoleOption option;
    const size_t udp = upper.find("-DEBUG_CONSOLE:");
    if (udp == std::string::npos) {
        if (upper.find("-DEBUG_CONSOLE") != std::string::npos)
            option.action = QL::DebugConsoleOption::Action::OpenConsole;
        return option;
    }
    const std::string rest = upper.substr(udp + 15);
    const std::string word = rest.substr(0, rest.find(' '));
    const size_t colon = word.find(':');
    const std::string port = word.substr(0, colon);
    if (port.size() < 2)
        return option;
    int number = 0;
    if (!IsPort(port, number))
        return option;
    option.action = QL::DebugConsoleOption::Action::SetUdpTarget;
    option.port = number;
    if (colon != std::string::npos)
        option.host = word.substr(colon + 1);
    return option;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (!(QL::ParseDebugConsoleOption(line) == Model(line)))
        std::abort();
    return 0;
}
