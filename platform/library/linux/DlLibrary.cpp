// The library service on the dynamic linker.
#include "platform/library/Library.h"

#include <dlfcn.h>

namespace platform::library {

ModuleHandle Load(const std::string& absolutePath, std::string* error)
{
    if (absolutePath.empty() || absolutePath[0] != '/') {
        if (error)
            *error = "not an absolute path: \"" + absolutePath + "\"";
        return nullptr;
    }
    ModuleHandle module = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module && error) {
        const char* text = ::dlerror();
        *error = text ? text : "cannot load \"" + absolutePath + "\"";
    }
    return module;
}

void* FindSymbol(ModuleHandle module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return ::dlsym(module, name);
}

bool Free(ModuleHandle module)
{
    return module && ::dlclose(module) == 0;
}

} // namespace platform::library
