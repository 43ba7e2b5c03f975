#include <platform/debug/sim/CaptureSink.h>

#include <utility>

namespace platform::debug {

CaptureSink::CaptureSink() : m_previous(SetDebuggerSink(this)) {}

CaptureSink::~CaptureSink()
{
    SetDebuggerSink(m_previous);
}

void CaptureSink::Output(Stream stream, std::string_view text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pieces.push_back({stream, std::string(text)});
}

std::vector<CaptureSink::Piece> CaptureSink::Take()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::exchange(m_pieces, {});
}

} // namespace platform::debug
