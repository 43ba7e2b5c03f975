#include <platform/fonts/FontsApi.h>

#include <atomic>

namespace platform::fonts {

namespace {
std::atomic<FontsApi*> g_installed{nullptr};
}  // namespace

FontsApi& CurrentFontsApi() {
  FontsApi* installed = g_installed.load();
  return installed ? *installed : SystemFontsApi();
}

FontsApi* InstallFontsApi(FontsApi* api) { return g_installed.exchange(api); }

}  // namespace platform::fonts
