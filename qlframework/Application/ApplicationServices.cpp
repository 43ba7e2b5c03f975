/*
 * Supplies the answers a program gets to time, font, key, folder and desktop queries while no
 * application object has taken over. Callers go through GetApplicationServices, which returns the
 * installed object or, while there is none, a built-in one that inherits these base methods
 * unchanged. SetApplicationServices swaps the installed pointer and hands back the former one, so
 * whoever installs can restore it later. Several bodies just report "nothing here": null, false,
 * an empty rectangle or S_FALSE.
 */
#include <ql/ApplicationServices.h>
#include <ql/ControlFactory.h>

#include <ql/MeasurementRenderer.h>
#include <ql/QLFile.h>
#include <ql/StringT.h>

#include "platform/clock/Clock.h"
#include "platform/resources/Resources.h"
#include "platform/fonts/FontsApi.h"

#include <atomic>

namespace QL {

namespace {

class DefaultApplicationServices final : public IApplicationServices
{
};

const DefaultApplicationServices g_defaults;
// Not owned: an installed object has to stay alive until it is replaced. Null selects g_defaults.
std::atomic<const IApplicationServices*> g_installed{nullptr};

} // namespace

uint32_t IApplicationServices::GetTimeMilliseconds() const
{
    return platform::clock::NowMs();
}

QLRESULT IApplicationServices::GetDefaultFont(WString& name, float& size, int32_t& style) const
{
    // The outputs are reset first, so a failed lookup leaves an empty name, size 0 and style 0.
    name.Clear();
    size = 0.0f;
    style = 0;
    platform::fonts::DefaultFontInfo info;
    if (!platform::fonts::CurrentFontsApi().DefaultFont(info))
        return E_FAIL;
    name = WString(info.family.c_str());
    size = info.size;
    style = info.style;
    return S_OK;
}

ConstRCPtr<LMeasurementRenderer> IApplicationServices::GetMeasurementRenderer() const
{
    return nullptr;
}

const platform::resources::Module* IApplicationServices::GetInstanceHandle() const
{
    return platform::resources::GetProgramModule();
}

QLRESULT IApplicationServices::GetKeyState(uint32_t, bool& down, bool& toggled) const
{
    down = false;
    toggled = false;
    return S_OK;
}

RCPtr<LControlFactory> IApplicationServices::GetControlFactory() const
{
    return nullptr;
}

bool IApplicationServices::GetFrameworkString(const WString&, WString&) const
{
    return false;
}

double IApplicationServices::GetElapsedSeconds() const
{
    return GetTimeMilliseconds() / 1000.0;
}

void* IApplicationServices::LoadNamedCursor(const WString&) const
{
    return nullptr;
}

QLRESULT IApplicationServices::GetFolder(WString& path, int32_t folderId) const
{
    path.Clear();
    // Only folder 0 is known here: 1 gives E_INVALIDARG, while an empty program folder gives
    // E_FAIL.
    if (folderId != 0)
        return E_INVALIDARG;
    path = File::GetProgramFolder();
    return path.IsEmpty() ? E_FAIL : S_OK;
}

RectL IApplicationServices::GetDesktopWorkArea() const
{
    return RectL{};
}

QLRESULT IApplicationServices::ProcessGlobalHotKey(uint32_t, uint32_t) const
{
    return S_FALSE;
}

const LKeyBindingMap* IApplicationServices::GetGlobalKeyBindings() const
{
    return nullptr;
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
