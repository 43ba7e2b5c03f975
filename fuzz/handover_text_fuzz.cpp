// Text a second program instance hands over to the running window: any bytes,
// of any length, with or without a final zero. The window must read only the
// given length, and what reaches the application must be sound UTF-16 (no
// lone surrogate halves) no longer than the bytes given.
#include <ql/OSWindow.h>

#include <platform/window/sim/HeadlessWindowSystem.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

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
    const std::u16string_view text = receiver.received.View();
    if (text.size() > size)
        std::abort();
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                std::abort();
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            std::abort();
        }
    }
    return 0;
}
