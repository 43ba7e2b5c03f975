#include "FontBytesBuilder.h"

#include <cstring>

namespace fonttest {

namespace {

void Append16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void Append32(std::vector<uint8_t>& out, uint32_t v)
{
    Append16(out, v >> 16);
    Append16(out, v & 0xFFFF);
}

std::vector<uint8_t> Encode(const NameRecord& record)
{
    std::vector<uint8_t> bytes;
    if (record.platform != 3)
        return std::vector<uint8_t>(record.text.begin(), record.text.end());
    // UTF-8 to UTF-16BE for the code points the tests use (below U+10000).
    const auto* s = reinterpret_cast<const unsigned char*>(record.text.data());
    for (size_t i = 0; i < record.text.size();) {
        uint32_t cp = s[i];
        size_t n = 1;
        if (cp >= 0xE0) {
            cp = ((cp & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            n = 3;
        } else if (cp >= 0xC0) {
            cp = ((cp & 0x1F) << 6) | (s[i + 1] & 0x3F);
            n = 2;
        }
        Append16(bytes, cp);
        i += n;
    }
    return bytes;
}

} // namespace

void FontBytesBuilder::Put16(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

void FontBytesBuilder::Put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    Put16(out, at, value >> 16);
    Put16(out, at + 2, value & 0xFFFF);
}

std::vector<uint8_t> FontBytesBuilder::Font(const FontSpec& spec, uint32_t base)
{
    std::vector<uint8_t> out;
    const uint32_t tableCount = static_cast<uint32_t>(spec.tags.size());
    Append32(out, 0x00010000);
    Append16(out, tableCount);
    Append16(out, 16);
    Append16(out, 0);
    Append16(out, 0);
    const uint32_t nameOffset = base + 12 + 16 * tableCount;
    std::vector<size_t> lengthAt;
    for (const std::string& tag : spec.tags) {
        char t[4] = {' ', ' ', ' ', ' '};
        std::memcpy(t, tag.data(), tag.size() < 4 ? tag.size() : 4);
        out.insert(out.end(), t, t + 4);
        Append32(out, 0);
        std::string lower = tag;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Append32(out, lower == "name" ? nameOffset : 0);
        if (lower == "name")
            lengthAt.push_back(out.size());
        Append32(out, 0);
    }
    std::vector<uint8_t> strings;
    Append16(out, 0);
    Append16(out, static_cast<uint32_t>(spec.records.size()));
    Append16(out, 6 + 12 * static_cast<uint32_t>(spec.records.size()));
    for (const NameRecord& record : spec.records) {
        const std::vector<uint8_t> text = Encode(record);
        Append16(out, record.platform);
        Append16(out, record.encoding);
        Append16(out, record.language);
        Append16(out, record.nameId);
        Append16(out, static_cast<uint32_t>(text.size()));
        Append16(out, static_cast<uint32_t>(strings.size()));
        strings.insert(strings.end(), text.begin(), text.end());
    }
    out.insert(out.end(), strings.begin(), strings.end());
    for (size_t at : lengthAt)
        Put32(out, at, static_cast<uint32_t>(out.size() - (nameOffset - base)));
    return out;
}

std::vector<uint8_t> FontBytesBuilder::Collection(const std::vector<FontSpec>& fonts, uint32_t version)
{
    std::vector<uint8_t> out;
    out.insert(out.end(), {'t', 't', 'c', 'f'});
    Append32(out, version);
    Append32(out, static_cast<uint32_t>(fonts.size()));
    const size_t offsetsAt = out.size();
    out.resize(out.size() + 4 * fonts.size());
    if (version == 0x00020000)
        out.resize(out.size() + 12);
    for (size_t i = 0; i < fonts.size(); ++i) {
        const uint32_t base = static_cast<uint32_t>(out.size());
        Put32(out, offsetsAt + 4 * i, base);
        const std::vector<uint8_t> font = Font(fonts[i], base);
        out.insert(out.end(), font.begin(), font.end());
    }
    return out;
}

FontSpec FontBytesBuilder::Family(const std::string& family, const std::string& style)
{
    return FontSpec{{Mac(1, family), Mac(2, style), Win(1, family), Win(2, style)}};
}

} // namespace fonttest
