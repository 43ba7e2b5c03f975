#include <platform/gl/Gl.h>

#include <platform/gl/linux/EglSystem.h>
#include <platform/gl/linux/GlxSystem.h>
#include <platform/window/Window.h>

#include <atomic>

namespace platform::gl {

namespace {
std::atomic<IGLSystem*> g_override{nullptr};
}

IGLSystem& GetHeadlessSystem()
{
    return EglSystem();
}

IGLSystem* GetWindowSystem()
{
    return GlxSystem();
}

IGLSystem& GetSystem(void* window)
{
    if (IGLSystem* system = g_override.load())
        return *system;
    if (window && window::FromHandle(window)->GetNativeId() != 0) {
        if (IGLSystem* glx = GlxSystem())
            return *glx;
    }
    return EglSystem();
}

IGLSystem* SetSystemOverride(IGLSystem* system)
{
    return g_override.exchange(system);
}

} // namespace platform::gl
