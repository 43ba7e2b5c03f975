#include <platform/debug/DebugSinks.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform::debug {

namespace {

std::atomic<IDebuggerSink*> g_installedSink{nullptr};

} // namespace

bool DefaultSinkWritesToStderr()
{
    static const bool enabled = [] {
        const char* value = std::getenv(kStderrVariable);
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return enabled;
}

void OutputToDebugger(Stream stream, std::string_view text)
{
    if (IDebuggerSink* sink = g_installedSink.load()) {
        sink->Output(stream, text);
        return;
    }
    if (DefaultSinkWritesToStderr())
        WriteToConsole(text);
}

IDebuggerSink* SetDebuggerSink(IDebuggerSink* sink)
{
    return g_installedSink.exchange(sink);
}

void WriteToConsole(std::string_view text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;  // a closed or broken stderr loses the text, as a debugger would
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace platform::debug
