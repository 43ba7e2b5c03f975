// Colour attributes come from skin files. Checked against a model of the
// rules: an optional "0x"; two digits set alpha, six red, green and blue,
// eight all four (alpha first); any other length changes nothing; the value
// is read from the leading hexadecimal digits (at most eight).
#include <ql/Color.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The packed colour the rules give, starting from `before`.
uint32_t Model(const std::string& text, uint32_t before)
{
    std::string digits = text.substr(0, text.find('\0'));
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.erase(0, 2);
    uint32_t value = 0;
    for (size_t i = 0; i < digits.size() && i < 8 && Digit(digits[i]) >= 0; ++i)
        value = value << 4 | static_cast<uint32_t>(Digit(digits[i]));
    switch (digits.size()) {
    case 2:
        return (before & 0x00FFFFFFu) | (value & 0xFF) << 24;
    case 6:
        return (before & 0xFF000000u) | (value & 0xFFFFFFu);
    case 8:
        return value;
    default:
        return before;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // The colour it starts from, then the text.
    const uint32_t before = uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    QL::Color color;
    color.SetARGB(before);
    color.SetFromHexString(text.c_str());
    if (color.ToARGB() != Model(text, before))
        std::abort();
    return 0;
}
