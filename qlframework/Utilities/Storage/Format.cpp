#include <ql/Format.h>

#include <ql/UTF.h>
#include <ql/WideCRT.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace QL {

namespace {

// Widths and precisions beyond this only pad text that the strings cut anyway.
constexpr size_t kMaxField = 16384;

struct Field
{
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
    int narrowBits = 0;  // h: 16, hh: 8
    char conversion = 0;
};

// Output with a length limit that never cuts a character in two.
template <class C>
class Output
{
public:
    explicit Output(size_t limit) : m_limit(limit) {}

    bool Full() const { return m_full; }
    std::basic_string<C>& Text() { return m_text; }

    void Put(const C* text, size_t n)
    {
        if (m_full)
            return;
        const size_t room = m_limit - m_text.size();
        if (n > room) {
            n = WholeCharacterPrefix(text, n, room);
            m_full = true;
        }
        m_text.append(text, n);
    }
    void Put(std::basic_string_view<C> text) { Put(text.data(), text.size()); }
    void Put(C c) { Put(&c, 1); }
    void Pad(C c, size_t n)
    {
        if (m_full)
            return;
        const size_t room = m_limit - m_text.size();
        if (n > room) {
            n = room;
            m_full = true;
        }
        m_text.append(n, c);
    }
    // ASCII text (numbers, markers).
    void PutAscii(std::string_view text)
    {
        if constexpr (sizeof(C) == 1) {
            Put(text.data(), text.size());
        } else {
            for (char c : text)
                Put(static_cast<C>(c));
        }
    }

private:
    std::basic_string<C> m_text;
    size_t m_limit;
    bool m_full = false;
};

// Text of any encoding into the output's encoding; an ill-formed unit or
// sequence becomes U+FFFD and the conversion goes on after it.
std::u16string ToUTF16(const char* text, size_t length)
{
    std::u16string out(length, u'\0');
    const char* source = text;
    const char* end = text + length;
    char16_t* target = out.data();
    while (source < end) {
        const ConversionResult result = UTF8ToUTF16(source, end, target, out.data() + out.size(), strictConversion);
        if (result == conversionOK)
            break;
        *target++ = u'\uFFFD';  // room: every byte gave at most one unit
        ++source;
    }
    out.resize(static_cast<size_t>(target - out.data()));
    return out;
}

std::string ToUTF8(const char16_t* text, size_t length)
{
    std::string out(length * 3, '\0');  // a unit never needs more than 3 bytes on its own
    const char16_t* source = text;
    const char16_t* end = text + length;
    char* target = out.data();
    while (source < end) {
        const ConversionResult result = UTF16ToUTF8(source, end, target, out.data() + out.size(), strictConversion);
        if (result == conversionOK)
            break;
        static constexpr char kReplacement[] = "\xEF\xBF\xBD";
        std::memcpy(target, kReplacement, 3);
        target += 3;
        ++source;
    }
    out.resize(static_cast<size_t>(target - out.data()));
    return out;
}

template <class C>
std::basic_string<C> TextOf(const FormatArg& arg)
{
    if constexpr (sizeof(C) == 2) {
        if (arg.kind == FormatArg::Kind::Text16)
            return std::u16string(arg.text16, arg.length);
        return ToUTF16(arg.text8, arg.length);
    } else {
        if (arg.kind == FormatArg::Kind::Text8)
            return std::string(arg.text8, arg.length);
        return ToUTF8(arg.text16, arg.length);
    }
}

bool IsInteger(const FormatArg& arg)
{
    return arg.kind == FormatArg::Kind::Signed || arg.kind == FormatArg::Kind::Unsigned;
}
bool IsText(const FormatArg& arg)
{
    return arg.kind == FormatArg::Kind::Text8 || arg.kind == FormatArg::Kind::Text16;
}

// The argument's bits as the conversion reads them: its own width, narrowed
// by h or hh; signed conversions sign-extend.
uint64_t IntegerBits(const FormatArg& arg, int narrowBits, bool asSigned, bool& negative)
{
    const int bits = narrowBits ? narrowBits : arg.bits;
    uint64_t raw = arg.u;
    if (bits < 64)
        raw &= (uint64_t(1) << bits) - 1;
    negative = asSigned && ((raw >> (bits - 1)) & 1);
    if (negative) {
        // Two's complement magnitude within `bits` (never 0: the top bit is set).
        const uint64_t mask = bits < 64 ? (uint64_t(1) << bits) - 1 : ~uint64_t(0);
        raw = ((~raw) + 1) & mask;
    }
    return raw;
}

// Pads `body` (after the `prefix` of sign and radix marks) to the width.
template <class C>
void PutField(Output<C>& out, const Field& field, std::string_view prefix, std::string_view body, bool zeroPadAllowed)
{
    const size_t length = prefix.size() + body.size();
    const size_t pad = field.width > length ? field.width - length : 0;
    if (field.left) {
        out.PutAscii(prefix);
        out.PutAscii(body);
        out.Pad(C(' '), pad);
    } else if (field.zero && zeroPadAllowed) {
        out.PutAscii(prefix);
        out.Pad(C('0'), pad);
        out.PutAscii(body);
    } else {
        out.Pad(C(' '), pad);
        out.PutAscii(prefix);
        out.PutAscii(body);
    }
}

template <class C>
void PutInteger(Output<C>& out, const Field& field, const FormatArg& arg)
{
    const char conv = field.conversion;
    const bool isSigned = conv == 'd' || conv == 'i';
    bool negative = false;
    const uint64_t value = IntegerBits(arg, field.narrowBits, isSigned, negative);
    const int base = (conv == 'o') ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;

    char digits[32];
    size_t count = 0;
    if (!(value == 0 && field.hasPrecision && field.precision == 0)) {
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, base);
        (void)ec;
        count = static_cast<size_t>(end - digits);
        if (conv == 'X')
            for (size_t i = 0; i < count; ++i)
                digits[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[i])));
    }
    std::string body;
    if (field.hasPrecision && field.precision > count)
        body.assign(field.precision - count, '0');
    body.append(digits, count);
    if (conv == 'o' && field.alternate && (body.empty() || body[0] != '0'))
        body.insert(0, 1, '0');

    std::string prefix;
    if (isSigned)
        prefix = negative ? "-" : field.plus ? "+" : field.space ? " " : "";
    if (field.alternate && value != 0 && base == 16)
        prefix += conv == 'X' ? "0X" : "0x";
    PutField(out, field, prefix, body, !field.hasPrecision);
}

