#pragma once
// Forward declarations of the framework's strings. Wide text is UTF-16
// (char16_t) on every platform; narrow text is UTF-8.
namespace QL {

template <class C, class O>
class StringT;

using WString = StringT<char16_t, char>;  // the framework's wide string
using NString = StringT<char, char16_t>;  // the framework's narrow string

} // namespace QL
