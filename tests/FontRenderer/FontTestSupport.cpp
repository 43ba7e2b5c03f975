#include "FontTestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace fonttest {

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::pair<uint32_t, uint32_t> FindTable(const std::vector<uint8_t>& font, const char tag[4])
{
    auto be = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | font.at(at + i);
        return v;
    };
    const uint32_t count = be(4, 2);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t record = 12 + 16 * size_t{i};
        if (std::memcmp(&font.at(record), tag, 4) == 0)
            return {be(record + 8, 4), be(record + 12, 4)};
    }
    return {0, 0};
}

ScopedFontFolders::ScopedFontFolders(std::vector<std::string> folders, const std::string& defaultFamily)
    : m_backend(std::move(folders), platform::fonts::DefaultFontInfo{defaultFamily, 9.0f, 0}), m_scope(m_backend)
{
    QL::LFontFileInfo::Clear();
}

ScopedFontFolders::~ScopedFontFolders()
{
    QL::LFontFileInfo::Clear();
}

} // namespace fonttest
