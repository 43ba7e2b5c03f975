#include "Vornick/CommandLine.h"

#include <string>

namespace {

std::string QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find(' ') == std::string::npos)
        return argument;
    const size_t equals = argument.find('=');
    if (!argument.empty() && argument[0] == '-' && equals != std::string::npos)
        return argument.substr(0, equals + 1) + '"' + argument.substr(equals + 1) + '"';
    return '"' + argument + '"';
}

} // namespace

QL::WString BuildCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        if (!line.empty())
            line += ' ';
        line += QuoteArgument(argv[i]);
    }
    return QL::WString(line.c_str());
}
