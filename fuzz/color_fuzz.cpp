// Colour attributes come from skin files.
#include <ql/Color.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    QL::Color color;
    color.SetFromHexString(text.c_str());
    (void)color.ToARGB();
    return 0;
}
