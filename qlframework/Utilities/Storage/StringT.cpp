#include <ql/StringT.h>

#include <ql/StringArrayT.h>

#include <ql/Exception.h>
#include <ql/UTF.h>
#include <ql/WideCRT.h>

#include <cstring>
#include <exception>
#include <string>

namespace QL {

namespace {

template <class C>
constexpr C kBlanks[] = {C(' '), C('\t'), C('\r'), C('\n'), C(0)};

// Throws bad_alloc for a length no string can have.
void CheckLength(uint64_t length)
{
    if (length > static_cast<uint64_t>(StringT<char16_t, char>::MaxLength))
        ThrowBadAlloc();
}

} // namespace

// ---- the empty buffer -----------------------------------------------------

template <class C, class O>
const ConstRCPtr<LIBuffer>& StringT<C, O>::EmptyBuffer() noexcept
{
    // Never destroyed: strings in global objects may outlive every static.
    static const ConstRCPtr<LIBuffer>* const empty = new ConstRCPtr<LIBuffer>(StringBuffer::Create(sizeof(C), 0, true));
    return *empty;
}

template <class C, class O>
const StringT<C, O>& StringT<C, O>::Empty()
{
    static const StringT* const empty = new StringT();
    return *empty;
}

template <class C, class O>
const StringT<C, O>& StringT<C, O>::Space()
{
    static const StringT* const space = new StringT(C(' '));
    return *space;
}

// ---- construction and assignment ------------------------------------------

template <class C, class O>
StringT<C, O>::StringT() noexcept : m_buffer(EmptyBuffer())
{
}

template <class C, class O>
StringT<C, O>::StringT(C character) : StringT()
{
    if (character != C(0))
        SetNormalText(&character, 1);
}

template <class C, class O>
StringT<C, O>::StringT(const StringT& other)
{
    if (!other.IsLocked()) {
        m_buffer = other.m_buffer;
    } else {
        m_buffer = EmptyBuffer();
        Assign(other.Data(), MaxLength);
    }
}

template <class C, class O>
StringT<C, O>::StringT(StringT&& other) noexcept
{
    if (!other.IsLocked()) {
        m_buffer = std::move(other.m_buffer);
        other.m_buffer = EmptyBuffer();
    } else {
        // A locked buffer stays with its holder, who may be writing into it.
        m_buffer = EmptyBuffer();
        try {
            Assign(other.Data(), MaxLength);
        } catch (...) {
            std::terminate();
        }
    }
}

template <class C, class O>
StringT<C, O>::StringT(const C* text) : StringT()
{
    Assign(text, MaxLength);
}

template <class C, class O>
StringT<C, O>::StringT(const C* text, int32_t maxLength) : StringT()
{
    Assign(text, maxLength);
}

template <class C, class O>
StringT<C, O>::StringT(const O* text) : StringT()
{
    AssignConverted(*this, text, -1);
}

template <class C, class O>
StringT<C, O>::StringT(const Other& other) : StringT()
{
    // With its NUL, so that a trailing lone surrogate converts like any other.
    AssignConverted(*this, other.c_str(), -1);
}

template <class C, class O>
StringT<C, O>::StringT(const ConstRCPtr<LIBuffer>& buffer) : StringT()
{
    if (!buffer)
        return;
    const uint32_t bytes = buffer->GetSize();
    const size_t units = bytes / sizeof(C);
    const C* const text = reinterpret_cast<const C*>(buffer->GetBytes());
    if (units == 0 || text == nullptr)
        return;
    const size_t n = StrNLen(text, units);
    if (n == 0)
        return;  // the shared empty buffer, never an outside one
    // An unlocked string's buffer holds exactly its text and one NUL.
    if (n + 1 == units && bytes % sizeof(C) == 0 && buffer->IsShareable()) {
        m_buffer = buffer;
        return;
    }
    CheckLength(n);
    SetNormalText(text, n);
}

template <class C, class O>
StringT<C, O>::~StringT() = default;

template <class C, class O>
StringT<C, O>& StringT<C, O>::operator=(const StringT& other)
{
    if (this == &other)
        return *this;
    if (IsLocked())
        Assign(other.Data(), MaxLength);
    else if (!other.IsLocked())
        m_buffer = other.m_buffer;
    else
        SetNormalText(other.Data(), StrLen(other.Data()));
    return *this;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::operator=(StringT&& other) noexcept
{
    if (this == &other)
        return *this;
    try {
        if (IsLocked() || other.IsLocked()) {
            *this = static_cast<const StringT&>(other);
        } else {
            m_buffer = std::move(other.m_buffer);
            other.m_buffer = EmptyBuffer();
        }
    } catch (...) {
        std::terminate();
    }
    return *this;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::operator=(const C* text)
{
    Assign(text, MaxLength);
    return *this;
}

template <class C, class O>
void StringT<C, O>::SetNormalText(const C* text, size_t n)
{
    CheckLength(n);
    ConstRCPtr<LIBuffer> buffer = StringBuffer::Create(static_cast<uint32_t>((n + 1) * sizeof(C)), 0, true);
    if (n > 0)
        std::memcpy(buffer->GetBytes(), text, n * sizeof(C));
    m_buffer = std::move(buffer);
}

template <class C, class O>
QLRESULT StringT<C, O>::Assign(const C* text, int32_t maxLength)
{
    if (!text || maxLength == 0 || text[0] == C(0)) {
        Clear();
        return S_OK;
    }
    // The bound is read as an unsigned count, as Mid passes it.
    const size_t bound = static_cast<uint32_t>(maxLength);
    size_t n = StrNLen(text, bound < size_t(MaxLength) ? bound : size_t(MaxLength));
    if (!IsLocked()) {
        SetNormalText(text, n);
        return S_OK;
    }
    // A locked buffer keeps its size: the text is cut to fit rather than
    // written past the end of the block.
    const size_t capacity = Units();
    QLRESULT result = S_OK;
    if (n > capacity - 1) {
        n = WholeCharacterPrefix(text, n, capacity - 1);
        result = S_FALSE;
    }
    C* data = Data();
    std::memmove(data, text, n * sizeof(C));  // the text may lie in this very buffer
    data[n] = C(0);
    return result;
}

template <class C, class O>
void StringT<C, O>::Clear()
{
    if (IsLocked())
        Data()[0] = C(0);
    else
        m_buffer = EmptyBuffer();
}

template <class C, class O>
int32_t StringT<C, O>::GetLength() const noexcept
{
    if (!IsLocked())
        return static_cast<int32_t>(Units()) - 1;
    return static_cast<int32_t>(StrNLen(Data(), Units()));
}

// ---- locking ----------------------------------------------------------------

template <class C, class O>
C* StringT<C, O>::Lock(int32_t capacity)
{
    if (IsLocked() || capacity < 0)
        return nullptr;
    const uint32_t k = capacity != 0 ? static_cast<uint32_t>(capacity) : static_cast<uint32_t>(GetLength()) + 1;
    const uint32_t bytes = k * sizeof(C);
    // The shared empty buffer is always copied, even when this string happens
    // to be its only holder: it must never be written.
    if (m_buffer->GetRefCount() > 1 || m_buffer.Get() == EmptyBuffer().Get()) {
        ConstRCPtr<LIBuffer> copy = m_buffer->CreateResizedCopy(bytes, 0);
        if (!copy)
            throw Exception<std::runtime_error>(
                ComposeExceptionText(ExceptionKind::Runtime, "", "QL::StringT<wchar_t,char>::Lock",
                                     "qlframework\\utilities\\Storage/StringT", 760));
        m_buffer = std::move(copy);
    }
    LIBuffer* buffer = m_buffer.GetRaw();
    const uint32_t oldSize = buffer->GetSize();
    buffer->SetSize(bytes);
    // Marked locked only once the resize has succeeded: a failed one leaves
    // the string unlocked and unchanged.
    buffer->SetUnshareable(true);
    if (bytes > oldSize)
        std::memset(buffer->GetBytes() + oldSize, 0, bytes - oldSize);
    C* data = Data();
    data[k - 1] = C(0);
    return data;
}

template <class C, class O>
int32_t StringT<C, O>::Unlock()
{
    if (!IsLocked())
        return 1;
    const size_t n = StrNLen(Data(), Units());
    if (n > 0) {
        LIBuffer* buffer = m_buffer.GetRaw();
        buffer->SetUnshareable(false);
        buffer->SetSize(static_cast<uint32_t>((n + 1) * sizeof(C)));
    } else {
        m_buffer = EmptyBuffer();
    }
    return 0;
}

// ---- comparison -------------------------------------------------------------

template <class C, class O>
bool StringT<C, O>::operator==(const StringT& other) const noexcept
{
    return SharesBufferWith(other) || *this == other.Data();
}

template <class C, class O>
bool StringT<C, O>::operator==(const C* text) const noexcept
{
    if (!text || text[0] == C(0))
        return IsEmpty();
    return StrCmp(Data(), text) == 0;
}

template <class C, class O>
bool StringT<C, O>::operator==(const O* text) const
{
    const StringT converted(text);
    return SharesBufferWith(converted) || *this == converted.Data();
}

template <class C, class O>
bool StringT<C, O>::operator<(const StringT& other) const noexcept
{
    return !SharesBufferWith(other) && StrCmp(Data(), other.Data()) < 0;
}

template <class C, class O>
int StringT<C, O>::Compare(const StringT& other, bool caseSensitive) const noexcept
{
    if (SharesBufferWith(other))
        return 0;
    return caseSensitive ? StrCmp(Data(), other.Data()) : StrICmp(Data(), other.Data());
}

// ---- search -------------------------------------------------------------------

template <class C, class O>
int32_t StringT<C, O>::Find(const StringT& sub, int32_t start) const noexcept
{
    const int32_t length = GetLength();
    if (start < 0)
        start = 0;
    if (start > length)
        return -1;
    const C* text = Data();
    const C* found = StrStr(text + start, sub.Data());
    return found ? static_cast<int32_t>(found - text) : -1;
}

template <class C, class O>
int32_t StringT<C, O>::Find(C character, int32_t start) const noexcept
{
    if (character == C(0))
        return -1;
    const int32_t length = GetLength();
    if (start < 0)
        start = 0;
    if (start >= length)
        return -1;
    const C* text = Data();
    const C* found = StrChr(text + start, character);
    return found ? static_cast<int32_t>(found - text) : -1;
}


template <class C, class O>
int32_t StringT<C, O>::ReverseFind(C character) const noexcept
{
    if (character == C(0))
        return -1;
    const C* text = Data();
    const C* found = StrRChr(text, character);
    return found ? static_cast<int32_t>(found - text) : -1;
}


// ---- substrings -----------------------------------------------------------------

template <class C, class O>
StringT<C, O> StringT<C, O>::Mid(int32_t start, int32_t count) const
{
    const int64_t n = GetLength();
    int64_t s = start;
    int64_t c = count;
    if (s < 0) {
        s += n;
        if (s < 0) {
            // A window that starts before the text keeps only its part inside;
            // one that ends before the text is empty.
            c = count < 0 ? -1 : (c + s > 0 ? c + s : 0);
            s = 0;
        }
    }
    if (s >= n || c == 0)
        return StringT();
    if (c < 0 || s + c > n)
        c = n - s;
    return StringT(Data() + s, static_cast<int32_t>(c));
}

template <class C, class O>
StringT<C, O> StringT<C, O>::Mid(int32_t start) const
{
    const int64_t count = int64_t(GetLength()) - start;
    return Mid(start, count > MaxLength ? MaxLength : static_cast<int32_t>(count));
}

// ---- building -------------------------------------------------------------------

template <class C, class O>
StringT<C, O>& StringT<C, O>::Append(const StringT& other)
{
    const int32_t m = other.GetLength();
    if (m <= 0)
        return *this;
    const int32_t n = GetLength();
    CheckLength(uint64_t(n) + uint64_t(m));
    const uint32_t total = static_cast<uint32_t>(n + m + 1);
    const bool wasLocked = IsLocked();
    // Keep the appended text alive and unmoved: it may be this very string.
    const StringT source(other.IsLocked() ? StringT(other.Data(), m) : other);
    C* target;
    if (wasLocked) {
        m_buffer.GetRaw()->SetSize(total * sizeof(C));
        target = Data();
        target[n + m] = C(0);
    } else {
        target = Lock(static_cast<int32_t>(total));
    }
    std::memcpy(target + n, source.Data(), size_t(m) * sizeof(C));
    if (!wasLocked)
        Unlock();
    return *this;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::Append(C character)
{
    Insert(GetLength(), &character, 1);
    return *this;
}


template <class C, class O>
QLRESULT StringT<C, O>::Insert(int32_t position, const StringT& text)
{
    const int32_t n = GetLength();
    if (static_cast<uint32_t>(position) > static_cast<uint32_t>(n))
        return E_INVALIDARG;
    if (position == n)
        Append(text);
    else if (position == 0)
        *this = text + *this;
    else
        *this = Left(position) + text + Mid(position);
    return S_OK;
}

template <class C, class O>
QLRESULT StringT<C, O>::Insert(int32_t position, const C* text, int32_t count)
{
    // Reads no further than count characters: the text need not end in a NUL
    // when it is at least that long (a single character, for one).
    const bool part = count >= 0 && count < MaxLength;
    return Insert(position, StringT(text, part ? count : MaxLength));
}

template <class C, class O>
QLRESULT StringT<C, O>::Insert(int32_t position, const char* utf8)
    requires std::is_same_v<C, char16_t>
{
    return Insert(position, StringT(utf8));
}

template <class C, class O>
QLRESULT StringT<C, O>::Remove(int32_t start, int32_t count)
{
    const int32_t n = GetLength();
    if (static_cast<uint32_t>(start) > static_cast<uint32_t>(n))
        return E_INVALIDARG;
    if (count < 0 || int64_t(start) + count > n)
        count = n - start;
    if (count == 0)
        return S_OK;
    *this = Left(start) + Mid(start + count);
    return S_OK;
}

template <class C, class O>
void StringT<C, O>::ReplaceCharacters(const C* set, C replacement)
{
    if (replacement == C(0) || !set || set[0] == C(0))
        return;
    const size_t n = static_cast<size_t>(GetLength());
    std::basic_string<C> text(Data(), n);
    bool changed = false;
    for (size_t i = StrCSpn(text.c_str(), set); i < n; i += 1 + StrCSpn(text.c_str() + i + 1, set)) {
        text[i] = replacement;
        changed = true;
    }
    if (changed)
        Assign(text.c_str(), MaxLength);
}

template <class C, class O>
StringT<C, O> StringT<C, O>::ToUpper() const
{
    std::basic_string<C> text(Data(), static_cast<size_t>(GetLength()));
    for (C& c : text)
        c = ToUpperChar(c);
    return StringT(text.c_str());
}

template <class C, class O>
StringT<C, O> StringT<C, O>::ToLower() const
{
    std::basic_string<C> text(Data(), static_cast<size_t>(GetLength()));
    for (C& c : text)
        c = ToLowerChar(c);
    return StringT(text.c_str());
}

template <class C, class O>
StringT<C, O> StringT<C, O>::TrimLeft(const C* set) const
{
    if (!set)
        set = kBlanks<C>;
    const size_t k = StrSpn(Data(), set);
    // A text of set characters only is left as it is.
    if (k == 0 || Data()[k] == C(0))
        return *this;
    return StringT(Data() + k);
}

template <class C, class O>
StringT<C, O> StringT<C, O>::TrimRight(const C* set) const
{
    if (!set)
        set = kBlanks<C>;
    size_t n = static_cast<size_t>(GetLength());
    const size_t length = n;
    while (n > 0 && StrChr(set, Data()[n - 1]))
        --n;
    if (n == length)
        return *this;
    return StringT(Data(), static_cast<int32_t>(n));
}

template <class C, class O>
StringArrayT<C, O> StringT<C, O>::Split(const C* separators, int32_t maxCount) const
{
    StringArrayT<C, O> parts;
    const C* text = Data();
    const int32_t length = GetLength();
    if (!separators || separators[0] == C(0) || StrCSpn(text, separators) == size_t(length)) {
        parts.AddItem(*this);  // no separator: one part, the whole text (empty included)
        return parts;
    }
    int32_t at = 0;
    while (at < length) {
        if (maxCount > 0 && parts.GetCount() + 1 == uint32_t(maxCount)) {
            parts.AddItem(StringT(text + at));  // the last part takes the rest
            break;
        }
        const int32_t k = static_cast<int32_t>(StrCSpn(text + at, separators));
        parts.AddItem(k > 0 ? StringT(text + at, k) : StringT());
        at += k + 1;  // a separator at the very end leaves nothing to add
    }
    return parts;
}

// ---- numbers -------------------------------------------------------------------

template <class C, class O>
float StringT<C, O>::ToFloat() const noexcept
{
    return static_cast<float>(StrToDouble(Data()));
}

template <class C, class O>
int32_t StringT<C, O>::ToInt() const noexcept
{
    return StrToInt(Data());
}

template <class C, class O>
StringT<C, O> StringT<C, O>::FromFixedPoint(int32_t value, int32_t decimals)
{
    static constexpr C kD[] = {C('%'), C('d'), C(0)};
    if (decimals <= 0)
        return Format(kD, value);
    // The sign stays in front of the point: -5 with 2 decimals is "-.05".
    const bool negative = value < 0;
    const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    static constexpr C kU[] = {C('%'), C('u'), C(0)};
    StringT digits = Format(kU, magnitude);
    std::basic_string<C> text(digits.c_str());
    if (text.size() < static_cast<size_t>(decimals))
        text.insert(0, static_cast<size_t>(decimals) - text.size(), C('0'));
    text.insert(text.size() - static_cast<size_t>(decimals), 1, C('.'));
    if (negative)
        text.insert(0, 1, C('-'));
    return StringT(text.c_str());
}

template <class C, class O>
StringT<C, O> StringT<C, O>::FromDouble(double value, int32_t decimals)
{
    static constexpr C kLf[] = {C('%'), C('l'), C('f'), C(0)};
    if (decimals < 0)
        return Format(kLf, value);
    static constexpr C kBuild[] = {C('%'), C('%'), C('.'), C('%'), C('d'), C('l'), C('f'), C(0)};
    const StringT format = Format(kBuild, decimals);
    return Format(format.c_str(), value);
}

// ---- formatting and conversion -------------------------------------------------------

template <class C, class O>
void StringT<C, O>::AssignFormatted(const C* format, const FormatArg* args, size_t count)
{
    if (!format) {
        Clear();
        return;
    }
    const std::basic_string<C> text = FormatText(format, args, count, MaxFormatLength);
    Assign(text.c_str(), MaxLength);
}

template <class C, class O>
QLRESULT StringT<C, O>::AssignUTF8(const char* text, int32_t length)
    requires std::is_same_v<C, char16_t>
{
    // Some compilers instantiate constrained members for the narrow string too.
    if constexpr (IsWide) {
        if (!text || text[0] == 0 || length == 0) {
            Clear();
            return S_OK;
        }
        const size_t bound = static_cast<uint32_t>(length);
        return AssignConverted(*this, text,
                               static_cast<int32_t>(StrNLen(text, bound < size_t(MaxLength) ? bound : size_t(MaxLength))));
    } else {
        return E_NOTIMPL;
    }
}

template <class C, class O>
typename StringT<C, O>::Other StringT<C, O>::ToUTF8() const
    requires std::is_same_v<C, char16_t>
{
    return Other(*this);
}

template <class C, class O>
QLRESULT StringT<C, O>::AssignConverted(StringT& target, const O* text, int32_t length)
{
    if (!text || text[0] == O(0) || length == 0) {
        target.Clear();
        return S_OK;
    }
    // Sizes in size_t: four bytes per UTF-16 unit overflow 32 bits for long texts.
    const size_t n = length < 0 ? StrNLen(text, size_t(MaxLength)) + 1 : static_cast<size_t>(length);
    size_t units;
    if constexpr (IsWide)
        units = n + 1;
    else
        units = 4 * n + 1;
    CheckLength(units);

    ConstRCPtr<LIBuffer> buffer = StringBuffer::Create(static_cast<uint32_t>(units * sizeof(C)), 0, true);
    C* out = reinterpret_cast<C*>(buffer->GetBytes());
    C* cursor = out;
    const O* source = text;
    ConversionResult result;
    if constexpr (IsWide)
        result = UTF8ToUTF16(source, text + n, cursor, out + units, lenientConversion);
    else
        result = UTF16ToUTF8(source, text + n, cursor, out + units, lenientConversion);
    out[units - 1] = C(0);
    const size_t converted = StrNLen(out, units);

    if (target.IsLocked()) {
        // A locked buffer is kept: its holder may be writing into it.
        target.Assign(out, static_cast<int32_t>(converted));
    } else if (converted == 0) {
        target.m_buffer = EmptyBuffer();
    } else {
        buffer.GetRaw()->SetSize(static_cast<uint32_t>((converted + 1) * sizeof(C)));
        target.m_buffer = std::move(buffer);
    }
    return result == conversionOK ? S_OK : E_FAIL;
}

WString StringToString(const WString& text)
{
    return text;
}

std::string ToUTF8String(const WString& text)
{
    return std::string(text.ToUTF8().View());
}

template class StringT<char16_t, char>;
template class StringT<char, char16_t>;

} // namespace QL
