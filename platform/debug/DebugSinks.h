#pragma once
// Destinations of the debug log's text other than UDP.
//
// The "debugger" is where a flushed piece of log text goes when no UDP port is
// set. Linux has no debugger output channel, so by default the text is dropped;
// setting the environment variable QL_DEBUG_STDERR to a non-empty value other
// than "0" sends it to the standard error stream instead. Tests install a
// capture sink (sim/CaptureSink.h) to see every piece.
#include <string_view>

namespace platform::debug {

// Which of the log's two streams a piece comes from.
enum class Stream { Narrow, Wide };

// The environment variable that sends the debugger output to stderr.
inline constexpr const char* kStderrVariable = "QL_DEBUG_STDERR";

class IDebuggerSink
{
public:
    // One flushed piece of text, as UTF-8 (wide text already converted).
    virtual void Output(Stream stream, std::string_view text) = 0;

protected:
    ~IDebuggerSink() = default;
};

// Hands one piece to the installed sink, or to the default one.
void OutputToDebugger(Stream stream, std::string_view text);

// Installs a sink for every later piece; null restores the default. The sink
// must outlive its installation. Returns the sink installed before.
IDebuggerSink* SetDebuggerSink(IDebuggerSink* sink);

// Whether the default sink writes to stderr (decided once, from the environment).
bool DefaultSinkWritesToStderr();

// Writes the bytes to the standard error stream, all of them, unbuffered.
// The console of the debug log.
void WriteToConsole(std::string_view text);

} // namespace platform::debug
