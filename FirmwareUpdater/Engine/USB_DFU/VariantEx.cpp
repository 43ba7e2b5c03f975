#include "Engine/USB_DFU/VariantEx.h"

#include <ql/WideCRT.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace QL {

namespace {

// _atoi64: blanks, a sign, decimal digits; saturates at the 64-bit limits.
int64_t TextToInt64(const char* text)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    for (; *text >= '0' && *text <= '9'; ++text) {
        const auto digit = static_cast<uint64_t>(*text - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    return static_cast<int64_t>(magnitude);
}

// "%f" of a double, however long: a large one has hundreds of digits.
WString FixedText(double value)
{
    const int length = std::snprintf(nullptr, 0, "%f", value);
    if (length <= 0)
        return WString();
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return WString(text.c_str());
}

} // namespace

VariantEx::VariantEx(const VariantEx& other) : Variant(), IStringable()
{
    *this = other;
}

VariantEx& VariantEx::operator=(const VariantEx& other)
{
    if (this == &other)
        return *this;
    Clear();
    // Buffers are never written after they are set: share it.
    if (OwnsBuffer(other.m_type))
        m_buffer = other.m_buffer;
    CopyFields(other);
    return *this;
}

VariantEx::~VariantEx()
{
    // The base's destructor must not free what belongs to the counted buffer.
    if (OwnsBuffer(m_type))
        VariantEx::FreeBuffer();
    m_type = TypeEmpty;
}

void* VariantEx::AllocateBuffer(uint32_t size)
{
    m_buffer = ByteBuffer::Create(size == 0 ? 1 : size);
    m_value.p = m_buffer->GetBytes();
    return m_value.p;
}

void VariantEx::FreeBuffer()
{
    m_buffer = nullptr;
    m_value.p = nullptr;
}

uint32_t VariantEx::SetString(const NString& text)
{
    if (text.IsLocked())
        return SetString(text.c_str());
    Clear();
    m_buffer = text.GetCharacterBuffer();
    m_value.p = m_buffer->GetBytes();
    m_size = static_cast<uint32_t>(text.GetLength()) + 1;
    m_type = TypeText;
    return m_type;
}

uint32_t VariantEx::SetString(const WString& text)
{
    return SetString(text.ToUTF8());
}

WString VariantEx::WideText() const
{
    return WString(GetCString());
}

bool VariantEx::ToBool() const
{
    if (m_type != TypeText)
        return Variant::ToBool();
    return StrICmp(GetCString(), "True") == 0;
}

int8_t VariantEx::ToInt8() const
{
    return m_type == TypeText ? static_cast<int8_t>(StrToInt(WideText().c_str())) : Variant::ToInt8();
}

int16_t VariantEx::ToInt16() const
{
    return m_type == TypeText ? static_cast<int16_t>(StrToInt(WideText().c_str())) : Variant::ToInt16();
}

int32_t VariantEx::ToInt32() const
{
    return m_type == TypeText ? StrToInt(WideText().c_str()) : Variant::ToInt32();
}

int64_t VariantEx::ToInt64() const
{
    return m_type == TypeText ? TextToInt64(GetCString()) : Variant::ToInt64();
}

uint8_t VariantEx::ToUInt8() const
{
    return m_type == TypeText ? static_cast<uint8_t>(StrToInt(WideText().c_str())) : Variant::ToUInt8();
}

uint16_t VariantEx::ToUInt16() const
{
    return m_type == TypeText ? static_cast<uint16_t>(StrToInt(WideText().c_str())) : Variant::ToUInt16();
}

uint32_t VariantEx::ToUInt32() const
{
    return m_type == TypeText ? static_cast<uint32_t>(ToInt64()) : Variant::ToUInt32();
}

uint64_t VariantEx::ToUInt64() const
{
    return m_type == TypeText ? static_cast<uint64_t>(ToInt64()) : Variant::ToUInt64();
}

float VariantEx::ToFloat() const
{
    return m_type == TypeText ? static_cast<float>(StrToDouble(WideText().c_str())) : Variant::ToFloat();
}

double VariantEx::ToDouble() const
{
    return m_type == TypeText ? StrToDouble(WideText().c_str()) : Variant::ToDouble();
}

QLRESULT VariantEx::ToBinary(ConstRCPtr<LIBuffer>& buffer, uint32_t offset) const
{
    uint32_t size = 0;
    GetData(size);
    const uint64_t needed = static_cast<uint64_t>(offset) + size + kHeaderSize;
    if (needed > UINT32_MAX)
        return E_FAIL;
    if (!buffer)
        buffer = ByteBuffer::Create(static_cast<uint32_t>(needed));
    else if (buffer->GetSize() < needed)
        buffer = buffer->CreateResizedCopy(static_cast<uint32_t>(needed), 0);
    if (!buffer)
        return E_FAIL;
    return WriteBinary(*this, buffer->GetBytes() + offset, buffer->GetSize() - offset);
}

WString VariantEx::ToString() const
{
    char text[64] = {};
    switch (m_type) {
    case TypeBool:
        return WString(m_value.b ? u"true" : u"false");
    case TypeInt8:
    case TypeInt16:
    case TypeInt32:
        std::snprintf(text, sizeof text, "%" PRId32, Variant::ToInt32());
        break;
    case TypeUInt8:
    case TypeUInt16:
    case TypeUInt32:
        std::snprintf(text, sizeof text, "%" PRIu32, Variant::ToUInt32());
        break;
    case TypeFloat:
        return FixedText(static_cast<double>(m_value.f));
    case TypeDouble:
        return FixedText(m_value.d);
    case TypeInt64:
        std::snprintf(text, sizeof text, "%" PRId64, m_value.i64);
        break;
    case TypeUInt64:
        std::snprintf(text, sizeof text, "%" PRIu64, m_value.u64);
        break;
    case TypeBytesRef:
    case TypeBytesRef2:
    case TypeBytes:
    case TypeBytesOther:
        // The value field, which holds the buffer's address.
        std::snprintf(text, sizeof text, "%" PRIX64, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m_value.p)));
        break;
    case TypeText:
        return WideText();
    default:
        return WString();
    }
    return WString(text);
}

} // namespace QL
