// The fuzzers' documents once more in UTF-16 with a byte-order mark, so that
// every run reaches the readers' wide-text paths and not only the byte paths
// that libFuzzer's mutations find by themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

struct Utf16Document
{
    std::string Bytes;
    // True when the input was well-formed UTF-8 and said nothing that ties it
    // to its own encoding (a NUL, which starts expat's UTF-16 detection, a
    // byte-order mark or an encoding declaration): such a document must then
    // read exactly like the input.
    bool SameAsInput = true;
};

// The input bytes read as UTF-8 (each bad byte becomes U+FFFD) and written as
// UTF-16 in the byte order asked for, after a byte-order mark.
inline Utf16Document ToUtf16WithBom(const void* input, size_t size, bool bigEndian)
{
    const auto* data = static_cast<const uint8_t*>(input);
    Utf16Document out;
    out.Bytes.reserve(2 * size + 2);
    const auto unit = [&](uint32_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out.Bytes += bigEndian ? high : low;
        out.Bytes += bigEndian ? low : high;
    };
    unit(0xFEFF);
    for (size_t i = 0; i < size;) {
        const uint8_t lead = data[i];
        size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                      : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                       : 0;
        uint32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        if (length == 0 || i + length > size)
            length = 0;
        for (size_t k = 1; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            cp = (cp << 6) | (data[i + k] & 0x3Fu);
        }
        static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (length == 0 || cp < kLeast[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            unit(0xFFFD);
            out.SameAsInput = false;
            ++i;
            continue;
        }
        if (cp == 0 || cp == 0xFEFF)
            out.SameAsInput = false;
        if (cp < 0x10000) {
            unit(cp);
        } else {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        }
        i += length;
    }
    if (std::string(static_cast<const char*>(input), size).find("encoding") != std::string::npos)
        out.SameAsInput = false;
    return out;
}

} // namespace fuzz