template <class C>
void PutFloat(Output<C>& out, const Field& field, double value)
{
    const char conv = field.conversion;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(conv)));
    std::chars_format format = lower == 'f'   ? std::chars_format::fixed
                               : lower == 'e' ? std::chars_format::scientific
                               : lower == 'g' ? std::chars_format::general
                                              : std::chars_format::hex;
    // Enough for the longest fixed number (309 digits) and the precision.
    const size_t precision = field.hasPrecision ? field.precision : 6;
    std::string text(precision + 400, '\0');
    std::to_chars_result result;
    if (lower == 'a' && !field.hasPrecision) {
        result = std::to_chars(text.data(), text.data() + text.size(), value, format);
    } else if (lower == 'g' && field.alternate && std::isfinite(value)) {
        // '#' keeps the zeros that %g drops: choose the style as printf does,
        // from the exponent the number has at that many significant digits.
        const int significant = precision == 0 ? 1 : static_cast<int>(precision);
        result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific,
                               significant - 1);
        const std::string_view scientific(text.data(), static_cast<size_t>(result.ptr - text.data()));
        const size_t mark = scientific.find('e');  // "e+05", "e-05"
        int exponent = 0;
        std::from_chars(scientific.data() + mark + 2, result.ptr, exponent);
        if (scientific[mark + 1] == '-')
            exponent = -exponent;
        if (exponent >= -4 && exponent < significant)
            result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                                   significant - 1 - exponent);
    } else {
        result = std::to_chars(text.data(), text.data() + text.size(), value, format, static_cast<int>(precision));
    }
    text.resize(static_cast<size_t>(result.ptr - text.data()));

    std::string prefix;
    if (!text.empty() && text[0] == '-') {
        prefix = "-";
        text.erase(0, 1);
    } else if (field.plus) {
        prefix = "+";
    } else if (field.space) {
        prefix = " ";
    }
    const bool finite = text.find_first_of("in") == std::string::npos;  // "inf", "nan"
    if (lower == 'a' && finite)
        prefix += "0x";
    if (field.alternate && finite && text.find('.') == std::string::npos) {
        const size_t exponent = text.find_first_of(lower == 'a' ? "p" : "e");
        text.insert(exponent == std::string::npos ? text.size() : exponent, 1, '.');
    }
    if (conv >= 'A' && conv <= 'Z') {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : prefix)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    PutField(out, field, prefix, text, finite);
}

