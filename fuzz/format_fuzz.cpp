// Format texts come from string tables and files: whatever they say, they may
// only read the arguments actually passed. Formats made of the conversions
// printf defines for the arguments given must also print what printf prints.
#include <ql/Format.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One conversion for each argument kind, in the order the arguments are
// passed below: int, unsigned, double, text, character.
std::string Conversion(FuzzedDataProvider& input, int kind)
{
    static const char* const kLetters[] = {"di", "uxXo", "eEfFgG", "s", "c"};
    const std::string letters = kLetters[kind];
    std::string conversion = "%";
    // '#' is defined for the unsigned and floating conversions only.
    const std::string flags = kind == 1 || kind == 2 ? "-+ #0" : kind == 0 ? "-+ 0" : "-";
    for (const char flag : flags)
        if (input.ConsumeBool())
            conversion += flag;
    if (input.ConsumeBool())
        conversion += std::to_string(input.ConsumeIntegralInRange<int>(0, 40));
    if (kind != 4 && input.ConsumeBool())
        conversion += "." + std::to_string(input.ConsumeIntegralInRange<int>(0, kind == 2 ? 30 : 40));
    conversion += letters[input.ConsumeIntegralInRange<size_t>(0, letters.size() - 1)];
    return conversion;
}

std::string Literal(FuzzedDataProvider& input)
{
    std::string text = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(0, 6));
    for (char& c : text)
        c = static_cast<char>(0x20 + static_cast<unsigned char>(c) % 0x5F);
    std::string escaped;
    for (const char c : text)
        escaped += c == '%' ? std::string("%%") : std::string(1, c);
    return escaped;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void CompareWithPrintf(FuzzedDataProvider& input)
{
    std::string format;
    for (int kind = 0; kind < 5; ++kind)
        format += Literal(input) + Conversion(input, kind);
    format += Literal(input);

    const int number = input.ConsumeIntegral<int>();
    const unsigned positive = input.ConsumeIntegral<unsigned>();
    const double real = input.ConsumeFloatingPoint<double>();
    const std::string text = Literal(input);
    const int character = input.ConsumeIntegralInRange<int>(0x20, 0x7E);

    char expected[4096];
    const int length = std::snprintf(expected, sizeof expected, format.c_str(), number, positive, real, text.c_str(),
                                     character);
    if (length < 0 || static_cast<size_t>(length) >= sizeof expected)
        return;
    if (QL::FormatTo(format.c_str(), number, positive, real, text.c_str(), character) != expected)
        std::abort();
}
#pragma GCC diagnostic pop

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    std::u16string wide(size / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    (void)QL::FormatTo(narrow.c_str());
    (void)QL::FormatTo(narrow.c_str(), 42, "text", 2.5);
    (void)QL::FormatTo(wide.c_str());
    (void)QL::FormatTo(wide.c_str(), -7, u"wide", 1.0e300, 'x');
    (void)QL::FormatText(wide.c_str(), nullptr, 0, 16384);

    FuzzedDataProvider input(data, size);
    CompareWithPrintf(input);
    return 0;
}
