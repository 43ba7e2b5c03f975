#pragma once
// How a capture port joins the long-data buffers the driver hands back into
// whole system-exclusive messages, apart from where the bytes are kept (the
// port keeps them in pooled notification data; the fuzz target in vectors).
//
// A buffer is complete when the driver says so (it was not filled, or ends
// in F7). Incomplete buffers start or extend the pending message; a complete
// one ends it, and the message goes out. A complete buffer with nothing
// pending goes out on its own when it starts with F0, and is otherwise the
// rest of a message whose start was lost: dropped. A message that would grow
// beyond the size limit is given up whole, and what follows of it (buffers
// that do not start with F0) is dropped up to its end.
#include <cstdint>

namespace QL {

// Message: a pointer-like holder (null when nothing is pending) whose object
// has AppendBytes(data, count) returning a negative result on failure and
// GetByteCount(). Create() makes an empty message; Dispatch(message) sends one.
template <class Message>
class MidiMessageJoiner
{
public:
    explicit MidiMessageJoiner(uint32_t maxMessageSize) : m_maxMessageSize(maxMessageSize) {}

    template <class Create, class Dispatch>
    void OnLongData(const uint8_t* data, uint32_t count, bool complete, Create&& create, Dispatch&& dispatch)
    {
        if (count == 0)
            return;
        if (m_discarding) {
            // Data bytes go on with the message given up; F0 begins a new one.
            if (data[0] != 0xF0) {
                m_discarding = !complete;
                return;
            }
            m_discarding = false;
        }
        if (!complete) {
            if (!m_pending)
                m_pending = create();
            if (!Append(data, count)) {
                m_pending = Message();
                m_discarding = true;
            }
            return;
        }
        if (m_pending) {
            Message message = m_pending;
            m_pending = Message();
            if (AppendTo(message, data, count))
                dispatch(message);
            return;
        }
        if (data[0] != 0xF0)
            return;  // the rest of a message whose start was lost
        Message message = create();
        if (AppendTo(message, data, count))
            dispatch(message);
    }

    // The message broke off (or memory ran out): nothing of it may prefix
    // the next one.
    void Reset(bool discardRest)
    {
        m_pending = Message();
        m_discarding = discardRest;
    }

    bool IsPending() const { return static_cast<bool>(m_pending); }

private:
    bool Append(const uint8_t* data, uint32_t count) { return AppendTo(m_pending, data, count); }

    bool AppendTo(Message& message, const uint8_t* data, uint32_t count)
    {
        return message->GetByteCount() + uint64_t{count} <= m_maxMessageSize && message->AppendBytes(data, count) >= 0;
    }

    const uint32_t m_maxMessageSize;
    Message m_pending{};
    bool m_discarding = false;
};

} // namespace QL
