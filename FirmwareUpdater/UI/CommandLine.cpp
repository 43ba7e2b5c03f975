#include "UI/CommandLine.h"

#include <ql/UTF.h>

#include <string>

namespace {

std::string QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find(' ') == std::string::npos)
        return argument;
    // Quoted already (the shell passed the quotes on): a second pair would
    // leave the processor with the empty text between the first two.
    if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
        return argument;
    const size_t equals = argument.find('=');
    if (!argument.empty() && argument[0] == '-' && equals != std::string::npos) {
        const std::string value = argument.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            return argument;
        return argument.substr(0, equals + 1) + '"' + value + '"';
    }
    return '"' + argument + '"';
}

// Arguments are bytes. What is not UTF-8 becomes U+FFFD, byte by byte, so that
// it can neither end the command line there (losing the options after it) nor
// shorten a path into the name of another file.
void AppendWide(std::u16string& line, const std::string& text)
{
    std::u16string wide(text.size(), u'\0');  // never more units than bytes
    const char* source = text.data();
    const char* const sourceEnd = source + text.size();
    char16_t* target = wide.data();
    char16_t* const targetEnd = target + wide.size();
    while (source < sourceEnd && target < targetEnd) {
        if (QL::UTF8ToUTF16(source, sourceEnd, target, targetEnd, QL::strictConversion) == QL::conversionOK)
            break;
        *target++ = u'\uFFFD';
        ++source;
    }
    line.append(wide.data(), static_cast<size_t>(target - wide.data()));
}

} // namespace

QL::WString BuildCommandLine(int argc, const char* const* argv)
{
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        if (!line.empty())
            line += u' ';
        AppendWide(line, QuoteArgument(argv[i]));
    }
    return QL::WString(line.c_str(), static_cast<int32_t>(line.size()));
}
