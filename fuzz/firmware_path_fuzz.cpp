// Paths from the options are outside input; the engine splits the firmware
// path into its folder and its name. Checked against a model: with s the
// last "\" or "/", the folder is the text before s (the root "/" when s is
// the first character; the whole path when there is none) and the name the
// text after it (the whole path when there is none or the path ends in one).
#include <ql/QLFile.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Model(const std::u16string& path, std::u16string& folder, std::u16string& name)
{
    const size_t s = path.find_last_of(u"/\\");
    if (s == std::u16string::npos) {
        folder = path;
        name = path;
        return;
    }
    folder = s == 0 ? std::u16string(1, path[0]) : path.substr(0, s);
    name = s + 1 == path.size() ? path : path.substr(s + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string path;
    for (size_t i = 0; i + 1 < size; i += 2)
        path.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    path = path.substr(0, path.find(u'\0'));
    const QL::WString text(path.c_str());

    std::u16string folder, name;
    Model(path, folder, name);
    if (QL::File::GetDirectory(text) != QL::WString(folder.c_str()) ||
        QL::File::GetFileName(text) != QL::WString(name.c_str()))
        std::abort();
    // The folder search's wildcard matching of the name against itself, as a
    // pattern with no wildcards, always holds.
    if (path.find_first_of(u"*?") == std::u16string::npos && !QL::File::MatchesWildcard(text, text))
        std::abort();
    return 0;
}
