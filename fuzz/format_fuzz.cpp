// Format texts come from string tables and files: whatever they say, they may
// only read the arguments actually passed.
#include <ql/Format.h>

#include <cstdint>
#include <string>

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
    return 0;
}