template <class C>
void PutCharacter(Output<C>& out, const Field& field, const FormatArg& arg)
{
    int64_t value = arg.i;
    if (arg.kind == FormatArg::Kind::Signed && value < 0 && value >= -128)
        value &= 0xFF;  // a negative char argument is its byte
    uint32_t cp = (value < 0 || value > 0x10FFFF) ? 0xFFFD : static_cast<uint32_t>(value);
    std::basic_string<C> text;
    if constexpr (sizeof(C) == 2) {
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            text.push_back(static_cast<C>(0xD800 + (cp >> 10)));
            text.push_back(static_cast<C>(0xDC00 + (cp & 0x3FF)));
        } else {
            text.push_back(static_cast<C>(cp));
        }
    } else {
        if (cp < 0x80) {
            text.push_back(static_cast<char>(cp));
        } else {
            const char16_t units[2] = {static_cast<char16_t>(cp > 0xFFFF ? 0xD800 + ((cp - 0x10000) >> 10) : cp),
                                       static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
            text = ToUTF8(units, cp > 0xFFFF ? 2 : 1);
        }
    }
    const size_t pad = field.width > text.size() ? field.width - text.size() : 0;
    if (!field.left)
        out.Pad(field.zero ? C('0') : C(' '), pad);
    out.Put(text.data(), text.size());
    if (field.left)
        out.Pad(C(' '), pad);
}

template <class C>
void PutText(Output<C>& out, const Field& field, const FormatArg& arg)
{
    const bool isNull = arg.kind == FormatArg::Kind::Text8 ? arg.text8 == nullptr : arg.text16 == nullptr;
    std::basic_string<C> text;
    if (isNull) {
        for (char c : std::string_view("(null)"))
            text.push_back(static_cast<C>(c));
    } else {
        text = TextOf<C>(arg);
    }
    size_t n = text.size();
    if (field.hasPrecision && field.precision < n) {
        Output<C> cut(field.precision);  // cut whole characters only
        cut.Put(text.data(), n);
        text = cut.Text();
        n = text.size();
    }
    const size_t pad = field.width > n ? field.width - n : 0;
    if (!field.left)
        out.Pad(field.zero ? C('0') : C(' '), pad);
    out.Put(text.data(), n);
    if (field.left)
        out.Pad(C(' '), pad);
}

template <class C>
void PutPointer(Output<C>& out, const Field& field, const void* pointer)
{
    char digits[2 * sizeof(void*) + 1];
    const auto value = reinterpret_cast<uintptr_t>(pointer);
    for (size_t i = 0; i < 2 * sizeof(void*); ++i)
        digits[i] = "0123456789ABCDEF"[(value >> (4 * (2 * sizeof(void*) - 1 - i))) & 0xF];
    Field plain = field;
    plain.zero = false;
    PutField(out, plain, "", std::string_view(digits, 2 * sizeof(void*)), false);
}

// Reads digits into a field size, saturating.
template <class C>
size_t ReadNumber(const C*& p)
{
    size_t value = 0;
    while (*p >= C('0') && *p <= C('9')) {
        value = std::min(value * 10 + static_cast<size_t>(*p - C('0')), kMaxField);
        ++p;
    }
    return value;
}

template <class C>
void Marker(Output<C>& out, char conversion, std::string_view what)
{
    std::string text = "%!";
    text += conversion;
    text += '(';
    text += what;
    text += ')';
    out.PutAscii(text);
}

