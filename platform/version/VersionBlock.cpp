// The byte form of a version record, and lookups in it.
//
// Layout (native byte order, every part starting on a 4-byte boundary):
//   "QLVB", u32 total size,
//   u32 translation bytes (0xFFFFFFFF: no translation table), the entries
//       (u16 language, u16 code page each),
//   u32 table count, then per table: u16 language, u16 code page,
//       u32 value count, then per value: key, text, each as
//       u32 byte size (NUL included) and UTF-16 units padded to 4 bytes.
#include <platform/version/VersionInfo.h>

#include <algorithm>
#include <cstring>

namespace platform::version {

namespace {

constexpr char kMagic[4] = {'Q', 'L', 'V', 'B'};
constexpr uint32_t kNoTranslationTable = 0xFFFFFFFFu;

class BlockWriter
{
public:
    void U16(uint16_t value) { Raw(&value, sizeof value); }
    void U32(uint32_t value) { Raw(&value, sizeof value); }

    void Text(const char16_t* text)
    {
        if (!text)
            text = u"";
        size_t units = 0;
        while (text[units] != 0)
            ++units;
        ++units;  // the NUL
        U32(static_cast<uint32_t>(units * sizeof(char16_t)));
        Raw(text, units * sizeof(char16_t));
        Align();
    }

    void Raw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }

    void Align()
    {
        while (m_bytes.size() % 4 != 0)
            m_bytes.push_back(0);
    }

    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Bounds-checked reading of a block; every failed read makes it invalid.
class BlockReader
{
public:
    BlockReader(const uint8_t* block, uint32_t size) : m_block(block), m_size(size) {}

    bool U16(uint16_t& value) { return Copy(&value, sizeof value); }
    bool U32(uint32_t& value) { return Copy(&value, sizeof value); }

    // A pointer to `size` bytes at the cursor, which then moves past them
    // and the padding.
    const uint8_t* Take(uint32_t size)
    {
        const uint32_t padded = (size + 3u) & ~3u;
        if (padded < size || padded > m_size - m_offset)
            return nullptr;
        const uint8_t* at = m_block + m_offset;
        m_offset += padded;
        return at;
    }

    // A stored text: its units (NUL included) and its byte size.
    const char16_t* Text(uint32_t& bytes)
    {
        if (!U32(bytes) || bytes < sizeof(char16_t) || bytes % sizeof(char16_t) != 0)
            return nullptr;
        const auto* text = reinterpret_cast<const char16_t*>(Take(bytes));
        if (!text || text[bytes / sizeof(char16_t) - 1] != 0)
            return nullptr;
        return text;
    }

private:
    bool Copy(void* value, uint32_t size)
    {
        if (size > m_size - m_offset)
            return false;
        std::memcpy(value, m_block + m_offset, size);
        m_offset += size;
        return true;
    }

    const uint8_t* m_block;
    uint32_t m_size;
    uint32_t m_offset = 0;
};

char16_t AsciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// The parts of a sub-block name between backslashes, empty parts left out.
std::vector<std::u16string_view> SplitName(std::u16string_view name)
{
    std::vector<std::u16string_view> parts;
    while (!name.empty()) {
        const size_t end = name.find(u'\\');
        const std::u16string_view part = name.substr(0, end);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::u16string_view::npos)
            break;
        name.remove_prefix(end + 1);
    }
    return parts;
}

// "040904b0" for language 0x0409 and code page 1200.
std::u16string TableName(uint16_t language, uint16_t codePage)
{
    static const char16_t digits[] = u"0123456789abcdef";
    const uint32_t both = (uint32_t(language) << 16) | codePage;
    std::u16string name(8, u'0');
    for (int i = 0; i < 8; ++i)
        name[7 - i] = digits[(both >> (4 * i)) & 0xF];
    return name;
}

bool FindText(BlockReader& reader, std::u16string_view table, std::u16string_view key, const void*& value,
              uint32_t& length)
{
    uint32_t tableCount = 0;
    if (!reader.U32(tableCount))
        return false;
    for (uint32_t t = 0; t < tableCount; ++t) {
        uint16_t language = 0;
        uint16_t codePage = 0;
        uint32_t valueCount = 0;
        if (!reader.U16(language) || !reader.U16(codePage) || !reader.U32(valueCount))
            return false;
        const bool wanted = SameName(TableName(language, codePage), table);
        for (uint32_t v = 0; v < valueCount; ++v) {
            uint32_t keyBytes = 0;
            uint32_t textBytes = 0;
            const char16_t* storedKey = reader.Text(keyBytes);
            const char16_t* text = storedKey ? reader.Text(textBytes) : nullptr;
            if (!text)
                return false;
            const std::u16string_view keyView(storedKey, keyBytes / sizeof(char16_t) - 1);
            if (wanted && SameName(keyView, key)) {
                value = text;
                length = textBytes;
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::vector<uint8_t> EncodeVersionBlock(const VersionRecord& record)
{
    BlockWriter writer;
    writer.Raw(kMagic, sizeof kMagic);
    writer.U32(0);  // the total size, filled in below
    if (record.hasTranslationTable && (record.translations || record.translationCount == 0)) {
        writer.U32(record.translationCount * 4u);
        for (uint32_t i = 0; i < record.translationCount; ++i) {
            writer.U16(record.translations[i].language);
            writer.U16(record.translations[i].codePage);
        }
    } else {
        writer.U32(kNoTranslationTable);
    }
    const uint32_t tableCount = record.tables ? record.tableCount : 0;
    writer.U32(tableCount);
    for (uint32_t t = 0; t < tableCount; ++t) {
        const StringTable& table = record.tables[t];
        const uint32_t valueCount = table.values ? table.valueCount : 0;
        writer.U16(table.translation.language);
        writer.U16(table.translation.codePage);
        writer.U32(valueCount);
        for (uint32_t v = 0; v < valueCount; ++v) {
            writer.Text(table.values[v].key);
            writer.Text(table.values[v].text);
        }
    }
    std::vector<uint8_t>& bytes = writer.Bytes();
    const uint32_t total = static_cast<uint32_t>(bytes.size());
    std::memcpy(bytes.data() + 4, &total, sizeof total);
    return std::move(bytes);
}

bool QueryValue(const void* block, uint32_t size, std::u16string_view subBlock, const void*& value,
                uint32_t& length)
{
    value = nullptr;
    length = 0;
    if (!block || size < 8 || std::memcmp(block, kMagic, sizeof kMagic) != 0)
        return false;
    uint32_t total = 0;
    std::memcpy(&total, static_cast<const uint8_t*>(block) + 4, sizeof total);
    BlockReader reader(static_cast<const uint8_t*>(block), std::min(total, size));
    if (!reader.Take(8))
        return false;

    uint32_t translationBytes = 0;
    if (!reader.U32(translationBytes))
        return false;
    const bool hasTable = translationBytes != kNoTranslationTable;
    const uint8_t* translations = hasTable ? reader.Take(translationBytes) : nullptr;
    if (hasTable && !translations)
        return false;

    const std::vector<std::u16string_view> parts = SplitName(subBlock);
    if (parts.size() == 2 && SameName(parts[0], u"VarFileInfo") && SameName(parts[1], u"Translation")) {
        if (!hasTable)
            return false;
        value = translations;
        length = translationBytes;
        return true;
    }
    if (parts.size() == 3 && SameName(parts[0], u"StringFileInfo"))
        return FindText(reader, parts[1], parts[2], value, length);
    return false;
}

} // namespace platform::version
