#pragma once
// A program's version record: the translations it offers and, per
// translation, a table of named texts ("CompanyName", "ProductName",
// "ProductVersion", ...). The build generates one for each program
// (cmake/QlVersionRecord.cmake); tests build their own.
#include <cstdint>

namespace platform::version {

// One translation: a Windows language identifier and a code page.
struct Translation
{
    uint16_t language;
    uint16_t codePage;
};

struct StringValue
{
    const char16_t* key;
    const char16_t* text;
};

struct StringTable
{
    Translation translation;
    const StringValue* values;
    uint32_t valueCount;
};

struct VersionRecord
{
    // false: the record has no translation table at all.
    bool hasTranslationTable;
    const Translation* translations;
    uint32_t translationCount;
    const StringTable* tables;
    uint32_t tableCount;
};

} // namespace platform::version

// The running program's record, defined by the source the build generates for
// the program. Programs without one leave it undefined (see linux/ProgramModule.cpp).
extern "C" const platform::version::VersionRecord ql_program_version_record;
