// QL_SIMULATED_MIXER comes from the environment: whatever it says, it is read
// whole into a usable mixer or refused with a reason and nothing changed.
// fuzz-link: platform_midi
#include <platform/midi/sim/SimMixerConfig.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::midi::SimMixerConfig config;
    config.replyDelayMs = 12345;  // a mark that a refusal must leave
    std::string error;
    if (platform::midi::ParseSimMixerSetting(text, config, error)) {
        if (!platform::midi::ValidateSimMixerConfig(config).empty())
            std::abort();
    } else if (error.empty() || config.replyDelayMs != 12345 || config.noReply ||
               config.mode != platform::midi::SimMixerMode::kNormal) {
        std::abort();
    }
    return 0;
}
