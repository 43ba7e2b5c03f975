#pragma once
// Loading a shared library at run time and finding its exports, as the
// framework loads its ini-file library.
//
// Contract:
// - A library is loaded only by an absolute path. A relative path or a bare
//   name is refused without touching the file system, so the dynamic
//   linker's search order (LD_LIBRARY_PATH, the cache, the current folder)
//   can never pick another file than the one meant.
// - Symbols are resolved at load (a library with an unresolved symbol is not
//   loaded) and stay private to the library: they never satisfy another
//   library's references.
// - Loading the same path twice gives the same module, counted: each Load
//   needs its Free. After the last Free the module's addresses must not be
//   used.
// - Any thread; the loader itself serialises.
#include <string>

namespace platform::library {

using ModuleHandle = void*;

// The module, or null when the path is not absolute or the file cannot be
// loaded; `error` (optional) then says why.
ModuleHandle Load(const std::string& absolutePath, std::string* error = nullptr);

// The address of an exported name; null when the module does not export it.
void* FindSymbol(ModuleHandle module, const char* name);

// Drops one load of the module; false when the loader refuses (or null).
bool Free(ModuleHandle module);

} // namespace platform::library
