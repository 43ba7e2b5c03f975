#pragma once
// The module a test injected (VersionInfo.h, InjectModule), for the backend.
#include <platform/version/VersionInfo.h>

namespace platform::version {

// The injected module, or null when the running program answers.
const InjectedModule* CurrentInjectedModule();

} // namespace platform::version
