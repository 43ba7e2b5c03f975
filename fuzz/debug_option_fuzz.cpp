// The command line is outside input. Checked against a model of the option's
// rules, written apart from the parser: the line is matched without regard
// to ASCII case; "-DEBUG_CONSOLE" anywhere opens the console unless
// "-DEBUG_CONSOLE:" is there, whose word (up to the next blank) holds the
// port text up to its own next ":" and the host after it; a port text of
// fewer than two characters asks for nothing; the port is the leading number
// (blanks before it and a sign allowed, clamped to int), 0 without one.
#include <ql/DebugConsoleOption.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

long long LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > (1LL << 40))
            value = 1LL << 40;  // far beyond int: clamped below either way
    }
    return negative ? -value : value;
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
    option.action = QL::DebugConsoleOption::Action::SetUdpTarget;
    const long long value = LeadingNumber(port);
    option.port = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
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
