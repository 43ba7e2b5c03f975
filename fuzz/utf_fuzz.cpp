// UTF-8 from outside (files, the command line) must convert without reading or
// writing out of bounds, and what converts strictly must come back unchanged.
#include <ql/UTF.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int flags = data[0] & 1;
    const size_t targetUnits = data[0] >> 1;  // also exercise a short target
    const char* begin = reinterpret_cast<const char*>(data + 1);
    const char* end = begin + (size - 1);

    for (size_t units : {targetUnits, size}) {
        std::vector<char16_t> wide(units);
        const char* source = begin;
        char16_t* target = wide.data();
        const QL::ConversionResult result = QL::UTF8ToUTF16(source, end, target, wide.data() + wide.size(), flags);
        if (source < begin || source > end || target < wide.data() || target > wide.data() + wide.size())
            std::abort();
        if (result != QL::conversionOK || flags != QL::strictConversion)
            continue;

        std::vector<char> back(static_cast<size_t>(target - wide.data()) * 3);
        const char16_t* wideSource = wide.data();
        char* narrow = back.data();
        if (QL::UTF16ToUTF8(wideSource, target, narrow, back.data() + back.size(), QL::strictConversion) != QL::conversionOK)
            std::abort();
        const size_t length = static_cast<size_t>(narrow - back.data());
        if (length != size - 1 || !std::equal(back.data(), narrow, begin))
            std::abort();
    }

    // The same bytes read as UTF-16 units.
    std::vector<char16_t> units((size - 1) / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    std::vector<char> narrow(targetUnits + 1);
    const char16_t* source = units.data();
    char* target = narrow.data();
    QL::UTF16ToUTF8(source, units.data() + units.size(), target, narrow.data() + narrow.size(), flags);
    if (target > narrow.data() + narrow.size())
        std::abort();
    return 0;
}
