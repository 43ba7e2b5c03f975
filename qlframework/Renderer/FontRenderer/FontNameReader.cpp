#include <ql/FontNameReader.h>

#include <ql/WideCRT.h>

#include <cstring>

namespace QL {

namespace {

constexpr uint32_t kCollectionTag = 0x74746366;  // "ttcf"
constexpr uint32_t kCollectionVersion2 = 0x00020000;
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kTableRecordSize = 16;
constexpr uint32_t kNameHeaderSize = 6;
constexpr uint32_t kNameRecordSize = 12;

constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kLanguageEnglishUS = 0x0409;
constexpr uint16_t kNameFamily = 1;
constexpr uint16_t kNameSubfamily = 2;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Reads only what lies wholly inside the file; offsets are summed in 64 bits
// so that a huge offset cannot wrap around to a small one.
bool ReadChecked(IFontFileBytes& bytes, uint64_t offset, void* buffer, uint32_t count)
{
    if (offset + count > bytes.GetSize())
        return false;
    return bytes.ReadAt(static_cast<uint32_t>(offset), buffer, count);
}

// The text of one accepted name record; false when it lies outside the file.
bool ReadNameString(IFontFileBytes& bytes, uint64_t at, uint16_t length, uint16_t platform, WString& out)
{
    std::vector<uint8_t> raw(length);
    if (length > 0 && !ReadChecked(bytes, at, raw.data(), length))
        return false;
    if (platform == kPlatformMacintosh) {
        out.AssignUTF8(reinterpret_cast<const char*>(raw.data()), length);
        return true;
    }
    const size_t count = length / 2;
    std::vector<char16_t> units(count + 1, u'\0');
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(Be16(&raw[2 * i]));
    out = WString(units.data());
    return true;
}

} // namespace

MemoryFontFileBytes::MemoryFontFileBytes(const uint8_t* data, size_t size)
    : m_data(data), m_size(size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size))
{
}

bool MemoryFontFileBytes::ReadAt(uint32_t offset, void* buffer, uint32_t count)
{
    if (uint64_t{offset} + count > m_size)
        return false;
    if (count > 0)
        std::memcpy(buffer, m_data + offset, count);
    return true;
}

void FontNameReader::ReadFile(IFontFileBytes& bytes, std::vector<FontNamePair>& out)
{
    uint8_t header[kHeaderSize];
    if (!ReadChecked(bytes, 0, header, kHeaderSize))
        return;
    if (Be32(header) != kCollectionTag) {
        ReadFont(bytes, 0, out);
        return;
    }
    const uint32_t count = Be32(header + 8);
    // The offsets must fit the file and the cap before any of them is read.
    if (count > kMaxCollectionFonts || kHeaderSize + uint64_t{count} * 4 > bytes.GetSize())
        return;
    std::vector<uint8_t> raw(count * 4);
    if (count > 0 && !ReadChecked(bytes, kHeaderSize, raw.data(), count * 4))
        return;
    // A version 2 header carries a signature block after the offsets; it is
    // not used, but a header cut short before it marks the file as damaged.
    if (Be32(header + 4) == kCollectionVersion2) {
        uint8_t signature[12];
        if (!ReadChecked(bytes, kHeaderSize + uint64_t{count} * 4, signature, sizeof signature))
            return;
    }
    for (uint32_t i = 0; i < count; ++i)
        ReadFont(bytes, Be32(&raw[4 * i]), out);
}

bool FontNameReader::ReadFont(IFontFileBytes& bytes, uint32_t offset, std::vector<FontNamePair>& out)
{
    uint8_t table[kHeaderSize];
    if (!ReadChecked(bytes, offset, table, kHeaderSize))
        return false;
    const uint16_t tableCount = Be16(table + 4);

    uint64_t nameOffset = 0;
    uint64_t nameLength = 0;
    bool found = false;
    for (uint32_t i = 0; i < tableCount && !found; ++i) {
        uint8_t record[kTableRecordSize];
        if (!ReadChecked(bytes, uint64_t{offset} + kHeaderSize + uint64_t{i} * kTableRecordSize, record,
                         kTableRecordSize))
            return false;
        if (record[0] == 0)
            return false;  // the directory ends early
        char tag[4];
        for (int k = 0; k < 4; ++k)
            tag[k] = ToLowerChar(static_cast<char>(record[k]));
        if (std::memcmp(tag, "name", 4) == 0) {
            nameOffset = Be32(record + 8);
            nameLength = Be32(record + 12);
            found = true;
        }
    }
    // A 'name' table that the file does not hold whole marks a cut file,
    // even where the records needed happen to lie before the cut.
    if (!found || nameOffset + nameLength > bytes.GetSize())
        return false;

    uint8_t nameHeader[kNameHeaderSize];
    if (!ReadChecked(bytes, nameOffset, nameHeader, kNameHeaderSize))
        return false;
    const uint16_t recordCount = Be16(nameHeader + 2);
    const uint64_t stringBase = nameOffset + Be16(nameHeader + 4);

    // Pairs go out only when the whole font reads well.
    std::vector<FontNamePair> pairs;
    WString family, style;
    bool haveFamily = false, haveStyle = false;
    for (uint32_t j = 0; j < recordCount; ++j) {
        uint8_t record[kNameRecordSize];
        if (!ReadChecked(bytes, nameOffset + kNameHeaderSize + uint64_t{j} * kNameRecordSize, record,
                         kNameRecordSize))
            return false;
        const uint16_t platform = Be16(record);
        const uint16_t language = Be16(record + 4);
        const uint16_t nameId = Be16(record + 6);
        const uint16_t length = Be16(record + 8);
        const uint16_t stringOffset = Be16(record + 10);
        const bool platformAccepted = (platform == kPlatformMacintosh && language == 0) ||
                                      (platform == kPlatformWindows && language == kLanguageEnglishUS);
        if (!platformAccepted || (nameId != kNameFamily && nameId != kNameSubfamily))
            continue;
        WString text;
        if (!ReadNameString(bytes, stringBase + stringOffset, length, platform, text))
            return false;
        if (text.IsEmpty())
            continue;
        if (nameId == kNameSubfamily && !haveStyle) {
            style = text.ToLower();
            haveStyle = true;
            if (!haveFamily)
                continue;
        }
        if (nameId == kNameFamily && !haveFamily) {
            family = text;
            haveFamily = true;
        }
        // Both names are needed: a style seen twice before any family (two
        // platforms without a family record) must not register a nameless
        // family.
        if (haveStyle && haveFamily) {
            pairs.push_back(FontNamePair{family, style});
            haveFamily = haveStyle = false;
        }
    }
    out.insert(out.end(), pairs.begin(), pairs.end());
    return !pairs.empty();
}

} // namespace QL
