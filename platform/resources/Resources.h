#pragma once
// A program's embedded resources, shaped after the calls a resource reader
// makes: find a resource of a module by name and type, take its size, and
// use its bytes in place (they are read-only static data that live as long
// as the program; they are never copied or freed).
//
// The build generates one module per program from the list that
// ql_add_resources() (cmake/QlResources.cmake) gives it; the program hands it
// to RegisterProgramModule() at the start of main(), before anything looks a
// resource up. Until then the program has no module and every lookup in it
// finds nothing. Tests build modules of their own and search them directly.
//
// Names and types: ASCII letters compare without regard to case (readers
// upper-case names before they look them up). "#128" is the numeric id 128:
// it matches "#128" and "#0128" but never the text name "128".
//
// Threads: lookups may run on any thread; registration is atomic.
#include <cstdint>
#include <string_view>

namespace platform::resources {

// One embedded file.
struct Resource
{
    const char16_t* type;        // "QLXML", "GDIPLUS", or a numeric id "#n"
    const char16_t* name;        // as listed, upper-cased; or "#n"
    const unsigned char* data;   // `size` bytes followed by one NUL byte not counted
    uint32_t size;
};

// A module: the table of a program's resources.
struct Module
{
    const char* name;  // for messages only
    const Resource* resources;
    uint32_t count;
};

// The resource of that name and type in the module; null when the module is
// null or holds no such resource (which is not an error).
const Resource* FindResource(const Module* module, std::u16string_view name, std::u16string_view type);

// The resource's size in bytes; 0 for null.
uint32_t SizeofResource(const Module* module, const Resource* resource);

// The first byte of the resource, in place; null for null.
const void* LockResource(const Resource* resource);

// The running program's module; null until registered.
const Module* GetProgramModule();

// Sets the running program's module (null: none) and returns the previous one.
const Module* RegisterProgramModule(const Module* module);

} // namespace platform::resources
