#pragma once
// One settings file in memory: sections of keys and values, kept in file
// order, with the comments between them.
//
// The text form (UTF-8, written with LF line ends; CR and CRLF line ends and
// a leading byte-order mark are read as well):
//     ; <product> settings <version>
//     TopKey=value
//     [Section/Sub]
//     Key=value
//     List[0]=first
// Values escape backslash, line feed, carriage return and tab as \\ \n \r
// \t, and are quoted when they begin or end with a blank or begin with a
// quote. A key path "A/B/C" names key "C" of section "A/B"; a path without
// "/" names a key of the top (unnamed) section.
#include "IniFileManagerApi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace inifile {

// The largest settings file read or written.
inline constexpr size_t kMaxFileBytes = INIFILE_MAX_FILE_BYTES;
// The most items an array may be given.
inline constexpr int32_t kMaxArrayCount = 65536;

struct Entry {
    std::string key;    // empty for a comment line
    std::string value;  // the comment line itself for a comment
    bool IsComment() const { return key.empty(); }
};

struct Section {
    std::string name;  // empty for the top section
    std::vector<Entry> entries;
};

struct KeyPath {
    std::string section;
    std::string name;
};

class IniDocument
{
public:
    IniDocument();

    // Replaces the document with the text's. On failure the document is
    // unchanged and `error` says which line and why.
    bool Parse(std::string_view text, std::string& error);
    // The text form, headed by the product and version given.
    std::string Serialize(const std::string& productName, const std::string& version) const;

    // Splits "A/B/C" into section "A/B" and name "C"; nullopt for a path whose
    // parts cannot be written (empty name; "=", "[", "]", control characters,
    // outer blanks in the name; "[", "]", control characters, outer blanks
    // in the section).
    static std::optional<KeyPath> SplitKey(std::string_view path);

    const Section* FindSection(std::string_view name) const;
    const std::string* Find(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);
    bool Remove(std::string_view section, std::string_view key);

    // Items "name[0]", "name[1]", ... up to the first missing index.
    int32_t GetArrayCount(std::string_view section, std::string_view name) const;
    static std::string ItemKey(std::string_view name, int32_t index);
    // Removes every item "name[i]" with i >= count.
    void TruncateArray(std::string_view section, std::string_view name, int32_t count);

    const std::vector<Section>& Sections() const { return m_sections; }

private:
    // Names hashed so that a lookup by string_view makes no string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    // A name and where it stands: section names to their place in
    // m_sections, key names to their place in the section's entries.
    using NameIndex = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;

    struct Place {
        size_t section;
        size_t entry;
    };

    // The section's place, added at the end when new.
    size_t SectionFor(std::string_view name);
    std::optional<Place> Locate(std::string_view section, std::string_view key) const;
    // Indexes the section's keys again after entries were taken out.
    void IndexKeys(size_t section);

    // The top section first, then the others in file order.
    std::vector<Section> m_sections;
    // Lookups by name, so that reading a large file and finding its keys
    // take time in proportion to its size.
    NameIndex m_sectionIndex;
    std::vector<NameIndex> m_keyIndex;  // one per section, as m_sections
};

// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

} // namespace inifile
