#include "Engine/USB_DFU/Variant.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace QL {

namespace {

uint32_t ReadLE32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteLE32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Rounds half away from zero and saturates at the limits of T (NaN gives 0):
// a stored float out of range must not become undefined behaviour.
template <class T>
T RoundSaturated(double x)
{
    if (std::isnan(x))
        return 0;
    const double rounded = std::trunc(x < 0 ? x - 0.5 : x + 0.5);
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    // 2^N (or 2^(N-1)): the first value that no longer fits.
    const double high = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (rounded <= low)
        return std::numeric_limits<T>::min();
    if (rounded >= high)
        return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

} // namespace

uint32_t Variant::ScalarSize(uint32_t type)
{
    switch (type) {
    case TypeBool:
    case TypeInt8:
    case TypeUInt8:
        return 1;
    case TypeInt16:
    case TypeUInt16:
        return 2;
    case TypeInt32:
    case TypeUInt32:
    case TypeFloat:
        return 4;
    case TypeDouble:
    case TypeInt64:
    case TypeUInt64:
        return 8;
    default:
        return 0;
    }
}

Variant::Variant(const Variant& other)
{
    CopyFrom(other);
}

Variant& Variant::operator=(const Variant& other)
{
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

Variant::~Variant()
{
    if (OwnsBuffer(m_type))
        Variant::FreeBuffer();
}

void Variant::CopyFrom(const Variant& other)
{
    if (OwnsBuffer(other.m_type)) {
        void* buffer = AllocateBuffer(other.m_size);
        if (other.m_size > 0)
            std::memcpy(buffer, other.m_value.p, other.m_size);
        m_size = other.m_size;
        m_type = other.m_type;
    } else {
        CopyFields(other);
    }
}

void* Variant::AllocateBuffer(uint32_t size)
{
    m_value.p = new uint8_t[size == 0 ? 1 : size]();
    return m_value.p;
}

void Variant::FreeBuffer()
{
    delete[] static_cast<uint8_t*>(m_value.p);
    m_value.p = nullptr;
}

void Variant::Clear()
{
    if (OwnsBuffer(m_type))
        FreeBuffer();
    m_value.u64 = 0;
    m_size = 0;
    m_type = TypeEmpty;
}

uint32_t Variant::Set(uint32_t type, const void* data, uint32_t size)
{
    Clear();
    if (type == TypeEmpty || type >= kTypeCount)
        return m_type;
    if (type == TypeText)
        return data != nullptr ? SetString(static_cast<const char*>(data)) : m_type;
    if (type >= TypeBytesRef) {
        if (size > 0 && data == nullptr)
            return m_type;
        void* buffer = AllocateBuffer(size);
        if (size > 0)
            std::memcpy(buffer, data, size);
        m_size = size;
        m_type = type == TypeBytesOther ? TypeBytesOther : TypeBytes;
        return m_type;
    }
    if (size != ScalarSize(type) || data == nullptr)
        return m_type;
    std::memcpy(&m_value, data, size);
    if (type == TypeBool)
        m_value.b = *static_cast<const uint8_t*>(data) != 0;
    m_type = type;
    return m_type;
}

uint32_t Variant::SetString(const char* text)
{
    if (text == nullptr) {
        Clear();
        return m_type;
    }
    SetBuffer(text, static_cast<uint32_t>(std::strlen(text)) + 1);
    m_type = TypeText;
    return m_type;
}

void Variant::SetBuffer(const void* data, uint32_t size)
{
    Clear();
    void* buffer = AllocateBuffer(size);
    if (size > 0 && data != nullptr)
        std::memcpy(buffer, data, size);
    m_size = size;
    m_type = TypeBytes;
}

const void* Variant::GetData(uint32_t& size) const
{
    if (m_type == TypeEmpty || m_type >= kTypeCount) {
        size = 0;
        return nullptr;
    }
    if (m_type >= TypeBytesRef) {
        size = m_size;
        return m_value.p;
    }
    size = ScalarSize(m_type);
    return &m_value;
}

const void* Variant::GetDataPtr(uint32_t& size) const
{
    if (m_type == TypeBytesRef2 || m_type == TypeBytesOther) {
        size = m_size;
        return nullptr;
    }
    return GetData(size);
}

const char* Variant::GetCString() const
{
    return m_type == TypeText ? static_cast<const char*>(m_value.p) : nullptr;
}

bool Variant::ToBool() const
{
    switch (m_type) {
    case TypeBool:
        return m_value.b;
    case TypeInt8:
    case TypeUInt8:
        return m_value.u8 != 0;
    case TypeInt16:
    case TypeUInt16:
        return m_value.u16 != 0;
    case TypeInt32:
    case TypeUInt32:
        return m_value.u32 != 0;
    case TypeFloat:
        return m_value.f != 0.0f;
    case TypeDouble:
        return m_value.d != 0.0;
    case TypeInt64:
    case TypeUInt64:
        return m_value.u64 != 0;
    case TypeBytesRef:
    case TypeBytesRef2:
        return m_value.p != nullptr;
    case TypeBytes:
    case TypeBytesOther:
        return m_size != 0;
    case TypeText:
        return m_size > 1;
    default:
        return false;
    }
}

template <class T>
T Variant::ToInteger() const
{
    switch (m_type) {
    case TypeBool:
        return static_cast<T>(m_value.b ? 1 : 0);
    case TypeInt8:
        return static_cast<T>(m_value.i8);
    case TypeUInt8:
        return static_cast<T>(m_value.u8);
    case TypeInt16:
        return static_cast<T>(m_value.i16);
    case TypeUInt16:
        return static_cast<T>(m_value.u16);
    case TypeInt32:
        return static_cast<T>(m_value.i32);
    case TypeUInt32:
        return static_cast<T>(m_value.u32);
    case TypeInt64:
        return static_cast<T>(m_value.i64);
    case TypeUInt64:
        return static_cast<T>(m_value.u64);
    case TypeFloat:
        return RoundSaturated<T>(m_value.f);
    case TypeDouble:
        return RoundSaturated<T>(m_value.d);
    case TypeBytesRef:
    case TypeBytesRef2:
    case TypeBytes: {
        // The first bytes of the buffer; a shorter buffer gives what it has.
        T result = 0;
        if (m_value.p != nullptr)
            std::memcpy(&result, m_value.p, m_size < sizeof(T) ? m_size : sizeof(T));
        return result;
    }
    case TypeText:
        return static_cast<T>(m_size > 0 ? m_size - 1 : 0);
    default:
        return 0;
    }
}

int8_t Variant::ToInt8() const { return ToInteger<int8_t>(); }
int16_t Variant::ToInt16() const { return ToInteger<int16_t>(); }
int32_t Variant::ToInt32() const { return ToInteger<int32_t>(); }
int64_t Variant::ToInt64() const { return ToInteger<int64_t>(); }
// The same bits as ToInt8.
uint8_t Variant::ToUInt8() const { return static_cast<uint8_t>(ToInt8()); }
uint16_t Variant::ToUInt16() const { return ToInteger<uint16_t>(); }
uint32_t Variant::ToUInt32() const { return ToInteger<uint32_t>(); }
uint64_t Variant::ToUInt64() const { return ToInteger<uint64_t>(); }

float Variant::ToFloat() const
{
    switch (m_type) {
    case TypeFloat:
        return m_value.f;
    case TypeDouble:
        return static_cast<float>(m_value.d);
    case TypeUInt8:
    case TypeUInt16:
    case TypeUInt32:
    case TypeUInt64:
        return static_cast<float>(ToUInt64());
    case TypeBytesRef:
    case TypeBytesRef2:
    case TypeBytes:
    case TypeText:
        return static_cast<float>(ToInt32());
    case TypeEmpty:
    case TypeBytesOther:
        return 0.0f;
    default:
        return static_cast<float>(ToInt64());
    }
}

double Variant::ToDouble() const
{
    switch (m_type) {
    case TypeFloat:
        return m_value.f;
    case TypeDouble:
        return m_value.d;
    case TypeUInt8:
    case TypeUInt16:
    case TypeUInt32:
    case TypeUInt64:
        return static_cast<double>(ToUInt64());
    case TypeEmpty:
    case TypeBytesOther:
        return 0.0;
    default:
        return static_cast<double>(ToInt64());
    }
}

QLRESULT Variant::WriteBinary(const Variant& value, void* destination, uint32_t capacity)
{
    uint32_t size = 0;
    const void* data = value.GetData(size);
    if (((value.m_type == TypeBytesRef || value.m_type == TypeBytesRef2) && size == 0) || destination == nullptr ||
        static_cast<uint64_t>(capacity) < static_cast<uint64_t>(size) + kHeaderSize)
        return E_FAIL;
    auto* bytes = static_cast<uint8_t*>(destination);
    WriteLE32(bytes, size + kHeaderSize);
    WriteLE32(bytes + 4, kFormat);
    WriteLE32(bytes + 8, value.m_type);
    if (size > 0)
        std::memcpy(bytes + kHeaderSize, data, size);
    return static_cast<QLRESULT>(size + kHeaderSize);
}

QLRESULT Variant::ReadBinary(Variant& value, const void* data, uint32_t size)
{
    if (data == nullptr || size < kHeaderSize)
        return E_FAIL;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t total = ReadLE32(bytes);
    const uint32_t format = ReadLE32(bytes + 4);
    const uint32_t type = ReadLE32(bytes + 8);
    // A stored total below the header's own size would leave a negative
    // data size.
    if (total < kHeaderSize || size < total || format != kFormat || type >= kTypeCount)
        return E_FAIL;
    const uint32_t dataSize = total - kHeaderSize;
    const uint8_t* payload = bytes + kHeaderSize;
    if (dataSize == 0) {
        if (type == TypeEmpty) {
            value.Clear();
            return S_OK;
        }
        if (type == TypeBytesOther) {
            value.Set(TypeBytesOther, nullptr, 0);
            return S_OK;
        }
        return E_FAIL;
    }
    // A text must end inside its own bytes.
    if (type == TypeText && std::memchr(payload, 0, dataSize) == nullptr)
        return E_FAIL;
    // Decoded into a scratch value first, so a form that does not fit the
    // type leaves the value as it was.
    Variant scratch;
    if (scratch.Set(type, payload, dataSize) != type)
        return E_FAIL;
    if (type == TypeText)
        value.SetString(scratch.GetCString());
    else
        value.Set(type, payload, dataSize);
    return S_OK;
}

} // namespace QL
