// The display's logical resolution: desktops publish it as the X resource
// "Xft.dpi"; a bare X server has none, which means the standard 96.
#include <platform/window/linux/X11Connection.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace platform::window {

namespace {

constexpr int kStandardDpi = 96;

int ParseXftDpi(const char* resources)
{
    if (resources == nullptr)
        return kStandardDpi;
    std::string_view text(resources);
    constexpr std::string_view kKey = "Xft.dpi:";
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (line.substr(0, kKey.size()) == kKey) {
            const std::string value(line.substr(kKey.size()));
            char* stop = nullptr;
            const double dpi = std::strtod(value.c_str(), &stop);
            if (stop != value.c_str() && std::isfinite(dpi) && dpi >= 24.0 && dpi <= 960.0)
                return static_cast<int>(std::lround(dpi));
            return kStandardDpi;
        }
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return kStandardDpi;
}

} // namespace

int DisplayLogicalDpi()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return kStandardDpi;
    KeepOnLoss(display);
    const int dpi = ParseXftDpi(XResourceManagerString(display));
    XCloseDisplay(display);
    return dpi;
}

} // namespace platform::window
