#pragma once
// Runs a reader against a named pipe that has no writer, so that a reader
// which blocks in its open fails the test instead of hanging it.
#include <chrono>
#include <fcntl.h>
#include <future>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qltest {

// Makes a named pipe at `path`; false when the system refuses.
inline bool MakeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// The reader's result, or nothing when it was still waiting after a few
// seconds: then the pipe is opened for writing to let it go, and the caller
// fails the test.
template <class Reader>
auto ReadUnlessBlocked(const std::string& fifoPath, Reader&& reader) -> std::optional<decltype(reader())>
{
    auto done = std::async(std::launch::async, std::forward<Reader>(reader));
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return done.get();
    // The blocked open is a reader, so a writer can now open without waiting;
    // keep trying until the reader has let go.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int writer = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    done.get();
    return std::nullopt;
}

} // namespace qltest
