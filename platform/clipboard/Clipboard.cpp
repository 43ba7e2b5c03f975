#include <platform/clipboard/Clipboard.h>

namespace platform::clipboard {

namespace {
IClipboard* g_installed = nullptr;  // UI thread only, as the service itself
}

IClipboard& CurrentClipboard()
{
    return g_installed != nullptr ? *g_installed : SystemClipboard();
}

IClipboard* SetClipboard(IClipboard* clipboard)
{
    IClipboard* previous = g_installed;
    g_installed = clipboard;
    return previous;
}

} // namespace platform::clipboard
