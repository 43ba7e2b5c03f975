// The command line is outside input.
#include <ql/DebugConsoleOption.h>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)QL::ParseDebugConsoleOption(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
