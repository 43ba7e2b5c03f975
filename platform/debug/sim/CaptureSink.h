#pragma once
// A debugger sink that keeps every piece it is given, for tests. Installs
// itself on construction and restores the previous sink on destruction.
#include <platform/debug/DebugSinks.h>

#include <mutex>
#include <string>
#include <vector>

namespace platform::debug {

class CaptureSink final : public IDebuggerSink
{
public:
    struct Piece
    {
        Stream stream;
        std::string text;
        bool operator==(const Piece&) const = default;
    };

    CaptureSink();
    ~CaptureSink();
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    void Output(Stream stream, std::string_view text) override;

    // The pieces received so far, oldest first; the sink is emptied.
    std::vector<Piece> Take();

private:
    std::mutex m_lock;
    std::vector<Piece> m_pieces;
    IDebuggerSink* m_previous;
};

} // namespace platform::debug
