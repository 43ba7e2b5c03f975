#pragma once
// The version facility of a module, shaped after the calls a version reader
// makes: the module's path, the size and the bytes of its version block, and
// value lookups in that block by sub-block name:
//   "\VarFileInfo\Translation"              the translation table (4 bytes each)
//   "\StringFileInfo\llllcccc\Key"          a text of the table for language
//                                           llll and code page cccc (hexadecimal)
// The running program's block comes from its generated version record; tests
// inject a module of their own.
#include <platform/version/VersionRecord.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::version {

// The running module's full path; false when it cannot be read.
bool GetModuleFileName(std::string& path);

// The full path of the module holding `module` (any address inside it: a
// function or object of the program or of a shared library); null stands for
// the running program, as does any address inside it. False when it cannot
// be read.
bool GetModuleFileName(const void* module, std::string& path);

// The running program's file (the target of /proc/self/exe), whatever module
// a test injected; false when it cannot be read.
bool GetExecutablePath(std::string& path);

// Size in bytes of the version block of the module at that path; 0 when the
// module has no version record.
uint32_t GetFileVersionInfoSize(const std::string& modulePath);

// Copies the module's version block into `block` (`size` bytes, as reported by
// GetFileVersionInfoSize); false when it cannot be read.
bool GetFileVersionInfo(const std::string& modulePath, uint32_t size, void* block);

// Looks a sub-block up in a version block of `size` bytes (names compare
// without regard to ASCII case). On success `value` points into the block and
// `length` is the value's size in bytes: 4 per translation entry, or the
// text's UTF-16 units including the terminating NUL, times 2. A damaged block
// answers nothing.
bool QueryValue(const void* block, uint32_t size, std::u16string_view subBlock, const void*& value,
                uint32_t& length);

// The block form of a record (what GetFileVersionInfo copies).
std::vector<uint8_t> EncodeVersionBlock(const VersionRecord& record);

// Windows language identifiers of the user's and the system's languages,
// derived from the locale (LC_ALL, LC_MESSAGES, LANG; the system's from
// /etc/default/locale or /etc/locale.conf); 0 when unknown.
uint16_t GetUserDefaultLangID();
uint16_t GetSystemDefaultLangID();

// The value of the first line that begins with "LANG=" in the text of a
// system locale file (/etc/default/locale, /etc/locale.conf), without the
// quotes around it; false when no line does.
bool LocaleFromFileText(std::string_view text, std::string& locale);

// "de_DE.UTF-8" -> 0x0407, "en" -> 0x0409, "C" -> 0: the language part with
// its default sublanguage.
uint16_t LanguageIdFromLocale(std::string_view locale);

// A module as a test describes it, in place of the running program.
struct InjectedModule
{
    std::string path = "/opt/test/program";  // empty: the path cannot be read
    const VersionRecord* record = nullptr;    // null: the module has no version record
    bool readable = true;                     // false: the block cannot be read
    uint16_t userLanguage = 0x0409;
    uint16_t systemLanguage = 0x0409;
};

// Every later call answers for `module` (which must outlive its injection);
// null returns to the running program.
void InjectModule(const InjectedModule* module);

} // namespace platform::version
