/*
 * Turns settings text into sections and entries and back, and answers lookups by name. Parse
 * checks size and encoding, then builds new sections and indexes line by line and moves them into
 * the document only once the last line has passed. The entry vectors hold file order, while the
 * hash indexes map a name to a position in them, so whatever adds or removes an entry must keep
 * both in step. Set appends to both, Remove and TruncateArray rebuild the section's index, and
 * Serialize walks the vectors alone. Set does not check names: callers get them from SplitKey and
 * ItemKey, so that what is written can be parsed again.
 */
#include "IniDocument.h"

#include <algorithm>
#include <cstdlib>

namespace inifile {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be negative
// there and pass for control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Parse trims names before it stores them, so one with an outer blank could never be found again
// under the same spelling.
bool HasOuterBlank(std::string_view text) { return !text.empty() && (IsBlank(text.front()) || IsBlank(text.back())); }

// "/" is allowed, since it is part of names such as "A/B". The empty name is refused because it
// stands for the top section, which has no header line.
bool IsValidSectionName(std::string_view name)
{
    if (name.empty() || HasOuterBlank(name))
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '[' || c == ']' || IsControl(c); });
}

// A key as it may stand before "=": no separators, brackets or control
// characters, nothing a reader would take for a comment or a section.
bool IsValidPlainName(std::string_view name)
{
    if (name.empty() || HasOuterBlank(name) || name.front() == ';' || name.front() == '#')
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '=' || c == '[' || c == ']' || c == '/' || IsControl(c);
    });
}

// "name" or "name[index]" with the index written without leading zeros.
bool IsValidKey(std::string_view key)
{
    // "List[0]" and "List[12]" pass, "List[]", "List[01]" and "List[1]x" do not. Refusing leading
    // zeros gives each index one spelling, the one ItemKey makes. At most nine digits keep the
    // index within 32 bits.
    const size_t open = key.find('[');
    if (open == std::string_view::npos)
        return IsValidPlainName(key);
    if (!IsValidPlainName(key.substr(0, open)) || key.back() != ']')
        return false;
    const std::string_view digits = key.substr(open + 1, key.size() - open - 2);
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits.front() == '0'))
        return false;
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Undoes Escape. A backslash at the very end or before a letter other than n, r and t fails the
// value instead of being kept, and `value` then holds just the part read so far.
bool Unescape(std::string_view raw, std::string& value)
{
    value.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            value += raw[i];
            continue;
        }
        if (++i == raw.size())
            return false;
        switch (raw[i]) {
        case '\\': value += '\\'; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        default: return false;
        }
    }
    return true;
}

// Line breaks must go, since an entry is one line. Inner quotes need no escape because Parse takes
// off one outer pair only: the value "a" with its quotes is written as ""a"" and read back whole.
// A value that just ends with a quote stays bare, as Parse strips quotes only when both ends have
// one.
std::string Escape(std::string_view value)
{
    std::string text;
    for (char c : value) {
        switch (c) {
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        default: text += c;
        }
    }
    // Outer blanks would be trimmed by the reader, and a leading quote taken
    // for quoting: such values are quoted.
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '"'))
        text = '"' + text + '"';
    return text;
}

// A header line cannot span lines.
std::string OneLine(std::string_view text)
{
    std::string line(text);
    std::replace_if(line.begin(), line.end(), IsControl, ' ');
    return line;
}

} // namespace

// The first byte gives the length and the top bits, and each further byte adds six. E2 82 AC
// starts with 2, becomes 0x82, then 0x20AC. C0 and C1 could only start overlong forms and bytes
// past F4 only code points beyond the range, so they are refused at once.
bool IsValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The character needs extra + 1 bytes from i on: a three-byte lead with two bytes left has
        // 2 >= 2 and is cut short. This check keeps the loop below inside the text.
        if (extra >= bytes.size() - i)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// The unnamed top section is there from the start at position 0, in all three members, so keys
// without a section always have a place and FindSection("") never fails.
IniDocument::IniDocument() : m_sections(1), m_sectionIndex{{std::string(), 0}}, m_keyIndex(1) {}

