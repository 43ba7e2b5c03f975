#include <platform/window/Screen.h>

#include <atomic>

namespace platform::window {

int DisplayLogicalDpi();  // the backend's (linux/)

namespace {
std::atomic<IScreen*> g_screen{nullptr};
}

int GetScreenLogicalDpi()
{
    IScreen* screen = g_screen.load(std::memory_order_acquire);
    return screen ? screen->GetLogicalDpi() : DisplayLogicalDpi();
}

IScreen* InstallScreen(IScreen* screen)
{
    return g_screen.exchange(screen, std::memory_order_acq_rel);
}

} // namespace platform::window
