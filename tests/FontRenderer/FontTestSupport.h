#pragma once
// Shared by the font tests: the installed DejaVu files, a fonts backend bound
// to a test's folders, and the reset of the process-wide font-file list.
#include "FontBytesBuilder.h"

#include <ql/FontFileInfo.h>

#include "platform/fonts/sim/FolderFonts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

inline const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

std::vector<uint8_t> ReadBytes(const std::string& path);

// Offset and length of a table of a single font file; (0, 0) when absent.
std::pair<uint32_t, uint32_t> FindTable(const std::vector<uint8_t>& font, const char tag[4]);

// Installs a folder backend for the test's life and leaves the font-file
// list empty afterwards.
class ScopedFontFolders
{
public:
    ScopedFontFolders(std::vector<std::string> folders, const std::string& defaultFamily);
    ~ScopedFontFolders();
    ScopedFontFolders(const ScopedFontFolders&) = delete;
    ScopedFontFolders& operator=(const ScopedFontFolders&) = delete;

    platform::fonts::FolderFonts& Backend() { return m_backend; }

private:
    platform::fonts::FolderFonts m_backend;
    platform::fonts::ScopedFontsApi m_scope;
};

} // namespace fonttest
