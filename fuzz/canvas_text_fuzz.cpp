// Text reaching the canvas comes from skins, string tables and devices: any
// bytes must be measured and drawn without harm, and must never put the
// surface or the font into a state where later drawing is refused.
#include <platform/canvas/Font.h>
#include <platform/canvas/Surface.h>
#include <platform/canvas/linux/Utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

std::shared_ptr<const platform::canvas::Font> g_font;
std::unique_ptr<platform::canvas::Surface> g_surface;

bool IsWellFormed(const std::string& text)
{
    // The sanitised text must decode cleanly again (unchanged by a second pass).
    return platform::canvas::SanitizeUtf8(text) == text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Fonts are found once, before inputs are fuzzed (fontconfig keeps what it
    // parses for the life of the process).
    g_font = platform::canvas::Font::Create("DejaVu Sans", 0, 12.0f);
    g_surface = platform::canvas::Surface::Create(64, 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string clean = platform::canvas::SanitizeUtf8(text);
    if (!IsWellFormed(clean))
        std::abort();
    if (g_font && g_surface && size <= 256) {
        (void)g_font->Measure(text);
        g_surface->DrawText(*g_font, text, 0, 0, 0xFF000000);
        // Still usable afterwards.
        g_surface->SetPixels(0, 0, 1, 1, 0);
        g_surface->FillRect(0, 0, 1, 1, 0xFFFF0000);
        if (g_surface->GetPixel(0, 0) != 0xFFFF0000)
            std::abort();
    }
    return 0;
}

// fontconfig leaves part of its parsed configuration unreachable at exit; it
// is not ours and does not grow.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
