#pragma once
// The framework's strings: QL::WString (UTF-16, char16_t) and QL::NString
// (UTF-8, char). A string is one smart pointer to a reference-counted
// character buffer. Copies share the buffer; a shared buffer is never
// written. A buffer is either
//   normal: shareable, exactly length + 1 characters, NUL last; or
//   locked: unshareable, held by one string only, the capacity asked of Lock,
//           the text ending at the first NUL.
// Lengths, indexes and counts are signed 32-bit and count code units (UTF-16
// units in the wide string, bytes in the narrow one).
#include <ql/Buffer.h>
#include <ql/Format.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/StringFwd.h>

#include <cstddef>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace QL {

template <class C, class O>
class StringArrayT;

// The character buffer behind every string.
using StringBuffer = LBufferT<1, 128, 8, char*, &GetSystemAllocator>;

template <class C, class O>
class StringT
{
    static_assert((std::is_same_v<C, char16_t> && std::is_same_v<O, char>) ||
                      (std::is_same_v<C, char> && std::is_same_v<O, char16_t>),
                  "strings are UTF-16 with UTF-8 as the other encoding, or the reverse");

public:
    using Char = C;
    using OtherChar = O;
    using Other = StringT<O, C>;
    static constexpr bool IsWide = std::is_same_v<C, char16_t>;

    // Longest text taken from a NUL-terminated character string.
    static constexpr int32_t MaxLength = 0x7FFFFFFE;
    // Longest output of Format and AssignFormat.
    static constexpr int32_t MaxFormatLength = 16383;

    StringT() noexcept;
    // One character; the character 0 gives the empty string.
    explicit StringT(C character);
    StringT(const StringT& other);
    StringT(StringT&& other) noexcept;
    StringT(const C* text);
    StringT(const C* text, int32_t maxLength);
    // The other encoding, converted (UTF-8 <-> UTF-16, lenient); the text
    // before an ill-formed sequence is kept.
    StringT(const O* text);
    StringT(const Other& other);
    // Over a counted buffer of characters (a narrow string over a byte
    // buffer): the text runs to the first NUL, or to the buffer's end when it
    // has none. The buffer itself is shared when the string can hold it as
    // its own (it is shareable and its first NUL is its last character);
    // otherwise the text is copied. A null or empty buffer gives "".
    explicit StringT(const ConstRCPtr<LIBuffer>& buffer);
    virtual ~StringT();

    StringT& operator=(const StringT& other);
    StringT& operator=(StringT&& other) noexcept;
    StringT& operator=(const C* text);

    // At most maxLength characters of text (fewer when a NUL comes first).
    // Into a locked buffer the text is cut to its capacity less one; the
    // result is then S_FALSE, else S_OK.
    QLRESULT Assign(const C* text, int32_t maxLength = MaxLength);
    // At most `length` bytes of UTF-8 text; S_OK or E_FAIL (the converted
    // prefix is kept).
    QLRESULT AssignUTF8(const char* text, int32_t length)
        requires std::is_same_v<C, char16_t>;
    void Clear();

    // printf-style formatting, type-checked (see <ql/Format.h>); at most
    // MaxFormatLength characters, longer output is cut.
    template <class... Args>
    static StringT Format(const C* format, const Args&... args)
    {
        StringT result;
        result.AssignFormat(format, args...);
        return result;
    }
    template <class... Args>
    void AssignFormat(const C* format, const Args&... args)
    {
        if constexpr (sizeof...(Args) == 0) {
            AssignFormatted(format, nullptr, 0);
        } else {
            const FormatArg captured[] = {FormatDetail::Capture(args)...};
            AssignFormatted(format, captured, sizeof...(Args));
        }
    }

    int32_t GetLength() const noexcept;
    bool IsEmpty() const noexcept { return Data()[0] == C(0); }
    // No range check: the caller keeps 0 <= index < length.
    C GetAt(int32_t index) const noexcept { return Data()[index]; }
    // The characters; valid while the string keeps its buffer.
    operator const C*() const noexcept { return Data(); }
    const C* c_str() const noexcept { return Data(); }
    std::basic_string_view<C> View() const noexcept { return {Data(), static_cast<size_t>(GetLength())}; }

    // Writable characters for up to capacity - 1 characters and a NUL
    // (capacity 0: length + 1). Null when the string is locked already or the
    // capacity is negative. Throws when a private copy cannot be made.
    C* Lock(int32_t capacity = 0);
    // Ends a Lock: the buffer becomes normal, trimmed to the text. 0, or 1
    // when the string was not locked.
    int32_t Unlock();
    bool IsLocked() const noexcept { return !m_buffer->IsShareable(); }

    // Case-sensitive; a null or empty text equals exactly the empty string.
    bool operator==(const StringT& other) const noexcept;
    bool operator==(const C* text) const noexcept;
    bool operator==(const O* text) const;
    bool operator!=(const StringT& other) const noexcept { return !(*this == other); }
    bool operator!=(const C* text) const noexcept { return !(*this == text); }
    bool operator!=(const O* text) const { return !(*this == text); }
    // Ordinal: by unsigned code unit, a proper prefix first.
    bool operator<(const StringT& other) const noexcept;
    // -1, 0 or 1: ordinal when caseSensitive, else with ASCII letters folded.
    int Compare(const StringT& other, bool caseSensitive) const noexcept;

