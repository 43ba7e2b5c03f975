#pragma once
// Wide framework text from and to the UTF-8 strings tests write and compare.
#include <ql/StringT.h>

#include <string>

namespace qltest {

inline QL::WString W(const std::string& utf8)
{
    return QL::WString(utf8.c_str());
}

inline std::string U8(const QL::WString& text)
{
    return QL::ToUTF8String(text);
}

} // namespace qltest
