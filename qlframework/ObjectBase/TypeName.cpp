#include <ql/TypeName.h>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace QL {

std::string DemangledName(const std::type_info& info)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                                std::free);
    return (status == 0 && name) ? std::string(name.get()) : std::string(info.name());
}

std::string RuntimeTypeName(const std::type_info& info)
{
    // Run-time names asked for here are those of objects, which are classes.
    return "class " + DemangledName(info);
}

} // namespace QL
