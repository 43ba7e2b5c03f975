// Bytes from a MIDI device are outside input. The driver core cuts them into
// short messages and system-exclusive data in the queued input buffers; what
// it gives back must stay inside those buffers and add up to what came in.
// fuzz-link: platform_midi
#include <platform/midi/core/InputAssembler.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <set>
#include <vector>

namespace {

using namespace platform::midi;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr size_t kBuffers = 4;
constexpr size_t kMaxLength = 256;

// A client that hands buffers back as the port layer does (or keeps them, as
// the input tells), and keeps every system-exclusive byte it got.
struct Client : InputAssembler::Sink {
    struct Buffer {
        MidiHeader header;
        std::array<uint8_t, kMaxLength + 1> data{};  // one guard byte past the end
    };
    std::array<Buffer, kBuffers> buffers;
    std::set<const MidiHeader*> queued;
    std::deque<MidiHeader*> returned;
    std::vector<uint8_t> sysEx;
    size_t realTime = 0;

    void ShortMessage(uint32_t packed) override
    {
        Check(packed <= 0xFFFFFF);
        if ((packed & 0xFF) >= 0xF8)
            ++realTime;
    }
    void BadMessage(uint32_t packed) override { Check(packed <= 0xFFFFFF); }
    void BufferDone(MidiHeader* header, bool) override
    {
        Check(queued.erase(header) == 1);  // given back once, and only when queued
        const uint32_t flags = header->flags.load();
        Check((flags & kHeaderDone) != 0 && (flags & kHeaderInQueue) == 0);
        Check(header->bytesRecorded <= header->bufferLength);
        sysEx.insert(sysEx.end(), header->data, header->data + header->bytesRecorded);
        returned.push_back(header);
    }
};

// What the stream holds as system-exclusive data (F0 to F7, real-time bytes
// left out), and how many real-time bytes, following the rules of MIDI.
struct Expected {
    std::vector<uint8_t> sysEx;
    size_t realTime = 0;
    bool inSysEx = false;

    void Feed(uint8_t byte)
    {
        if (byte >= 0xF8) {
            ++realTime;
        } else if (inSysEx && (byte < 0x80 || byte == 0xF7)) {
            sysEx.push_back(byte);
            inSysEx = byte != 0xF7;
        } else if (byte == 0xF0) {
            sysEx.push_back(byte);
            inSysEx = true;
        } else if (byte >= 0x80) {
            inSysEx = false;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kBuffers)
        return 0;
    Client client;
    InputAssembler assembler;
    for (size_t i = 0; i < kBuffers; ++i) {
        Client::Buffer& buffer = client.buffers[i];
        buffer.header.data = buffer.data.data();
        buffer.header.bufferLength = 1 + data[i] % kMaxLength;
        buffer.data[buffer.header.bufferLength] = 0xA5;
        assembler.AddBuffer(&buffer.header);
        client.queued.insert(&buffer.header);
    }
    Expected expected;

    // The rest: runs of device bytes, each led by a control byte that says how
    // many follow and whether the client re-adds its buffers, or stops or
    // resets the input first.
    size_t at = kBuffers;
    while (at < size) {
        const uint8_t control = data[at++];
        if (control == 0xFF) {
            assembler.Stop(client);
            expected.inSysEx = false;
        } else if (control == 0xFE) {
            assembler.Reset(client);
            expected.inSysEx = false;
        }
        if ((control & 0x80) == 0) {
            while (!client.returned.empty()) {
                MidiHeader* header = client.returned.front();
                client.returned.pop_front();
                assembler.AddBuffer(header);
                client.queued.insert(header);
            }
        }
        const size_t count = std::min<size_t>(control & 0x3F, size - at);
        for (size_t i = 0; i < count; ++i)
            expected.Feed(data[at + i]);
        assembler.Feed(data + at, count, client);
        at += count;
        Check(assembler.HasBuffers() == !client.queued.empty());
    }
    assembler.Reset(client);
    Check(client.queued.empty() && !assembler.HasBuffers());

    for (const Client::Buffer& buffer : client.buffers)
        Check(buffer.data[buffer.header.bufferLength] == 0xA5);  // nothing written past a buffer
    Check(client.realTime == expected.realTime);
    // Every system-exclusive byte is in a buffer, or counted as dropped for
    // want of one; with none dropped, in order.
    Check(client.sysEx.size() + assembler.DroppedBytes() == expected.sysEx.size());
    if (assembler.DroppedBytes() == 0)
        Check(client.sysEx == expected.sysEx);
    return 0;
}
