// A font file in a font folder is outside input: the name reader must take
// any bytes without reading outside them.
#include <ql/FontNameReader.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QL::MemoryFontFileBytes bytes(data, size);
    std::vector<QL::FontNamePair> pairs;
    QL::FontNameReader::ReadFile(bytes, pairs);
    for (const QL::FontNamePair& pair : pairs) {
        // A registered pair always has both names.
        if (pair.family.IsEmpty() || pair.style.IsEmpty())
            __builtin_trap();
    }
    return 0;
}
