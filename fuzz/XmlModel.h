// Texts for the document fuzzers' models: random characters kept both as the
// UTF-16 text a reader must give back and as XML that says the same thing in
// one of its many forms (plain characters, entity and character references,
// CDATA sections, comments between pieces).
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace fuzz {

struct ModelText
{
    std::u16string Text;  // what the reader must give back
    std::string Xml;      // character data that says it
    std::string Attribute;  // the same as an attribute value in double quotes
};

inline void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

inline void AppendUtf16(std::u16string& out, uint32_t code)
{
    if (code >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(code);
    }
}

// A character XML allows (no carriage return: readers turn line ends into
// line feeds), drawn mostly from the characters markup is made of.
inline uint32_t ModelCharacter(FuzzedDataProvider& input)
{
    static const uint32_t kCommon[] = {'a', 'Z', '0', ' ', '\n', '\t', '&', '<', '>', '"', '\'', ']', '%',
                                       0xE9, 0x20AC, 0x4E2D, 0x1F39B, 0xFFFD};
    if (input.ConsumeIntegralInRange<int>(0, 7) != 0)
        return kCommon[input.ConsumeIntegralInRange<size_t>(0, sizeof kCommon / sizeof kCommon[0] - 1)];
    uint32_t code = input.ConsumeIntegralInRange<uint32_t>(0x20, 0x10FFFF);
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        code = 'x';
    return code;
}

// Plain when allowed, else or at random a reference.
inline std::string Escaped(FuzzedDataProvider& input, uint32_t code, bool inAttribute)
{
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return "&#" + std::to_string(code) + ";";
    case 1: {
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        for (uint32_t rest = code; rest; rest >>= 4)
            hex.insert(hex.begin(), kHex[rest & 0xF]);
        return "&#x" + hex + ";";
    }
    default: break;
    }
    switch (code) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    // "]]>" may not stand in character data, so there it is always escaped.
    case '>': return !inAttribute || input.ConsumeBool() ? "&gt;" : ">";
    case '"': return inAttribute ? "&quot;" : "\"";
    case '\'': return input.ConsumeBool() ? "&apos;" : "'";
    // Attribute values turn blanks of any kind into spaces.
    case '\n': return inAttribute ? "&#10;" : "\n";
    case '\t': return inAttribute ? "&#9;" : "\t";
    default: break;
    }
    std::string plain;
    AppendUtf8(plain, code);
    return plain;
}

inline ModelText MakeModelText(FuzzedDataProvider& input, size_t maxLength)
{
    ModelText text;
    bool inCdata = false;
    for (size_t n = input.ConsumeIntegralInRange<size_t>(0, maxLength); n > 0; --n) {
        const uint32_t code = ModelCharacter(input);
        AppendUtf16(text.Text, code);
        text.Attribute += Escaped(input, code, true);
        // Character data in pieces: CDATA sections and comments between them.
        switch (input.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
            text.Xml += inCdata ? "]]>" : "<![CDATA[";
            inCdata = !inCdata;
            break;
        case 1:
            if (!inCdata)
                text.Xml += "<!-- a note -->";
            break;
        default: break;
        }
        if (inCdata && code != ']' && code != '\r') {
            AppendUtf8(text.Xml, code);
        } else {
            if (inCdata) {
                text.Xml += "]]>";
                inCdata = false;
            }
            text.Xml += Escaped(input, code, false);
        }
    }
    if (inCdata)
        text.Xml += "]]>";
    return text;
}

} // namespace fuzz
