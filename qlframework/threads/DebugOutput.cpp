#include <ql/DebugOutput.h>

#include <ql/StringT.h>
#include <ql/UTF.h>

#include <platform/debug/DebugSinks.h>
#include <platform/debug/UdpSender.h>

#include <algorithm>
#include <cstdlib>

namespace QL {

namespace {

// Code points of wide text as UTF-16 units (unpaired surrogates kept as they
// are, values beyond Unicode as U+FFFD).
std::u16string WideToUTF16(const wchar_t* text, size_t length)
{
    std::u16string units;
    units.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (c <= 0xFFFF) {
            units.push_back(static_cast<char16_t>(c));
        } else if (c <= 0x10FFFF) {
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(u'\uFFFD');
        }
    }
    return units;
}

// UTF-8 of wide text, by the framework's lenient conversion; the text before
// a fault is kept. Works without any framework string, so it is safe at exit.
std::string WideToUTF8(const wchar_t* text, size_t length)
{
    const std::u16string units = WideToUTF16(text, length);
    std::string bytes(units.size() * 3, '\0');  // at most 3 bytes per unit
    const char16_t* source = units.data();
    char* target = bytes.data();
    UTF16ToUTF8(source, source + units.size(), target, target + bytes.size(), lenientConversion);
    bytes.resize(static_cast<size_t>(target - bytes.data()));
    return bytes;
}

std::string PieceText(const std::string& held)
{
    return std::string(held.c_str());  // up to the NUL
}

std::string PieceText(const std::wstring& held)
{
    const wchar_t* text = held.c_str();
    return WideToUTF8(text, std::char_traits<wchar_t>::length(text));
}

} // namespace

// ---- basic_debugbuf ----

template <class CharT>
basic_debugbuf<CharT>::basic_debugbuf(LDebugOutput& owner, DebugDestination destination)
    : std::basic_stringbuf<CharT>(std::ios_base::in | std::ios_base::out), m_owner(owner),
      m_destination(destination)
{
}

template <class CharT>
basic_debugbuf<CharT>::~basic_debugbuf()
{
    try {
        SendPending();
    } catch (...) {
        // A destructor must not throw; the text is lost.
    }
}

template <class CharT>
void basic_debugbuf<CharT>::SendPending()
{
    MutexLock lock(m_owner.m_mutex);
    if (Pending() > 0)
        sync();
}

template <class CharT>
std::streamsize basic_debugbuf<CharT>::xsputn(const CharT* text, std::streamsize count)
{
    MutexLock lock(m_owner.m_mutex);
    if (count <= 0)
        return 0;
    std::streamsize written = 0;
    while (written < count) {
        // Measured before a send: right after one, this pass writes nothing
        // and the next one a full piece.
        const std::streamsize pending = Pending();
        if (pending >= PieceLength)
            sync();
        // Single characters may have taken the buffer past a piece.
        const std::streamsize part = std::min(std::max<std::streamsize>(0, PieceLength - pending), count - written);
        if (part > 0) {
            const std::streamsize put = std::basic_stringbuf<CharT>::xsputn(text + written, part);
            if (put <= 0)
                break;
            written += put;
        }
    }
    return written;
}

template <class CharT>
int basic_debugbuf<CharT>::sync()
{
    MutexLock lock(m_owner.m_mutex);
    this->sputc(CharT());
    const std::string text = PieceText(this->str());
    this->str(std::basic_string<CharT>());
    m_owner.Deliver(m_destination, std::is_same_v<CharT, wchar_t>, text);
    return 0;
}

// ---- basic_dostream ----

template <class CharT>
basic_dostream<CharT>::basic_dostream(LDebugOutput& owner, DebugDestination destination)
    : std::basic_ostream<CharT>(nullptr), m_buffer(std::make_unique<basic_debugbuf<CharT>>(owner, destination))
{
    this->rdbuf(m_buffer.get());
}

template <class CharT>
basic_dostream<CharT>::~basic_dostream()
{
    this->rdbuf(nullptr);
    m_buffer.reset();
}

