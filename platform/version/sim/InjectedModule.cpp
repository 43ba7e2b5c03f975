#include <platform/version/sim/InjectedModule.h>

#include <atomic>

namespace platform::version {

namespace {

std::atomic<const InjectedModule*> g_injected{nullptr};

} // namespace

void InjectModule(const InjectedModule* module)
{
    g_injected.store(module);
}

const InjectedModule* CurrentInjectedModule()
{
    return g_injected.load();
}

} // namespace platform::version
