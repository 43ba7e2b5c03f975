// What the mixer sends is outside input. The capture side joins the driver's
// long-data buffers into messages; checked against a model of the rules
// (see MidiMessageJoiner.h), written as a walk over the buffers.
// fuzz-link: updater_midi_engine
#include "Engine/MidiMessageJoiner.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kLimit = 600;  // small, so that the fuzzer reaches it

struct Bytes {
    std::vector<uint8_t> bytes;
    int AppendBytes(const uint8_t* data, uint32_t count)
    {
        bytes.insert(bytes.end(), data, data + count);
        return 0;
    }
    uint32_t GetByteCount() const { return static_cast<uint32_t>(bytes.size()); }
};

struct Buffer {
    std::vector<uint8_t> bytes;
    bool complete;
};

// The messages the rules give: a run of incomplete buffers and the complete
// one after it form a message; a lone complete buffer is one when it starts
// with F0. A run that grows beyond the limit is lost, with its following
// buffers up to the next that starts with F0 or the run's end.
std::vector<std::vector<uint8_t>> Model(const std::vector<Buffer>& buffers)
{
    std::vector<std::vector<uint8_t>> messages;
    std::vector<uint8_t> run;
    bool inRun = false;
    bool lost = false;
    for (const Buffer& buffer : buffers) {
        if (lost) {
            if (buffer.bytes[0] != 0xF0) {
                lost = !buffer.complete;
                continue;
            }
            lost = false;
        }
        const bool fits = run.size() + buffer.bytes.size() <= kLimit;
        if (!buffer.complete) {
            inRun = true;
            if (fits) {
                run.insert(run.end(), buffer.bytes.begin(), buffer.bytes.end());
            } else {
                run.clear();
                inRun = false;
                lost = true;
            }
            continue;
        }
        if (inRun) {
            if (fits) {
                run.insert(run.end(), buffer.bytes.begin(), buffer.bytes.end());
                messages.push_back(run);
            }
            run.clear();
            inRun = false;
            continue;
        }
        if (buffer.bytes[0] == 0xF0 && buffer.bytes.size() <= kLimit)
            messages.push_back(buffer.bytes);
    }
    return messages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Buffers: a length byte (bit 7: complete; the rest, times 8, plus 1, the
    // count), then that many bytes.
    std::vector<Buffer> buffers;
    size_t at = 0;
    while (at < size) {
        const uint8_t head = data[at++];
        const size_t count = std::min<size_t>((head & 0x7F) * 8u + 1u, size - at);
        if (count == 0)
            break;
        buffers.push_back({std::vector<uint8_t>(data + at, data + at + count), (head & 0x80) != 0});
        at += count;
    }

    QL::MidiMessageJoiner<std::shared_ptr<Bytes>> joiner(kLimit);
    std::vector<std::vector<uint8_t>> messages;
    for (const Buffer& buffer : buffers) {
        joiner.OnLongData(
            buffer.bytes.data(), static_cast<uint32_t>(buffer.bytes.size()), buffer.complete,
            [] { return std::make_shared<Bytes>(); },
            [&](const std::shared_ptr<Bytes>& message) { messages.push_back(message->bytes); });
    }
    if (messages != Model(buffers))
        std::abort();
    return 0;
}