template <class C>
std::basic_string<C> Run(const C* format, const FormatArg* args, size_t count, size_t maxLength)
{
    Output<C> out(maxLength);
    if (!format)
        return {};
    size_t next = 0;
    const C* p = format;
    while (*p != C(0) && !out.Full()) {
        if (*p != C('%')) {
            const C* run = p;
            while (*p != C(0) && *p != C('%'))
                ++p;
            out.Put(run, static_cast<size_t>(p - run));
            continue;
        }
        const C* start = p++;
        if (*p == C('%')) {
            out.Put(C('%'));
            ++p;
            continue;
        }
        Field field;
        for (;; ++p) {
            if (*p == C('-')) field.left = true;
            else if (*p == C('+')) field.plus = true;
            else if (*p == C(' ')) field.space = true;
            else if (*p == C('#')) field.alternate = true;
            else if (*p == C('0')) field.zero = true;
            else break;
        }
        // '*' arguments are read before the value, as printf reads them.
        bool missing = false, badType = false;
        auto starArgument = [&](int64_t& value) {
            if (next >= count) {
                missing = true;
                return;
            }
            const FormatArg& arg = args[next++];
            if (!IsInteger(arg)) {
                badType = true;
                return;
            }
            bool negative = false;
            const uint64_t magnitude = IntegerBits(arg, 0, true, negative);
            const int64_t clamped = static_cast<int64_t>(std::min<uint64_t>(magnitude, kMaxField));
            value = negative ? -clamped : clamped;
        };
        if (*p == C('*')) {
            ++p;
            int64_t width = 0;
            starArgument(width);
            if (width < 0) {
                field.left = true;
                width = -width;
            }
            field.width = static_cast<size_t>(width);
        } else {
            field.width = ReadNumber(p);
        }
        if (*p == C('.')) {
            ++p;
            field.hasPrecision = true;
            if (*p == C('*')) {
                ++p;
                int64_t precision = 0;
                starArgument(precision);
                if (precision < 0)
                    field.hasPrecision = false;  // as if none were given
                else
                    field.precision = static_cast<size_t>(precision);
            } else {
                field.precision = ReadNumber(p);
            }
        }
        // Length modifiers; the argument's own type decides the size.
        if (*p == C('h')) {
            ++p;
            field.narrowBits = 16;
            if (*p == C('h')) {
                ++p;
                field.narrowBits = 8;
            }
        } else if (*p == C('l')) {
            ++p;
            if (*p == C('l'))
                ++p;
        } else if (*p == C('I')) {
            ++p;
            if ((p[0] == C('6') && p[1] == C('4')) || (p[0] == C('3') && p[1] == C('2')))
                p += 2;
        } else if (*p == C('L') || *p == C('j') || *p == C('z') || *p == C('t') || *p == C('w')) {
            ++p;
        }

        const C c = *p;
        const auto unit = static_cast<std::make_unsigned_t<C>>(c);
        const bool known = unit != 0 && unit < 0x80 && std::strchr("diuoxXcCsSeEfFgGaAp", static_cast<char>(unit));
        if (!known) {
            // Not a conversion: the text stands as written (an unfinished one
            // at the end of the format too).
            if (c != C(0))
                ++p;
            out.Put(start, static_cast<size_t>(p - start));
            if (c == C(0))
                break;
            continue;
        }
        ++p;
        field.conversion = static_cast<char>(c);
        if (missing) {
            Marker(out, field.conversion, "MISSING");
            continue;
        }
        if (next >= count) {
            Marker(out, field.conversion, "MISSING");
            continue;
        }
        const FormatArg& arg = args[next++];
        if (badType) {
            Marker(out, field.conversion, "BADTYPE");
            continue;
        }
        switch (field.conversion) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
            if (IsInteger(arg))
                PutInteger(out, field, arg);
            else
                Marker(out, field.conversion, "BADTYPE");
            break;
        case 'c': case 'C':
            if (IsInteger(arg))
                PutCharacter(out, field, arg);
            else
                Marker(out, field.conversion, "BADTYPE");
            break;
        case 's': case 'S':
            if (IsText(arg))
                PutText(out, field, arg);
            else
                Marker(out, field.conversion, "BADTYPE");
            break;
        case 'p':
            if (arg.kind == FormatArg::Kind::Pointer)
                PutPointer(out, field, arg.p);
            else if (arg.kind == FormatArg::Kind::Text8)
                PutPointer(out, field, arg.text8);
            else if (arg.kind == FormatArg::Kind::Text16)
                PutPointer(out, field, arg.text16);
            else
                Marker(out, field.conversion, "BADTYPE");
            break;
        default:  // floating point
            if (arg.kind == FormatArg::Kind::Double)
                PutFloat(out, field, arg.d);
            else
                Marker(out, field.conversion, "BADTYPE");
            break;
        }
    }
    return std::move(out.Text());
}

} // namespace

std::u16string FormatText(const char16_t* format, const FormatArg* args, size_t count, size_t maxLength)
{
    return Run(format, args, count, maxLength);
}

std::string FormatText(const char* format, const FormatArg* args, size_t count, size_t maxLength)
{
    return Run(format, args, count, maxLength);
}

} // namespace QL
