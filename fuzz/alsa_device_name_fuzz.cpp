// Device names come from the sound system (and so from the device): outside
// input. The ALSA backend decodes them with its own UTF-8 decoder; checked
// against the framework's conversion: identical for valid UTF-8, and for any
// bytes well-formed UTF-16 that keeps every ASCII byte in order and puts at
// most one U+FFFD per byte.
// fuzz-link: platform_midi
#include <platform/midi/linux/AlsaTransport.h>

#include <ql/UTF.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::u16string decoded = platform::midi::Utf8ToUtf16(name);

    // The framework's strict conversion, where it accepts the whole text.
    std::u16string framework(size, u'\0');
    const char* source = name.data();
    char16_t* target = framework.data();
    if (QL::UTF8ToUTF16(source, name.data() + size, target, framework.data() + framework.size(),
                        QL::strictConversion) == QL::conversionOK) {
        framework.resize(static_cast<size_t>(target - framework.data()));
        if (decoded != framework)
            std::abort();
    }

    std::string ascii;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x80)
            ascii.push_back(c);
    std::string decodedAscii;
    size_t replacements = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const char16_t unit = decoded[i];
        if (unit < 0x80)
            decodedAscii.push_back(static_cast<char>(unit));
        if (unit == 0xFFFD)
            ++replacements;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= decoded.size() || decoded[i + 1] < 0xDC00 || decoded[i + 1] > 0xDFFF)
                std::abort();
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            std::abort();
        }
    }
    if (decodedAscii != ascii || replacements > size)
        std::abort();
    return 0;
}