template class basic_debugbuf<char>;
template class basic_debugbuf<wchar_t>;
template class basic_dostream<char>;
template class basic_dostream<wchar_t>;

// ---- LDebugOutput ----

LDebugOutput::LDebugOutput()
    : m_narrowStream(*this, DebugDestination::Log), m_wideStream(*this, DebugDestination::Log),
      m_narrowOutput(&m_narrowStream), m_wideOutput(&m_wideStream)
{
}

LDebugOutput::~LDebugOutput()
{
    MutexLock lock(m_mutex);
    FlushLocked();
}

LDebugOutput& LDebugOutput::Get()
{
    static LDebugOutput* const log = [] {
        auto* created = new LDebugOutput;
        std::atexit(&LDebugOutput::FlushAtExit);
        return created;
    }();
    return *log;
}

void LDebugOutput::FlushAtExit()
{
    LDebugOutput& log = Get();
    MutexLock lock(log.m_mutex);
    log.FlushLocked();
    // Whatever is logged later in the exit is sent at once: nothing flushes
    // the log again.
    log.m_narrowStream.setf(std::ios_base::unitbuf);
    log.m_wideStream.setf(std::ios_base::unitbuf);
}

LockedDebugStream<std::ostream> LDebugOutput::Narrow()
{
    return LockedDebugStream<std::ostream>(m_mutex, m_narrowOutput);
}

LockedDebugStream<std::wostream> LDebugOutput::Wide()
{
    return LockedDebugStream<std::wostream>(m_mutex, m_wideOutput);
}

void LDebugOutput::Flush()
{
    MutexLock lock(m_mutex);
    FlushLocked();
}

void LDebugOutput::FlushLocked()
{
    // The wide stream first: at exit the log has always let its wide stream
    // go before its narrow one, and each sent its pending text as it went.
    m_wideStream.SendPending();
    m_narrowStream.SendPending();
    if (m_consoleNarrow)
        m_consoleNarrow->SendPending();
    if (m_consoleWide)
        m_consoleWide->SendPending();
}

void LDebugOutput::SetUdpTarget(const char* host, int port)
{
    MutexLock lock(m_mutex);
    if (host)
        m_udpHost = host;
    m_udpPort = port;
}

void LDebugOutput::OpenConsole()
{
    MutexLock lock(m_mutex);
    if (!m_consoleNarrow) {
        m_consoleNarrow = std::make_unique<basic_dostream<char>>(*this, DebugDestination::Console);
        m_consoleWide = std::make_unique<basic_dostream<wchar_t>>(*this, DebugDestination::Console);
        // Like the standard error streams: every output operation goes out at once.
        m_consoleNarrow->setf(std::ios_base::unitbuf);
        m_consoleWide->setf(std::ios_base::unitbuf);
    }
    m_narrowOutput = m_consoleNarrow.get();
    m_wideOutput = m_consoleWide.get();
}

int LDebugOutput::GetUdpPort() const
{
    MutexLock lock(m_mutex);
    return m_udpPort;
}

std::string LDebugOutput::GetUdpHost() const
{
    MutexLock lock(m_mutex);
    return m_udpHost;
}

void LDebugOutput::SendUdp(const char* host, int port, const char* text)
{
    platform::debug::SendUdp(host, port, text);
}

void LDebugOutput::Deliver(DebugDestination destination, bool wide, const std::string& text)
{
    if (destination == DebugDestination::Console) {
        platform::debug::WriteToConsole(text);
        return;
    }
    if (m_udpPort <= 0) {
        platform::debug::OutputToDebugger(wide ? platform::debug::Stream::Wide : platform::debug::Stream::Narrow,
                                          text);
        return;
    }
    SendUdp(m_udpHost.empty() ? nullptr : m_udpHost.c_str(), m_udpPort, text.c_str());
}

std::wostream& operator<<(std::wostream& stream, const WString& text)
{
    // UTF-16 to code points; an unpaired surrogate passes as it is.
    const std::u16string_view units = text.View();
    std::wstring wide;
    wide.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            wide.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else {
            wide.push_back(static_cast<wchar_t>(c));
        }
    }
    return stream << wide;
}

} // namespace QL
