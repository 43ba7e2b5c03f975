// DFU status replies come from the device: any bytes, any count, or an error.
// What the engine reads from each must be what a plain model reads: a reply
// of exactly six bytes gives its status, its state and a wait of 1.2 times
// its 24-bit poll time-out (rounded, capped); anything else is a failure that
// reads as an unfilled reply (status and state 0xFF) and no wait.
// fuzz-link: updater_usb_engine
#include "Engine/USB_DFU/WinUsbDevice.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Reply
{
    int moved = 0;
    uint8_t bytes[6] = {};
};

class ScriptedConnection final : public platform::usb::UsbConnection
{
public:
    explicit ScriptedConnection(std::vector<Reply>& replies) : m_replies(replies) {}
    int ControlTransfer(const platform::usb::SetupPacket& setup, uint8_t* data, uint32_t) override
    {
        // Only the status request is asked for, with room for its six bytes.
        if (setup.requestType != 0xA1 || setup.request != 0x03 || setup.length != 6 || data == nullptr ||
            m_replies.empty())
            std::abort();
        const Reply reply = m_replies.front();
        m_replies.erase(m_replies.begin());
        if (reply.moved > 0)
            std::memcpy(data, reply.bytes, static_cast<size_t>(reply.moved));
        return reply.moved;
    }

private:
    std::vector<Reply>& m_replies;
};

class ScriptedApi final : public platform::usb::UsbApi
{
public:
    std::vector<Reply> replies;
    bool EnumerateDevices(std::vector<platform::usb::DeviceRecord>& out) override
    {
        out.clear();
        return true;
    }
    std::unique_ptr<platform::usb::UsbConnection> Open(const std::string&, int&) override
    {
        return std::make_unique<ScriptedConnection>(replies);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    auto api = std::make_shared<ScriptedApi>();
    while (input.remaining_bytes() > 0 && api->replies.size() < 64) {
        Reply reply;
        // Mostly whole replies; else short ones, too long a count or an error.
        const int kind = input.ConsumeIntegralInRange<int>(0, 3);
        reply.moved = kind < 2 ? 6 : kind == 2 ? input.ConsumeIntegralInRange<int>(0, 5) : -input.ConsumeIntegralInRange<int>(1, 99);
        for (uint8_t& byte : reply.bytes)
            byte = input.ConsumeIntegral<uint8_t>();
        api->replies.push_back(reply);
    }
    const std::vector<Reply> script = api->replies;
    platform::usb::ScopedUsbApi installed(api);
    WinUsbDevice device;
    if (device.Open(QL::WString(u"usb:1-2#vid_2a4b&pid_9007#{x}")) != 1)
        std::abort();
    for (const Reply& reply : script) {
        uint8_t status = 0, state = 0;
        uint32_t waitMs = 12345;
        const int32_t result = device.DfuGetStatus(status, waitMs, state);
        if (reply.moved == 6) {
            const uint32_t poll = reply.bytes[1] | reply.bytes[2] << 8 | reply.bytes[3] << 16;
            const uint32_t wait = std::min<uint64_t>((uint64_t{poll} * 6 + 2) / 5, WinUsbDevice::kMaxPollWaitMs);
            if (result != 0 || status != reply.bytes[0] || state != reply.bytes[4] || waitMs != wait)
                std::abort();
        } else if (result == 0 || status != 0xFF || state != 0xFF || waitMs != 0 ||
                   device.GetLastError() != (reply.moved < 0 ? reply.moved : platform::usb::kErrorIo)) {
            std::abort();
        }
    }
    return 0;
}