    // Index of the first occurrence at or after start, -1 when none; an empty
    // sub is found at start. A negative start searches from 0.
    int32_t Find(const StringT& sub, int32_t start = 0) const noexcept;
    int32_t Find(C character, int32_t start = 0) const noexcept;
    // A narrow (UTF-8) character; only ASCII can be found in wide text.
    // (Templates, so that the narrow string, whose own characters are char,
    // never gets a second member of the same signature.)
    template <std::same_as<char> N>
        requires std::is_same_v<C, char16_t>
    int32_t Find(N character, int32_t start = 0) const noexcept
    {
        // A lone byte of a multi-byte UTF-8 character is no character at all.
        return static_cast<unsigned char>(character) >= 0x80 ? -1 : Find(static_cast<C>(character), start);
    }
    int32_t ReverseFind(C character) const noexcept;
    template <std::same_as<char> N>
        requires std::is_same_v<C, char16_t>
    int32_t ReverseFind(N character) const noexcept
    {
        return static_cast<unsigned char>(character) >= 0x80 ? -1 : ReverseFind(static_cast<C>(character));
    }

    // count characters from start; a negative start counts from the end, a
    // negative count runs to the end; out of range gives what lies inside.
    StringT Mid(int32_t start, int32_t count) const;
    StringT Mid(int32_t start) const;
    StringT Left(int32_t count) const { return Mid(0, count); }
    StringT Right(int32_t count) const { return Mid(count == INT32_MIN ? INT32_MAX : -count, count); }

    // Grows in place when this string holds its buffer alone.
    StringT& Append(const StringT& other);
    StringT& Append(C character);
    template <std::same_as<char> N>
        requires std::is_same_v<C, char16_t>
    StringT& Append(N character)
    {
        const char text[2] = {character, 0};
        Insert(GetLength(), text);
        return *this;
    }
    StringT& operator+=(const StringT& other) { return Append(other); }
    StringT& operator+=(C character) { return Append(character); }
    friend StringT operator+(const StringT& a, const StringT& b)
    {
        StringT result(a);
        result.Append(b);
        return result;
    }

    // E_INVALIDARG, changing nothing, for a position beyond the end.
    QLRESULT Insert(int32_t position, const StringT& text);
    // The first count characters of text (all when count is not below its length).
    QLRESULT Insert(int32_t position, const C* text, int32_t count);
    QLRESULT Insert(int32_t position, const char* utf8)
        requires std::is_same_v<C, char16_t>;
    // Removes count characters from start (a negative count: to the end).
    // E_INVALIDARG, changing nothing, for a start beyond the end.
    QLRESULT Remove(int32_t start, int32_t count = -1);

    // Every character that occurs in set becomes replacement (0: no change).
    void ReplaceCharacters(const C* set, C replacement);

    // New strings with ASCII letters mapped.
    StringT ToUpper() const;
    StringT ToLower() const;

    // set null: space, tab, carriage return and line feed. TrimLeft leaves a
    // text made only of set characters unchanged; TrimRight empties it.
    StringT TrimLeft(const C* set = nullptr) const;
    StringT TrimRight(const C* set = nullptr) const;
    StringT Trim() const { return TrimLeft().TrimRight(); }

    // Parts between characters of the separator set: a text without one is
    // one part, two separators in a row give an empty part, a separator at
    // the end adds none. maxCount > 0 caps the parts, the last taking the rest.
    StringArrayT<C, O> Split(const C* separators, int32_t maxCount = -1) const;

    // The leading number (_wtof / _wtoi); 0 when there is none.
    float ToFloat() const noexcept;
    int32_t ToInt() const noexcept;
    // value / 10^decimals as text without a leading 0 ("%d" for decimals <= 0).
    static StringT FromFixedPoint(int32_t value, int32_t decimals);
    // "%lf" for negative decimals, else "%.<decimals>lf".
    static StringT FromDouble(double value, int32_t decimals);

    Other ToUTF8() const
        requires std::is_same_v<C, char16_t>;

    // Fills target from text in the other encoding; length -1: up to and
    // including the NUL. S_OK, or E_FAIL with the text before the fault kept.
    static QLRESULT AssignConverted(StringT& target, const O* text, int32_t length);

    // The process-wide empty string and the one holding a single space.
    static const StringT& Empty();
    static const StringT& Space();

    // The character buffer, for code that must know whether two strings share.
    const ConstRCPtr<LIBuffer>& GetCharacterBuffer() const noexcept { return m_buffer; }

private:
    C* Data() const noexcept { return reinterpret_cast<C*>(m_buffer->GetBytes()); }
    uint32_t Units() const noexcept { return m_buffer->GetSize() / sizeof(C); }
    bool SharesBufferWith(const StringT& other) const noexcept { return m_buffer.Get() == other.m_buffer.Get(); }
    void AssignFormatted(const C* format, const FormatArg* args, size_t count);
    // A new normal buffer holding n characters of text.
    void SetNormalText(const C* text, size_t n);

    static const ConstRCPtr<LIBuffer>& EmptyBuffer() noexcept;

    ConstRCPtr<LIBuffer> m_buffer;
};


// The text function of the stringable text wrapper: a copy of the string.
WString StringToString(const WString& text);

// Wide text as a standard UTF-8 string, for logs and the standard library.
std::string ToUTF8String(const WString& text);

extern template class StringT<char16_t, char>;
extern template class StringT<char, char16_t>;

} // namespace QL

template <class C, class O>
struct std::hash<QL::StringT<C, O>> {
    size_t operator()(const QL::StringT<C, O>& s) const noexcept { return std::hash<std::basic_string_view<C>>()(s.View()); }
};

// Split returns an array of strings; users of StringT get it too.
#include <ql/StringArrayT.h>
