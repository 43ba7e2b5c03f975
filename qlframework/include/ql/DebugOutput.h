#pragma once
// The process-wide debug log: a narrow and a wide output stream. Text is
// gathered and sent when a stream is flushed (std::endl or std::flush) and,
// while a run of text is being written, whenever 1023 characters have
// gathered. Each piece goes
//   - to the debugger stand-in by default (dropped, or written to stderr when
//     the environment variable QL_DEBUG_STDERR is set to a value other than "0"),
//   - as one UDP datagram (wide text as UTF-8) once a port above 0 is set
//     (SetUdpTarget),
//   - straight to stderr, as UTF-8, after OpenConsole.
//
// Writers go through Narrow() and Wide(), which hold the log's lock until the
// end of the statement, so lines written by several threads never mix:
//   QL::LDebugOutput::Get().Narrow() << "scan: " << count << std::endl;
//   QL::LDebugOutput::Get().Wide() << L"file " << path << std::endl;  // path: QL::WString
// The narrow stream takes UTF-8; the wide one is a std::wostream (wchar_t
// code points), on which the framework's UTF-16 strings can be written.
#include <ql/Mutex.h>
#include <ql/StringFwd.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace QL {

class LDebugOutput;

// Where a debug buffer sends its pieces.
enum class DebugDestination { Log, Console };

// A string buffer that sends its text to the log when synchronised, and in
// pieces of at most 1023 characters while runs of text are written.
template <class CharT>
class basic_debugbuf : public std::basic_stringbuf<CharT>
{
public:
    static constexpr std::streamsize PieceLength = 1023;

    basic_debugbuf(LDebugOutput& owner, DebugDestination destination);
    // Sends the text still pending.
    ~basic_debugbuf() override;

    // Sends the buffer when it holds text (a flush sends even an empty one).
    void SendPending();

protected:
    std::streamsize xsputn(const CharT* text, std::streamsize count) override;
    int sync() override;

private:
    std::streamsize Pending() const { return this->pptr() - this->pbase(); }

    LDebugOutput& m_owner;
    const DebugDestination m_destination;
};

// An output stream over its own basic_debugbuf.
template <class CharT>
class basic_dostream : public std::basic_ostream<CharT>
{
public:
    basic_dostream(LDebugOutput& owner, DebugDestination destination);
    // Destroys the buffer, which sends what is pending.
    ~basic_dostream() override;

    void SendPending() { m_buffer->SendPending(); }

    basic_dostream(const basic_dostream&) = delete;
    basic_dostream& operator=(const basic_dostream&) = delete;

private:
    std::unique_ptr<basic_debugbuf<CharT>> m_buffer;
};

// One of the log's outputs, held under the log's lock for as long as this
// object lives (normally one statement).
template <class Stream>
class LockedDebugStream
{
public:
    // `output` is read only once the lock is held: another thread may be
    // switching the log's outputs.
    LockedDebugStream(Mutex& mutex, Stream* const& output) : m_lock(mutex), m_stream(*output) {}

    template <class T>
    LockedDebugStream& operator<<(const T& value)
    {
        m_stream << value;
        return *this;
    }
    LockedDebugStream& operator<<(Stream& (*manipulator)(Stream&))
    {
        manipulator(m_stream);
        return *this;
    }
    LockedDebugStream& operator<<(std::ios_base& (*manipulator)(std::ios_base&))
    {
        manipulator(m_stream);
        return *this;
    }

    // The stream itself, for code that takes a std::ostream; valid while this
    // object holds the lock.
    Stream& GetStream() const noexcept { return m_stream; }

private:
    MutexLock m_lock;
    Stream& m_stream;
};

class LDebugOutput
{
public:
    LDebugOutput();
    // Sends the text still pending on either stream.
    ~LDebugOutput();

    LDebugOutput(const LDebugOutput&) = delete;
    LDebugOutput& operator=(const LDebugOutput&) = delete;

    // The process's log: built on first use and never destroyed, so that
    // objects may still log while the program's statics go away. Pending
    // text is sent at exit; after that every write is sent at once.
    static LDebugOutput& Get();

    // The narrow (UTF-8) and the wide output, locked for the statement.
    LockedDebugStream<std::ostream> Narrow();
    LockedDebugStream<std::wostream> Wide();

    // Sends what the outputs hold; an output holding nothing sends nothing.
    void Flush();

    // A non-null host replaces the stored one; the port is always stored.
    // A port above 0 sends every later piece over UDP.
    void SetUdpTarget(const char* host, int port);
    // Switches both outputs to the console (stderr, UTF-8, unbuffered).
    void OpenConsole();

    int GetUdpPort() const;
    std::string GetUdpHost() const;

    // Sets the process's UDP sender up on first use and sends text (when not
    // empty) as one datagram.
    static void SendUdp(const char* host, int port, const char* text);

private:
    template <class CharT>
    friend class basic_debugbuf;

    // Where a piece of text (UTF-8) goes, chosen anew for each piece.
    void Deliver(DebugDestination destination, bool wide, const std::string& text);
    void FlushLocked();
    static void FlushAtExit();

    // Declared before the streams: a stream that goes sends its pending
    // text under the lock, to the target these name.
    mutable Mutex m_mutex;
    std::string m_udpHost;
    int m_udpPort = -1;
    basic_dostream<char> m_narrowStream;
    basic_dostream<wchar_t> m_wideStream;
    std::ostream* m_narrowOutput;
    std::wostream* m_wideOutput;
    // The console's streams, once OpenConsole made them.
    std::unique_ptr<basic_dostream<char>> m_consoleNarrow;
    std::unique_ptr<basic_dostream<wchar_t>> m_consoleWide;
};

extern template class basic_debugbuf<char>;
extern template class basic_debugbuf<wchar_t>;
extern template class basic_dostream<char>;
extern template class basic_dostream<wchar_t>;

// The framework's wide (UTF-16) strings on a wide stream, such as the log's.
// Narrow strings need nothing: they are UTF-8 text already.
std::wostream& operator<<(std::wostream& stream, const WString& text);

} // namespace QL
