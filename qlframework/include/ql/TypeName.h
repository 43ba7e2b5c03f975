#pragma once
// Type names in the form the framework's diagnostics use ("class QL::LControl",
// "int"), the same whatever compiler built the program.
#include <string>
#include <type_traits>
#include <typeinfo>

namespace QL {

// Demangled name of a type, without any "class " prefix.
std::string DemangledName(const std::type_info& info);

// Name of a run-time type as diagnostics show it: class types read "class X".
std::string RuntimeTypeName(const std::type_info& info);

template <class T>
std::string TypeName()
{
    if constexpr (std::is_class_v<T>)
        return "class " + DemangledName(typeid(T));
    else
        return DemangledName(typeid(T));
}

} // namespace QL
