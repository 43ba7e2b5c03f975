#include <ql/UTF.h>

#include <cstdint>

namespace QL {

namespace {

// Trailing bytes after a lead byte (5- and 6-byte forms are counted so that
// they can be rejected as a whole).
int TrailingBytes(unsigned char lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// The lead-byte mark and the 0x80 marks of the trailing bytes, each shifted
// into place, by the number of trailing bytes.
constexpr uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                          0x03C82080u, 0xFA082080u, 0x82082080u};

constexpr unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

constexpr uint32_t kHighFirst = 0xD800, kHighLast = 0xDBFF;
constexpr uint32_t kLowFirst = 0xDC00, kLowLast = 0xDFFF;
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kMaxBMP = 0xFFFF;
constexpr uint32_t kMaxUTF16 = 0x10FFFF;

} // namespace

ConversionResult UTF16ToUTF8(const char16_t*& source, const char16_t* sourceEnd, char*& target, char* targetEnd,
                             int flags)
{
    const char16_t* s = source;
    char* t = target;
    ConversionResult result = conversionOK;
    while (s < sourceEnd) {
        const char16_t* start = s;
        uint32_t cp = *s++;
        if (cp >= kHighFirst && cp <= kHighLast) {
            if (s >= sourceEnd) {
                s = start;
                result = sourceExhausted;
                break;
            }
            const uint32_t next = *s;
            if (next >= kLowFirst && next <= kLowLast) {
                cp = ((cp - kHighFirst) << 10) + (next - kLowFirst) + 0x10000;
                ++s;
            } else if (flags == strictConversion) {
                s = start;
                result = sourceIllegal;
                break;
            }
        } else if (cp >= kLowFirst && cp <= kLowLast && flags == strictConversion) {
            s = start;
            result = sourceIllegal;
            break;
        }

        const int bytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (targetEnd - t < bytes) {
            s = start;
            result = targetExhausted;
            break;
        }
        // Continuation bytes from the last backwards, then the lead byte.
        for (int i = bytes - 1; i > 0; --i) {
            t[i] = static_cast<char>(0x80 | (cp & 0x3F));
            cp >>= 6;
        }
        t[0] = static_cast<char>(cp | kFirstByteMark[bytes]);
        t += bytes;
    }
    source = s;
    target = t;
    return result;
}

bool IsLegalUTF8(const unsigned char* bytes, int length)
{
    if (length < 1 || length > 4)
        return false;
    for (int i = 2; i < length; ++i)
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    const unsigned char lead = bytes[0];
    if (length >= 2) {
        const unsigned char second = bytes[1];
        if (second < 0x80 || second > 0xBF)
            return false;
        switch (lead) {
        case 0xE0: if (second < 0xA0) return false; break;
        case 0xED: if (second > 0x9F) return false; break;
        case 0xF0: if (second < 0x90) return false; break;
        case 0xF4: if (second > 0x8F) return false; break;
        default: break;
        }
    }
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= 0xF4;
}

ConversionResult UTF8ToUTF16(const char*& source, const char* sourceEnd, char16_t*& target,
                             char16_t* targetEnd, int flags)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(source);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    char16_t* t = target;
    ConversionResult result = conversionOK;
    while (s < end) {
        const int trailing = TrailingBytes(*s);
        if (end - s < trailing + 1) {
            result = sourceExhausted;
            break;
        }
        if (!IsLegalUTF8(s, trailing + 1)) {
            result = sourceIllegal;
            break;
        }
        uint32_t cp = 0;
        for (int i = 0; i <= trailing; ++i)
            cp = (cp << 6) + s[i];
        cp -= kOffsetsFromUTF8[trailing];

        if (t >= targetEnd) {
            result = targetExhausted;
            break;
        }
        if (cp <= kMaxBMP) {
            if (cp >= kHighFirst && cp <= kLowLast) {
                if (flags == strictConversion) {
                    result = sourceIllegal;
                    break;
                }
                *t++ = static_cast<char16_t>(kReplacement);
            } else {
                *t++ = static_cast<char16_t>(cp);
            }
        } else if (cp > kMaxUTF16) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                break;
            }
            *t++ = static_cast<char16_t>(kReplacement);
        } else {
            if (targetEnd - t < 2) {
                result = targetExhausted;
                break;
            }
            cp -= 0x10000;
            *t++ = static_cast<char16_t>(kHighFirst + (cp >> 10));
            *t++ = static_cast<char16_t>(kLowFirst + (cp & 0x3FF));
        }
        s += trailing + 1;
    }
    source = reinterpret_cast<const char*>(s);
    target = t;
    return result;
}

} // namespace QL