bool IniDocument::Parse(std::string_view text, std::string& error)
{
    if (text.size() > kMaxFileBytes) {
        error = "the file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    if (text.find('\0') != std::string_view::npos || !IsValidUtf8(text)) {
        error = "the file is not UTF-8 text";
        return false;
    }

    // Editors on other systems may put a byte-order mark first.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());

    // Everything is built in locals that start out like a new document, so a return on a bad line
    // leaves the members as they were.
    std::vector<Section> sections(1);
    NameIndex sectionIndex{{std::string(), 0}};
    std::vector<NameIndex> keyIndex(1);
    size_t current = 0;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        // A line ends at LF, CR or CRLF.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // CRLF counts as one line end, which keeps line numbers right. On a last line without a
        // line end, end is the text's size, the substr there is empty and start moves past the
        // size, which ends the loop.
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        ++lineNumber;
        const std::string_view trimmed = Trim(line);
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };

        if (trimmed.empty())
            continue;
        if (trimmed.front() == ';' || trimmed.front() == '#') {
            // The first line is the header, written afresh on every write.
            if (lineNumber != 1 || trimmed.front() != ';') {
                // Kept as an entry with an empty key, so it stays between its neighbours when the
                // file is written again. It does not go into the key index.
                sections[current].entries.push_back({std::string(), std::string(trimmed)});
            }
            continue;
        }
        if (trimmed.front() == '[') {
            if (trimmed.back() != ']')
                return fail("a section header must end with \"]\"");
            const std::string_view name = trimmed.substr(1, trimmed.size() - 2);
            if (!IsValidSectionName(name))
                return fail("\"" + std::string(name) + "\" is not a section name");
            // The position is taken before the section is pushed, so it is the one the section
            // will get. A repeated name is an error, not a merge, because the index can hold only
            // one place for it.
            if (!sectionIndex.emplace(name, sections.size()).second)
                return fail("section \"" + std::string(name) + "\" appears twice");
            sections.push_back({std::string(name), {}});
            keyIndex.emplace_back();
            current = sections.size() - 1;
            continue;
        }
        // The first "=" divides the line, so a value may contain more of them: "a=b=c" is key "a"
        // with value "b=c".
        const size_t equals = trimmed.find('=');
        if (equals == std::string_view::npos)
            return fail("expected a section, a comment or key=value");
        const std::string_view key = Trim(trimmed.substr(0, equals));
        if (!IsValidKey(key))
            return fail("\"" + std::string(key) + "\" is not a key name");
        // Fetched anew for each line, as adding a section may move the vector and leave an older
        // reference dangling.
        auto& entries = sections[current].entries;
        // As with sections, the index gets the position the entry is about to take. If the value
        // then fails to unescape, index and entries are dropped together.
        if (!keyIndex[current].emplace(key, entries.size()).second)
            return fail("key \"" + std::string(key) + "\" appears twice in its section");
        std::string_view raw = Trim(trimmed.substr(equals + 1));
        // The size check leaves a lone quote as it is, which would otherwise count as both the
        // first and the last character. Quotes come off after trimming, so blanks inside them
        // survive.
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
            raw = raw.substr(1, raw.size() - 2);
        std::string value;
        if (!Unescape(raw, value))
            return fail("the value of \"" + std::string(key) + "\" has an unknown escape");
        entries.push_back({std::string(key), std::move(value)});
    }
    m_sections = std::move(sections);
    m_sectionIndex = std::move(sectionIndex);
    m_keyIndex = std::move(keyIndex);
    return true;
}

std::string IniDocument::Serialize(const std::string& productName, const std::string& version) const
{
    std::string text = "; " + OneLine(productName) + " settings " + OneLine(version) + "\n";
    for (const Section& section : m_sections) {
        if (!section.name.empty())
            text += "\n[" + section.name + "]\n";
        for (const Entry& entry : section.entries)
            text += entry.IsComment() ? entry.value + "\n" : entry.key + "=" + Escape(entry.value) + "\n";
    }
    return text;
}

// The last slash divides, as key names cannot hold one. "/X" is refused, since a slash with
// nothing before it names no section. "List[0]" is refused too: array items are reached by array
// name and index, through ItemKey.
std::optional<KeyPath> IniDocument::SplitKey(std::string_view path)
{
    const size_t slash = path.rfind('/');
    KeyPath key;
    if (slash == std::string_view::npos) {
        key.name = path;
    } else {
        key.section = path.substr(0, slash);
        key.name = path.substr(slash + 1);
        if (!IsValidSectionName(key.section))
            return std::nullopt;
    }
    if (!IsValidPlainName(key.name))
        return std::nullopt;
    return key;
}

