// A firmware file's name is outside input: the version it carries is read
// from it. Checked against a model of the rule: in the name (after the last
// "/" or "\"), the first "_V" (either case) followed by one or two digits,
// "_", and two more digits gives major, minor and build.
// fuzz-link: updater_midi_engine
#include "Engine/UpdateEngineInterface.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool Model(const std::u16string& path, int& major, int& minor, int& build)
{
    const size_t slash = path.find_last_of(u"/\\");
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    size_t at = std::u16string::npos;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == u'_' && (name[i + 1] == u'V' || name[i + 1] == u'v')) {
            at = i + 2;
            break;
        }
    }
    if (at == std::u16string::npos)
        return false;
    auto digitAt = [&](size_t i) { return i < name.size() && IsDigit(name[i]); };
    if (!digitAt(at))
        return false;
    major = name[at++] - u'0';
    if (digitAt(at))
        major = major * 10 + (name[at++] - u'0');
    if (at >= name.size() || name[at++] != u'_')
        return false;
    if (!digitAt(at) || !digitAt(at + 1))
        return false;
    minor = name[at] - u'0';
    build = name[at + 1] - u'0';
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // UTF-16 units, little-endian pairs; a NUL ends the text as it ends a path.
    std::u16string path;
    for (size_t i = 0; i + 1 < size; i += 2)
        path.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    path = path.substr(0, path.find(u'\0'));

    LUpdateEngineInterface::FirmwareVersion version(7, 7, 7, 7, u"untouched");
    const bool found = LUpdateEngineInterface::ParseVersionFromFileName(QL::WString(path.c_str()), version);
    int major = 0, minor = 0, build = 0;
    if (found != Model(path, major, minor, build))
        std::abort();
    if (found) {
        const std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
        if (version.majorNumber != major || version.minorNumber != minor || version.buildNumber != build ||
            version.revisionNumber != 0 || QL::ToUTF8String(version.text) != text)
            std::abort();
    } else if (version.majorNumber != 7 || QL::ToUTF8String(version.text) != "untouched") {
        std::abort();
    }
    return 0;
}
