#include <platform/usb/sim/SimUsbConfig.h>

#include <cerrno>
#include <cstdlib>

namespace platform::usb {

namespace {

bool ParseNumber(const std::string& text, int base, uint64_t max, uint64_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, base);
    if (end == nullptr || *end != 0 || errno != 0 || parsed > max || text[0] == '-' || text[0] == '+')
        return false;
    value = parsed;
    return true;
}

bool IsLocation(const std::string& text)
{
    if (text.empty() || text.size() > 32)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    }
    return true;
}

} // namespace

bool ParseSimUsbConfig(const std::string& text, SimUsbConfig& config, std::string& error)
{
    SimUsbConfig result;
    SimMixerConfig& mixer = result.mixers.front();
    bool twoMixers = false;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const std::string::size_type comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        if (item.empty())
            continue;
        const std::string::size_type equals = item.find('=');
        const std::string key = item.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        const bool hasValue = equals != std::string::npos;
        uint64_t number = 0;
        bool ok = true;
        if (key == "runtime" && !hasValue) {
            mixer.startInUpdateMode = false;
        } else if (key == "update" && !hasValue) {
            mixer.startInUpdateMode = true;
        } else if (key == "release" && value.size() == 4 && ParseNumber(value, 16, 0xFFFF, number)) {
            mixer.release = static_cast<uint16_t>(number);
        } else if (key == "no-release" && !hasValue) {
            mixer.releaseInHardwareId = false;
        } else if (key == "location" && IsLocation(value)) {
            mixer.location = value;
        } else if (key == "no-driver" && !hasValue) {
            result.driver.installed = false;
        } else if (key == "driver-version" && hasValue && value.size() <= 32) {
            result.driver.displayVersion = value;
        } else if (key == "unbound" && !hasValue) {
            mixer.driverBound = false;
        } else if (key == "audio-on-parent" && !hasValue) {
            mixer.audioOnParentOnly = true;
        } else if (key == "ignore" && ParseNumber(value, 10, 1000000, number)) {
            mixer.ignoredRequests = static_cast<uint32_t>(number);
        } else if (key == "never-switch" && !hasValue) {
            mixer.neverSwitch = true;
        } else if (key == "refuse" && !hasValue) {
            mixer.refuseRequests = true;
        } else if (key == "vanish" && !hasValue) {
            mixer.vanish = true;
        } else if (key == "gap" && ParseNumber(value, 10, 3600000, number)) {
            mixer.switchGapMs = static_cast<uint32_t>(number);
        } else if (key == "dfu-at" && IsLocation(value)) {
            mixer.updateLocation = value;
        } else if (key == "dfu-state" && ParseNumber(value, 10, 10, number)) {
            mixer.dfuStartState = static_cast<uint8_t>(number);
        } else if (key == "no-idle" && !hasValue) {
            mixer.noIdle = true;
        } else if (key == "busy" && ParseNumber(value, 10, 1000000, number)) {
            mixer.busyReplies = static_cast<uint32_t>(number);
        } else if (key == "poll" && ParseNumber(value, 10, 0xFFFFFF, number)) {
            mixer.pollTimeoutMs = static_cast<uint32_t>(number);
        } else if (key == "busy-forever" && !hasValue) {
            mixer.busyForever = true;
        } else if (key == "stall-block" && ParseNumber(value, 10, 0xFFFFFFFF, number)) {
            mixer.stallBlock = static_cast<int64_t>(number);
        } else if (key == "error-block" && ParseNumber(value, 10, 0xFFFFFFFF, number)) {
            mixer.errorBlock = static_cast<int64_t>(number);
        } else if (key == "short-block" && ParseNumber(value, 10, 0xFFFFFFFF, number)) {
            mixer.shortReplyBlock = static_cast<int64_t>(number);
        } else if (key == "partial-block" && ParseNumber(value, 10, 0xFFFFFFFF, number)) {
            mixer.partialBlock = static_cast<int64_t>(number);
        } else if (key == "disconnect-block" && ParseNumber(value, 10, 0xFFFFFFFF, number)) {
            mixer.disconnectBlock = static_cast<int64_t>(number);
        } else if (key == "manifest-error" && !hasValue) {
            mixer.manifestError = true;
        } else if (key == "comes-back" && (value == "new" || value == "old" || value == "never")) {
            mixer.afterReset = value == "new"   ? SimMixerConfig::AfterReset::NewRelease
                               : value == "old" ? SimMixerConfig::AfterReset::OldRelease
                                                : SimMixerConfig::AfterReset::Never;
        } else if (key == "new-release" && value.size() == 4 && ParseNumber(value, 16, 0xFFFF, number)) {
            mixer.newRelease = static_cast<uint16_t>(number);
        } else if (key == "reboot-gap" && ParseNumber(value, 10, 3600000, number)) {
            mixer.rebootGapMs = static_cast<uint32_t>(number);
        } else if (key == "transfer-ms" && ParseNumber(value, 10, 10000, number)) {
            mixer.transferMs = static_cast<uint32_t>(number);
        } else if (key == "two-mixers" && !hasValue) {
            twoMixers = true;
        } else {
            ok = false;
        }
        if (!ok) {
            error = "cannot read the setting \"" + item + "\"";
            return false;
        }
    }
    if (twoMixers) {
        SimMixerConfig second = mixer;
        second.location = "1-3";
        second.updateLocation.clear();
        result.mixers.push_back(second);
    }
    config = result;
    return true;
}

} // namespace platform::usb
