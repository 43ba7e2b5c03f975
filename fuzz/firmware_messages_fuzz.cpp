// A firmware file is outside input; in the message mode it is cut into
// messages. Checked against a model: F0 and F7 are never part of a message;
// each F7 or 0D ends the message collected so far (empty there: the walk
// fails and stops), and a 0D then begins the next one; bytes after the last
// end are not sent; a handler's failure stops the walk.
// fuzz-link: updater_midi_engine
#include "Engine/UpdateEngine.h"

#include <ql/ArrayBuffer.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Sent {
    std::vector<uint8_t> bytes;
    uint32_t end;
    bool operator==(const Sent&) const = default;
};

// The messages the rules give, and whether the walk succeeds.
bool Model(const std::vector<uint8_t>& file, size_t failAt, std::vector<Sent>& sent)
{
    std::vector<uint8_t> message;
    for (size_t i = 0; i < file.size(); ++i) {
        const uint8_t byte = file[i];
        if (byte == 0xF0)
            continue;
        if (byte != 0xF7 && byte != 0x0D) {
            message.push_back(byte);
            continue;
        }
        if (message.empty())
            return false;
        sent.push_back({message, static_cast<uint32_t>(i + 1)});
        if (sent.size() == failAt)
            return false;
        message.clear();
        if (byte == 0x0D)
            message.push_back(byte);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the message whose handling fails (0: none).
    const size_t failAt = data[0] % 8;
    const std::vector<uint8_t> file(data + 1, data + size);
    QL::ArrayBuffer<signed char> bytes;
    if (bytes.SetCount(static_cast<uint32_t>(file.size())) != static_cast<int32_t>(file.size()))
        return 0;
    if (!file.empty())
        std::memcpy(bytes.GetData(), file.data(), file.size());

    std::vector<Sent> sent;
    const QLRESULT result = LUpdateEngine::SplitFirmwareMessages(
        bytes,
        [&](const QL::IArray<signed char>& message, uint32_t end) {
            const auto* first = reinterpret_cast<const uint8_t*>(message.GetData());
            sent.push_back({std::vector<uint8_t>(first, first + message.GetCount()), end});
            return sent.size() == failAt ? E_FAIL : S_OK;
        },
        nullptr);

    std::vector<Sent> expected;
    const bool succeeds = Model(file, failAt, expected);
    if (QL::Succeeded(result) != succeeds || sent != expected)
        std::abort();
    return 0;
}
