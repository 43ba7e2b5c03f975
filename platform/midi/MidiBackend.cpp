#include <platform/midi/MidiBackend.h>

#include <platform/midi/linux/AlsaMidiApi.h>
#include <platform/midi/sim/SimMidiApi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace platform::midi {

namespace {

std::mutex& BackendMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<MidiApi>& Installed() {
  static std::shared_ptr<MidiApi> installed;
  return installed;
}

std::shared_ptr<MidiApi>& Default() {
  static std::shared_ptr<MidiApi> fallback;
  return fallback;
}

// Swaps the installed backend; returns the one it replaces.
std::shared_ptr<MidiApi> Exchange(std::shared_ptr<MidiApi> api) {
  std::lock_guard lock(BackendMutex());
  Installed().swap(api);
  return api;
}

}  // namespace

std::shared_ptr<MidiApi> CreateDefaultMidiApi() {
  const char* setting = std::getenv(kSimulatedMixerVariable);
  if (setting == nullptr) return CreateAlsaMidiApi();
  SimMixerConfig config;
  std::string error;
  if (!ParseSimMixerSetting(setting, config, error)) {
    // The user asked for the simulator; a mixer half-configured from a value we
    // could not read would mislead, so there is none.
    std::fprintf(stderr, "%s: %s; no simulated mixer is connected\n", kSimulatedMixerVariable, error.c_str());
    return std::make_shared<SimMidiApi>();
  }
  return std::make_shared<SimMidiApi>(config);
}

std::shared_ptr<MidiApi> CurrentMidiApi() {
  std::lock_guard lock(BackendMutex());
  if (Installed()) return Installed();
  if (!Default()) Default() = CreateDefaultMidiApi();
  return Default();
}

void InstallMidiApi(std::shared_ptr<MidiApi> api) {
  std::shared_ptr<MidiApi> previous = Exchange(std::move(api));
  // `previous` may be the last reference; it goes here, outside the lock.
}

ScopedMidiApi::ScopedMidiApi(std::shared_ptr<MidiApi> api) : previous_(Exchange(std::move(api))) {}

ScopedMidiApi::~ScopedMidiApi() { Exchange(std::move(previous_)); }

}  // namespace platform::midi