const Section* IniDocument::FindSection(std::string_view name) const
{
    const auto found = m_sectionIndex.find(name);
    return found == m_sectionIndex.end() ? nullptr : &m_sections[found->second];
}

// Gives positions, not pointers. They hold until entries are next added to or removed from the
// document.
std::optional<IniDocument::Place> IniDocument::Locate(std::string_view section, std::string_view key) const
{
    const auto inSection = m_sectionIndex.find(section);
    if (inSection == m_sectionIndex.end())
        return std::nullopt;
    const NameIndex& keys = m_keyIndex[inSection->second];
    const auto found = keys.find(key);
    if (found == keys.end())
        return std::nullopt;
    return Place{inSection->second, found->second};
}

// The pointer leads into the entry itself, so it may dangle once an entry or section is added or
// removed. Null means missing, while an empty value gives a pointer to an empty string.
const std::string* IniDocument::Find(std::string_view section, std::string_view key) const
{
    const auto place = Locate(section, key);
    return place ? &m_sections[place->section].entries[place->entry].value : nullptr;
}

// m_sections and m_keyIndex must grow together, since one position serves both.
size_t IniDocument::SectionFor(std::string_view name)
{
    const auto [place, added] = m_sectionIndex.emplace(name, m_sections.size());
    if (added) {
        m_sections.push_back({std::string(name), {}});
        m_keyIndex.emplace_back();
    }
    return place->second;
}

void IniDocument::IndexKeys(size_t section)
{
    NameIndex& keys = m_keyIndex[section];
    keys.clear();
    const std::vector<Entry>& entries = m_sections[section].entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].IsComment())
            keys.emplace(entries[i].key, i);
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    // An existing key is changed where it stands, so the file's order holds and no vector grows.
    // IniStore's RemoveArrayItemAt relies on this when it passes a value that lies in the same
    // section.
    if (const auto place = Locate(section, key)) {
        m_sections[place->section].entries[place->entry].value = value;
        return;
    }
    const size_t target = SectionFor(section);
    // Indexed before the push, while the size is still the new entry's position.
    m_keyIndex[target].emplace(key, m_sections[target].entries.size());
    m_sections[target].entries.push_back({std::string(key), std::string(value)});
}

bool IniDocument::Remove(std::string_view section, std::string_view key)
{
    const auto place = Locate(section, key);
    if (!place)
        return false;
    std::vector<Entry>& entries = m_sections[place->section].entries;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(place->entry));
    // Entries behind the erased one have moved up by one, so their indexed positions are stale
    // until this runs.
    IndexKeys(place->section);
    return true;
}

// With items 0, 1 and 3 the count is 2: item 3 lies behind a gap and is not reached. The cap
// bounds the walk on a file that holds more items than an array may have.
int32_t IniDocument::GetArrayCount(std::string_view section, std::string_view name) const
{
    int32_t count = 0;
    while (count < kMaxArrayCount && Find(section, ItemKey(name, count)))
        ++count;
    return count;
}

std::string IniDocument::ItemKey(std::string_view name, int32_t index)
{
    return std::string(name) + "[" + std::to_string(index) + "]";
}

void IniDocument::TruncateArray(std::string_view section, std::string_view name, int32_t count)
{
    const auto place = m_sectionIndex.find(section);
    if (place == m_sectionIndex.end())
        return;
    // The shortest item key is three characters longer than the name, as in "List[0]". The bracket
    // check keeps "List2[0]" out when "List" is cut. With count 2, "List[2]" and "List[10]" both
    // go, wherever they stand in the section.
    const size_t removed = std::erase_if(m_sections[place->second].entries, [&](const Entry& e) {
        if (e.IsComment() || e.key.size() <= name.size() + 2 || e.key.compare(0, name.size(), name) != 0 ||
            e.key[name.size()] != '[')
            return false;
        // Keys were checked on the way in: digits up to the closing bracket.
        const long index = std::strtol(e.key.c_str() + name.size() + 1, nullptr, 10);
        return index >= count;
    });
    if (removed > 0)
        IndexKeys(place->second);
}

} // namespace inifile
