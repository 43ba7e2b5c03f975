#pragma once
// Reads the X CLIPBOARD selection as UTF-8 text through a display connection
// of its own, as a requestor does under the inter-client conventions: the
// owner converts the selection into a property of a window of ours, in one
// piece or, for large text, in pieces (INCR). Nothing of it takes the
// selection: reading never changes who owns the clipboard.
//
// A slow owner is waited for: each step of a transfer (the answer, every
// piece) may take up to `patience`, the whole transfer up to `bound`; a
// transfer that stalls longer or goes on longer (an owner that never sends
// the last piece), or text larger than kMaxTextBytes, reads as failed.
//
// UI thread only (the connection is used by one thread); each read blocks it
// until the owner has answered or given up.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::clipboard {

class X11Selection
{
public:
    static constexpr size_t kMaxTextBytes = size_t(64) << 20;

    X11Selection(std::chrono::milliseconds patience, std::chrono::milliseconds bound);
    ~X11Selection();
    X11Selection(const X11Selection&) = delete;
    X11Selection& operator=(const X11Selection&) = delete;

    // Whether the display could be opened (tried once).
    bool Ready();
    // The CLIPBOARD's owner window, 0 for none.
    uint64_t Owner();
    // Whether the owner offers text; an owner that does not list its
    // targets is taken to offer it.
    bool OffersText();
    // The text as UTF-8 (Latin-1 STRING converted); nothing when there is
    // no owner, it offers no text, or the transfer failed.
    std::optional<std::string> ReadText();

private:
    struct Connection;
    enum class Transfer { Done, Refused, Failed };
    Transfer Convert(unsigned long target, std::string& bytes, unsigned long& type);

    std::chrono::milliseconds m_patience;
    std::chrono::milliseconds m_bound;
    bool m_tried = false;
    std::unique_ptr<Connection> m_connection;
};

} // namespace platform::clipboard
