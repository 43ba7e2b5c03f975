#pragma once
// printf-style formatting that checks every argument against its conversion.
// The format text may come from a string table or a file, so it is never
// trusted: a conversion only ever reads an argument that was passed and has a
// matching kind. A conversion without an argument writes "%!d(MISSING)", one
// whose argument is of another kind writes "%!d(BADTYPE)" (with its own
// conversion letter), and the text goes on; surplus arguments are ignored.
//
// Conversions: d i u o x X c s S e E f F g G a A p %, the flags - + space # 0,
// width and precision (also as *), and the length modifiers h hh l ll L j z t
// w I I32 I64. The length of an integer comes from the argument itself; h and
// hh narrow it as printf does. In either character width %s, %S, %hs, %ls and
// %ws take any string argument, converted to the format's encoding (in a wide
// format %s takes a wide string, as on Windows, and a narrow one is read as
// UTF-8). A null text pointer prints "(null)". Floating-point numbers always
// use "." as the decimal point. A conversion that is not known (%n included)
// is copied as text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace QL {

template <class C, class O>
class StringT;

// One captured argument; texts are borrowed and must outlive the call.
struct FormatArg
{
    enum class Kind : uint8_t { Signed, Unsigned, Double, Text8, Text16, Pointer };

    Kind kind = Kind::Signed;
    uint8_t bits = 32;  // width of an integer argument
    union {
        int64_t i;
        uint64_t u;
        double d;
        const void* p;
    };
    const char* text8 = nullptr;
    const char16_t* text16 = nullptr;
    size_t length = 0;  // of a text; ignored when the pointer is null

    FormatArg() : i(0) {}
};

namespace FormatDetail {

// Texts given by pointer (arrays decay to these); null prints "(null)".
inline FormatArg CaptureText(const char* text)
{
    FormatArg arg;
    arg.kind = FormatArg::Kind::Text8;
    arg.text8 = text;
    arg.length = text ? std::char_traits<char>::length(text) : 0;
    return arg;
}
inline FormatArg CaptureText(const char16_t* text)
{
    FormatArg arg;
    arg.kind = FormatArg::Kind::Text16;
    arg.text16 = text;
    arg.length = text ? std::char_traits<char16_t>::length(text) : 0;
    return arg;
}

template <class T>
FormatArg Capture(const T& value)
{
    using V = std::remove_cv_t<std::decay_t<T>>;
    FormatArg arg;
    if constexpr (std::is_same_v<V, bool>) {
        arg.kind = FormatArg::Kind::Signed;
        arg.i = value ? 1 : 0;
    } else if constexpr (std::is_enum_v<V>) {
        return Capture(static_cast<std::underlying_type_t<V>>(value));
    } else if constexpr (std::is_integral_v<V>) {
        arg.bits = static_cast<uint8_t>(sizeof(V) < 4 ? 32 : sizeof(V) * 8);  // promoted as printf does
        if constexpr (std::is_signed_v<V> && !std::is_same_v<V, char16_t> && !std::is_same_v<V, char32_t>) {
            arg.kind = FormatArg::Kind::Signed;
            arg.i = static_cast<int64_t>(value);
        } else {
            arg.kind = FormatArg::Kind::Unsigned;
            arg.u = static_cast<uint64_t>(value);
        }
    } else if constexpr (std::is_floating_point_v<V>) {
        arg.kind = FormatArg::Kind::Double;
        arg.d = static_cast<double>(value);
    } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*> ||
                         std::is_same_v<V, const char16_t*> || std::is_same_v<V, char16_t*>) {
        return CaptureText(value);
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
        arg.kind = FormatArg::Kind::Text8;
        arg.text8 = value.data();
        arg.length = value.size();
    } else if constexpr (std::is_same_v<V, std::u16string> || std::is_same_v<V, std::u16string_view>) {
        arg.kind = FormatArg::Kind::Text16;
        arg.text16 = value.data();
        arg.length = value.size();
    } else if constexpr (std::is_same_v<V, StringT<char, char16_t>>) {
        arg.kind = FormatArg::Kind::Text8;
        arg.text8 = value.c_str();
        arg.length = static_cast<size_t>(value.GetLength());
    } else if constexpr (std::is_same_v<V, StringT<char16_t, char>>) {
        arg.kind = FormatArg::Kind::Text16;
        arg.text16 = value.c_str();
        arg.length = static_cast<size_t>(value.GetLength());
    } else if constexpr (std::is_pointer_v<V> || std::is_null_pointer_v<V>) {
        arg.kind = FormatArg::Kind::Pointer;
        arg.p = static_cast<const void*>(value);
    } else {
        static_assert(sizeof(V) == 0, "this type cannot be formatted");
    }
    return arg;
}

} // namespace FormatDetail

// The formatted text, at most maxLength characters (cut before a character
// that would not fit whole).
std::u16string FormatText(const char16_t* format, const FormatArg* args, size_t count, size_t maxLength);
std::string FormatText(const char* format, const FormatArg* args, size_t count, size_t maxLength);

// Formats into a standard string (no length limit beyond memory).
template <class C, class... Args>
std::basic_string<C> FormatTo(const C* format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return FormatText(format, nullptr, 0, SIZE_MAX);
    } else {
        const FormatArg captured[] = {FormatDetail::Capture(args)...};
        return FormatText(format, captured, sizeof...(Args), SIZE_MAX);
    }
}

} // namespace QL
