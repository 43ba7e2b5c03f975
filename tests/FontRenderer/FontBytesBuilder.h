#pragma once
// Builds small TrueType files and collections that hold nothing but a table
// directory and a 'name' table: enough for the name reader, never opened by
// FreeType.
#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

struct NameRecord
{
    uint16_t platform;
    uint16_t encoding;
    uint16_t language;
    uint16_t nameId;
    std::string text;  // UTF-8; stored as UTF-16BE for platform 3, as is otherwise
};

// Windows (3, 1, 0x0409) and Macintosh (1, 0, 0) records.
inline NameRecord Win(uint16_t nameId, std::string text) { return {3, 1, 0x0409, nameId, std::move(text)}; }
inline NameRecord Mac(uint16_t nameId, std::string text) { return {1, 0, 0, nameId, std::move(text)}; }

struct FontSpec
{
    std::vector<NameRecord> records;
    // The table directory's tags in order; "name" (any case) marks the name table.
    std::vector<std::string> tags = {"cmap", "head", "name"};
};

class FontBytesBuilder
{
public:
    // One font whose offset table starts at `base` of the finished file.
    static std::vector<uint8_t> Font(const FontSpec& spec, uint32_t base = 0);
    // A collection of the fonts (header version 1 or 2).
    static std::vector<uint8_t> Collection(const std::vector<FontSpec>& fonts, uint32_t version = 0x00010000);
    // A family whose names are given on both platforms.
    static FontSpec Family(const std::string& family, const std::string& style);

    static void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value);
    static void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value);
};

} // namespace fonttest
