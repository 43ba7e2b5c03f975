// The updater's command line is outside input: the program's arguments become
// one wide text, and the update processor reads its options from it.
// fuzz-link: updater_run updater_midi_engine
#include "Engine/UpdateProcessor.h"
#include "UI/CommandLine.h"

#include <ql/UTF.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char16_t* const kOptions[] = {
    u"-ALWAYS_UPDATE",       u"-SILENT_IF_UPDATE_NOT_NEEDED",  u"-SILENT",
    u"-START_UPDATE_AUTOMATICALLY", u"-ABSOLUTE_FIRMWARE_FILE_PATH=", u"-FIRMWARE_IMAGE_NAME=",
    u"-DEBUG_CONSOLE",
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Whatever the text, a value is part of it, and only a value option has one.
void ParseEveryOption(const QL::WString& commandLine)
{
    for (const char16_t* option : kOptions) {
        QL::WString value = u"stale";
        const bool found = LUpdateProcessor::ParseCommandLineOption(commandLine, option, value);
        const QL::WString name(option);
        const bool takesValue = name.GetAt(name.GetLength() - 1) == u'=';
        if (!found || !takesValue) {
            Check(value.IsEmpty());
            continue;
        }
        Check(value.GetLength() < commandLine.GetLength());
        Check(value.IsEmpty() || commandLine.Find(value) >= 0);
    }
}

// The arguments: the bytes up to each NUL, the first being the program.
std::vector<std::string> Arguments(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1, "Vornick");
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    arguments.push_back(current);
    return arguments;
}

std::vector<const char*> Argv(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return argv;
}

bool HoldsSilent(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return upper.find("-SILENT") != std::string::npos;
}

bool IsWellFormed(const std::string& text)
{
    std::u16string wide(text.size(), u'\0');
    const char* source = text.data();
    char16_t* target = wide.data();
    return QL::UTF8ToUTF16(source, text.data() + text.size(), target, wide.data() + wide.size(),
                           QL::strictConversion) == QL::conversionOK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as UTF-16 units: any wide command line.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    ParseEveryOption(QL::WString(units.c_str(), static_cast<int32_t>(units.size())));

    // The bytes as the program's arguments.
    const std::vector<std::string> arguments = Arguments(data, size);
    const std::vector<const char*> argv = Argv(arguments);
    const QL::WString commandLine = BuildCommandLine(static_cast<int>(argv.size()), argv.data());
    ParseEveryOption(commandLine);

    // A path given as the first argument reaches the processor whole, blanks
    // and all, and what follows it stays an option of its own. (A path cannot
    // hold a double quote the way it is written; an empty one is no value.)
    const std::string path = arguments[1];
    if (!path.empty() && path.find('"') == std::string::npos && !HoldsSilent(path)) {
        const std::string option = "-ABSOLUTE_FIRMWARE_FILE_PATH=" + path;
        const char* pathArgv[] = {"Vornick", option.c_str(), "-SILENT"};
        const QL::WString line = BuildCommandLine(3, pathArgv);
        QL::WString value;
        Check(LUpdateProcessor::ParseCommandLineOption(line, u"-ABSOLUTE_FIRMWARE_FILE_PATH=", value));
        QL::WString ignored;
        Check(LUpdateProcessor::ParseCommandLineOption(line, u"-SILENT", ignored));
        if (IsWellFormed(path))
            Check(value == QL::WString(path.c_str()));
        else
            Check(!value.IsEmpty());
    }
    return 0;
}
