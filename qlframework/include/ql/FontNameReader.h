#pragma once
// Reads the family and style names out of a TrueType font file or collection:
// the collection header, each font's table directory and its 'name' table,
// nothing else. Every offset and length is checked against the file's size,
// so a damaged file yields fewer names, never a read outside the file.
#include <ql/StringT.h>

#include <cstdint>
#include <vector>

namespace QL {

// The bytes of one font file, read at explicit offsets.
class IFontFileBytes
{
public:
    virtual uint32_t GetSize() const = 0;
    // Exactly `count` bytes at `offset` into buffer; false when they are not
    // all there (the caller checks the range first, so false means the file
    // changed or broke).
    virtual bool ReadAt(uint32_t offset, void* buffer, uint32_t count) = 0;

protected:
    ~IFontFileBytes() = default;
};

// Font file bytes held in memory (tests, fuzzing).
class MemoryFontFileBytes final : public IFontFileBytes
{
public:
    MemoryFontFileBytes(const uint8_t* data, size_t size);
    uint32_t GetSize() const override { return m_size; }
    bool ReadAt(uint32_t offset, void* buffer, uint32_t count) override;

private:
    const uint8_t* m_data;
    uint32_t m_size;
};

struct FontNamePair
{
    WString family;
    WString style;  // lower case
};

class FontNameReader
{
public:
    // A collection claiming more fonts than this is taken as damaged.
    static constexpr uint32_t kMaxCollectionFonts = 256;

    // Appends the (family, style) pairs of every font of the file, font by
    // font, in the order their name records give them. A font whose tables
    // reach past the end of the file adds nothing; a collection whose header
    // or offsets are damaged adds nothing at all.
    static void ReadFile(IFontFileBytes& bytes, std::vector<FontNamePair>& out);

    // The pairs of the one font whose offset table lies at `offset`; true when
    // it gave any. A damaged font, or one without a 'name' table, appends
    // nothing.
    static bool ReadFont(IFontFileBytes& bytes, uint32_t offset, std::vector<FontNamePair>& out);
};

} // namespace QL
