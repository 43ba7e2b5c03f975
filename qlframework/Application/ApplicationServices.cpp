#include <ql/ApplicationServices.h>

#include <ql/MeasurementRenderer.h>

#include "platform/clock/Clock.h"
#include "platform/resources/Resources.h"

#include <atomic>

namespace QL {

namespace {

class DefaultApplicationServices final : public IApplicationServices
{
};

const DefaultApplicationServices g_defaults;
std::atomic<const IApplicationServices*> g_installed{nullptr};

} // namespace

uint32_t IApplicationServices::GetTimeMilliseconds() const
{
    return platform::clock::NowMs();
}

ConstRCPtr<LMeasurementRenderer> IApplicationServices::GetMeasurementRenderer() const
{
    return nullptr;
}

const platform::resources::Module* IApplicationServices::GetInstanceHandle() const
{
    return platform::resources::GetProgramModule();
}

const IApplicationServices& GetApplicationServices()
{
    const IApplicationServices* installed = g_installed.load();
    return installed ? *installed : g_defaults;
}

const IApplicationServices* SetApplicationServices(const IApplicationServices* services)
{
    return g_installed.exchange(services);
}

} // namespace QL
