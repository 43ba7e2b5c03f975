// Text a second program instance hands over to the running window: any bytes,
// of any length, with or without a final zero. The window must read only the
// given length, and what reaches the application must be what a plain model
// of the hand-over makes of the bytes: at most 64 KiB of them, cut at the
// first zero, each well-formed UTF-8 character as itself and each bad
// sequence (a lead byte and the continuation bytes that follow it, up to the
// character's length, or a lone byte) as one U+FFFD.
#include <ql/OSWindow.h>

#include <platform/window/sim/HeadlessWindowSystem.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Whether bytes[0..length) is one well-formed UTF-8 character, by the table
// of valid byte ranges for each lead byte.
bool WellFormed(const uint8_t* bytes, size_t length)
{
    const uint8_t lead = bytes[0];
    uint8_t low = 0x80, high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    if (bytes[1] < low || bytes[1] > high)
        return false;
    for (size_t i = 2; i < length; ++i)
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    return true;
}

std::u16string Model(const uint8_t* data, size_t size)
{
    size = std::min<size_t>(size, QL::OSWindow::kMaxCopyData);
    if (const void* zero = std::memchr(data, 0, size))
        size = static_cast<size_t>(static_cast<const uint8_t*>(zero) - data);
    std::u16string text;
    for (size_t i = 0; i < size;) {
        const uint8_t lead = data[i];
        const size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        if (length == 1) {
            text.push_back(lead);
            ++i;
            continue;
        }
        if (length == 0) {
            text.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (i + length <= size && WellFormed(data + i, length)) {
            uint32_t code = lead & (0x7F >> length);
            for (size_t k = 1; k < length; ++k)
                code = code << 6 | (data[i + k] & 0x3F);
            if (code >= 0x10000) {
                text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            } else {
                text.push_back(static_cast<char16_t>(code));
            }
            i += length;
            continue;
        }
        size_t k = 1;
        while (k < length && i + k < size && (data[i + k] & 0xC0) == 0x80)
            ++k;
        text.push_back(0xFFFD);
        i += k;
    }
    return text;
}

class Receiver final : public QL::IOSWindowApplication
{
public:
    int32_t AddRootWindow(const QL::RCPtr<QL::LRootWindow>&) override { return 0; }
    int32_t RemoveRootWindow(const QL::RCPtr<QL::LRootWindow>&) override { return 0; }
    bool IsFirstRootWindow(const QL::LRootWindow*) const override { return false; }
    bool ProcessIdle(bool) override { return false; }
    void* LoadCursorByName(const char16_t*) override { return nullptr; }
    bool SaveWindowPlacement(const std::vector<uint8_t>&) override { return false; }
    QLRESULT ProcessCommandLine(const QL::WString& text) override
    {
        received = text;
        ++count;
        return S_OK;
    }
    QL::WString received;
    int count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::window::HeadlessWindowSystem system;
    static platform::window::ScopedWindowSystem scope(system);
    static Receiver receiver;
    static QL::OSWindow* window = [] {
        QL::OSWindow* created = QL::OSWindow::Create(receiver, platform::window::WindowOptions{});
        created->AttachRenderer(nullptr);
        return created;
    }();

    // An exact-size copy, so that any read past the given length is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        std::memcpy(bytes.get(), data, size);
    const platform::window::CopyData copy{QL::OSWindow::kCopyDataId, static_cast<uint32_t>(size), bytes.get()};
    const int before = receiver.count;
    window->WindowProc(platform::window::msg::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&copy));
    if (receiver.count != before + 1)
        std::abort();
    if (receiver.received.View() != Model(data, size))
        std::abort();
    return 0;
}
