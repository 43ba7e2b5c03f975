// QL_SIMULATED_MIXER comes from the environment: whatever it says, it is read
// whole into a usable mixer or refused with a reason and nothing changed.
// The input is also read as a list of settings, written out in the variable's
// syntax (with blanks and empty items where the syntax allows them) and
// applied to a plain model: the parsed mixer must equal the model's.
// fuzz-link: platform_midi
#include <platform/midi/sim/SimMixerConfig.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using platform::midi::SimMixerConfig;
using platform::midi::SimMixerMode;

std::string Blank(FuzzedDataProvider& input)
{
    static const char* const kBlanks[] = {"", " ", "\t", "  "};
    return kBlanks[input.ConsumeIntegralInRange<int>(0, 3)];
}

std::string VersionText(FuzzedDataProvider& input, std::array<uint8_t, 4>& version)
{
    std::string text;
    for (size_t i = 0; i < 4; ++i) {
        version[i] = input.ConsumeIntegralInRange<uint8_t>(0, 0x7F);
        text += (i ? "." : "") + std::to_string(version[i]);
    }
    return text;
}

void CheckAgainstModel(FuzzedDataProvider& input)
{
    SimMixerConfig model;
    std::string text;
    const int count = input.ConsumeIntegralInRange<int>(0, 8);
    for (int n = 0; n < count; ++n) {
        std::string item;
        switch (input.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: item = "normal"; model.mode = SimMixerMode::kNormal; break;
        case 1: item = "update"; model.mode = SimMixerMode::kUpdate; break;
        case 2: item = "no-reply"; model.noReply = true; break;
        case 3: item = "version=" + VersionText(input, model.version); break;
        case 4: item = "reboot-version=" + VersionText(input, model.rebootVersion); break;
        case 5:
            model.replyDelayMs = input.ConsumeIntegral<uint32_t>();
            item = "reply-delay=" + std::to_string(model.replyDelayMs);
            break;
        case 6:
            model.replyLength = input.ConsumeIntegralInRange<size_t>(2, 65536);
            item = "reply-length=" + std::to_string(model.replyLength);
            break;
        case 7:
            model.refuseLongMessage = input.ConsumeIntegral<uint32_t>();
            item = "refuse-long=" + std::to_string(*model.refuseLongMessage);
            break;
        case 8:
            model.withholdDone = input.ConsumeIntegral<uint32_t>();
            item = "no-done=" + std::to_string(*model.withholdDone);
            break;
        case 9:
            model.vanishAfterBytes = input.ConsumeIntegral<uint64_t>();
            item = "vanish-after=" + std::to_string(*model.vanishAfterBytes);
            break;
        case 10:
            model.rebootAfterBytes = input.ConsumeIntegral<uint64_t>();
            item = "reboot-after=" + std::to_string(*model.rebootAfterBytes);
            break;
        default: item = ""; break;  // an empty item is passed over
        }
        if (const size_t equals = item.find('='); equals != std::string::npos)
            item = item.substr(0, equals) + Blank(input) + "=" + Blank(input) + item.substr(equals + 1);
        text += (n ? "," : "") + Blank(input) + item + Blank(input);
    }
    SimMixerConfig parsed;
    std::string error;
    if (!platform::midi::ParseSimMixerSetting(text, parsed, error) || parsed.mode != model.mode ||
        parsed.version != model.version || parsed.rebootVersion != model.rebootVersion ||
        parsed.noReply != model.noReply || parsed.replyDelayMs != model.replyDelayMs ||
        parsed.replyLength != model.replyLength || parsed.refuseLongMessage != model.refuseLongMessage ||
        parsed.withholdDone != model.withholdDone || parsed.vanishAfterBytes != model.vanishAfterBytes ||
        parsed.rebootAfterBytes != model.rebootAfterBytes || parsed.name != model.name ||
        parsed.deviceNumber != model.deviceNumber)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SimMixerConfig config;
    config.replyDelayMs = 12345;  // a mark that a refusal must leave
    std::string error;
    if (platform::midi::ParseSimMixerSetting(text, config, error)) {
        if (!platform::midi::ValidateSimMixerConfig(config).empty())
            std::abort();
    } else if (error.empty() || config.replyDelayMs != 12345 || config.noReply ||
               config.mode != SimMixerMode::kNormal) {
        std::abort();
    }

    FuzzedDataProvider input(data, size);
    CheckAgainstModel(input);
    return 0;
}
