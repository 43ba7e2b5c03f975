// The ini-file reader on arbitrary bytes: it accepts or refuses without
// crashing, and whatever it accepts it writes back in a form it reads again
// to the same settings.
// fuzz-link: ini_core
#include "IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    inifile::IniDocument document;
    std::string error;
    if (!document.Parse(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
        if (error.empty())
            std::abort();  // a refusal always says why
        return 0;
    }
    const std::string written = document.Serialize("Fuzz", "1");
    inifile::IniDocument again;
    if (!again.Parse(written, error) || again.Serialize("Fuzz", "1") != written)
        std::abort();
    return 0;
}
