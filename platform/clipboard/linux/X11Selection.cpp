#include <platform/clipboard/linux/X11Selection.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <poll.h>

namespace platform::clipboard {

namespace {

using Clock = std::chrono::steady_clock;

// A property is read in pieces of this many 32-bit units (1 MB), so that no
// one reply of the server grows with the text.
constexpr long kPieceUnits = 1 << 18;

// The next event of the connection, waiting until the deadline.
bool NextEvent(Display* display, XEvent& event, Clock::time_point deadline)
{
    for (;;) {
        if (XPending(display) > 0) {
            XNextEvent(display, &event);
            return true;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

struct X11Selection::Connection
{
    Display* display = nullptr;
    Atom clipboard = None, targets = None, utf8 = None, text = None, incr = None, property = None;

    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }

    // Appends the property's value (items of `format` bits as Xlib hands
    // them) and deletes it; false when it cannot be read or grows too large.
    bool Take(Window window, std::string& bytes, Atom& type, int& format) const
    {
        long offset = 0;
        for (;;) {
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, window, property, offset, kPieceUnits, False, AnyPropertyType, &type,
                                   &format, &count, &after, &data) != Success)
                return false;
            const size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
            if (data) {
                const size_t size = count * unit;
                const bool fits = bytes.size() + size <= kMaxTextBytes;
                if (fits)
                    bytes.append(reinterpret_cast<const char*>(data), size);
                XFree(data);
                if (!fits)
                    return false;
            }
            if (bytes.size() + after > kMaxTextBytes)
                return false;
            if (after == 0)
                break;
            offset += static_cast<long>(count) * format / 32;
        }
        XDeleteProperty(display, window, property);
        return true;
    }
};

X11Selection::X11Selection(std::chrono::milliseconds patience, std::chrono::milliseconds bound)
    : m_patience(patience), m_bound(bound)
{
}

X11Selection::~X11Selection() = default;

bool X11Selection::Ready()
{
    if (!m_tried) {
        m_tried = true;
        if (Display* display = XOpenDisplay(nullptr)) {
            m_connection = std::make_unique<Connection>();
            Connection& c = *m_connection;
            c.display = display;
            c.clipboard = XInternAtom(display, "CLIPBOARD", False);
            c.targets = XInternAtom(display, "TARGETS", False);
            c.utf8 = XInternAtom(display, "UTF8_STRING", False);
            c.text = XInternAtom(display, "TEXT", False);
            c.incr = XInternAtom(display, "INCR", False);
            c.property = XInternAtom(display, "QL_CLIPBOARD_TRANSFER", False);
        }
    }
    return m_connection != nullptr;
}

uint64_t X11Selection::Owner()
{
    return Ready() ? XGetSelectionOwner(m_connection->display, m_connection->clipboard) : 0;
}

X11Selection::Transfer X11Selection::Convert(unsigned long target, std::string& bytes, unsigned long& type)
{
    const Connection& c = *m_connection;
    Display* display = c.display;
    // A window for this transfer alone: an answer that comes after we gave
    // up goes to a window that is gone, never into a later transfer.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    XConvertSelection(display, c.clipboard, target, c.property, window, CurrentTime);
    XFlush(display);

    Transfer result = Transfer::Failed;
    XEvent event;
    const Clock::time_point end = Clock::now() + m_bound;
    Clock::time_point deadline = std::min(Clock::now() + m_patience, end);
    bool answered = false;
    while (!answered && NextEvent(display, event, deadline))
        answered = event.type == SelectionNotify && event.xselection.requestor == window;
    int format = 0;
    if (!answered) {
        result = Transfer::Failed;
    } else if (event.xselection.property == None) {
        result = Transfer::Refused;
    } else if (!c.Take(window, bytes, type, format)) {
        result = Transfer::Failed;
    } else if (type != c.incr) {
        result = Transfer::Done;
    } else {
        // In pieces: taking the INCR property asked for the first one; each
        // piece is a new value of the property, and an empty one ends it.
        // The pieces with content tell the format (the empty end may differ).
        bytes.clear();
        int piecesFormat = 0;
        for (;;) {
            deadline = std::min(Clock::now() + m_patience, end);
            bool piece = false;
            while (!piece && NextEvent(display, event, deadline))
                piece = event.type == PropertyNotify && event.xproperty.window == window &&
                        event.xproperty.atom == c.property && event.xproperty.state == PropertyNewValue;
            const size_t before = bytes.size();
            if (!piece || !c.Take(window, bytes, type, format))
                break;
            if (bytes.size() == before) {
                result = Transfer::Done;
                if (piecesFormat != 0)
                    format = piecesFormat;
                break;
            }
            if (piecesFormat != 0 && format != piecesFormat)
                break;  // pieces of different formats are no one value
            piecesFormat = format;
        }
    }
    XDestroyWindow(display, window);
    XFlush(display);
    // Text comes in bytes; only the list of targets comes as atoms.
    const bool atoms = target == c.targets && type == XA_ATOM;
    if (result == Transfer::Done && format != 8 && !atoms)
        result = Transfer::Refused;
    return result;
}

bool X11Selection::OffersText()
{
    if (Owner() == 0)
        return false;
    const Connection& c = *m_connection;
    std::string bytes;
    unsigned long type = None;
    switch (Convert(c.targets, bytes, type)) {
    case Transfer::Failed:
        // An owner that does not answer has nothing to paste.
        return false;
    case Transfer::Refused:
        return true;
    case Transfer::Done:
        break;
    }
    if (type != XA_ATOM)
        return true;
    std::vector<Atom> targets(bytes.size() / sizeof(Atom));
    std::copy_n(bytes.data(), targets.size() * sizeof(Atom), reinterpret_cast<char*>(targets.data()));
    return std::any_of(targets.begin(), targets.end(),
                       [&](Atom target) { return target == c.utf8 || target == XA_STRING || target == c.text; });
}

std::optional<std::string> X11Selection::ReadText()
{
    if (Owner() == 0)
        return std::nullopt;
    std::string bytes;
    unsigned long type = None;
    switch (Convert(m_connection->utf8, bytes, type)) {
    case Transfer::Done:
        return bytes;
    case Transfer::Failed:
        return std::nullopt;
    case Transfer::Refused:
        break;
    }
    // An older owner: Latin-1 text, widened to UTF-8.
    bytes.clear();
    if (Convert(XA_STRING, bytes, type) != Transfer::Done)
        return std::nullopt;
    std::string utf8;
    utf8.reserve(bytes.size());
    for (const unsigned char c : bytes) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

} // namespace platform::clipboard
