#pragma once
// A typed value: nothing, a bool, an integer of 8 to 64 bits, a float or
// double, a block of bytes or a UTF-8 text; converts to each scalar type and
// stores itself in a self-describing binary form (12-byte header: total size,
// format 1, type; then the data), which is how the updater keeps values that
// are not text in the registry.
#include <ql/QLResult.h>

#include <cstdint>

namespace QL {

class Variant
{
public:
    enum Type : uint32_t {
        TypeEmpty = 0,
        TypeBool = 1,
        TypeInt8 = 2,
        TypeUInt8 = 3,
        TypeInt16 = 4,
        TypeUInt16 = 5,
        TypeInt32 = 6,
        TypeUInt32 = 7,
        TypeFloat = 8,
        TypeDouble = 9,
        TypeInt64 = 10,
        TypeUInt64 = 11,
        TypeBytesRef = 12,    // bytes given by the caller; stored as TypeBytes
        TypeBytesRef2 = 13,   // likewise
        TypeBytes = 14,       // owned bytes
        TypeText = 15,        // owned UTF-8 text with its NUL
        TypeBytesOther = 16,  // owned bytes of a second kind
    };
    static constexpr uint32_t kTypeCount = 17;
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kFormat = 1;

    Variant() = default;
    Variant(const Variant& other);
    Variant& operator=(const Variant& other);
    virtual ~Variant();

    virtual bool ToBool() const;
    virtual int8_t ToInt8() const;
    virtual int16_t ToInt16() const;
    virtual int32_t ToInt32() const;
    virtual int64_t ToInt64() const;
    virtual uint8_t ToUInt8() const;
    virtual uint16_t ToUInt16() const;
    virtual uint32_t ToUInt32() const;
    virtual uint64_t ToUInt64() const;
    virtual float ToFloat() const;
    virtual double ToDouble() const;
    // The value's bytes: the scalar itself, or the buffer; none for empty.
    virtual const void* GetData(uint32_t& size) const;
    // As GetData, but the buffer only for types 12, 14 and 15.
    virtual const void* GetDataPtr(uint32_t& size) const;
    // The text of a TypeText value, else null.
    virtual const char* GetCString() const;
    // Owned buffers are made and released here.
    virtual void* AllocateBuffer(uint32_t size);
    virtual void FreeBuffer();

    // The type now held: `type` when the data fit it, else TypeEmpty.
    uint32_t Set(uint32_t type, const void* data, uint32_t size);
    // A NUL-terminated text; TypeText.
    uint32_t SetString(const char* text);
    // Owned bytes (TypeBytes).
    void SetBuffer(const void* data, uint32_t size);
    void Clear();

    uint32_t GetType() const { return m_type; }
    uint32_t GetSize() const { return m_size; }

    // The binary form: bytes written, or E_FAIL when it does not fit or the
    // value has nothing to write.
    static QLRESULT WriteBinary(const Variant& value, void* destination, uint32_t capacity);
    // Reads a binary form into `value`: S_OK, or E_FAIL (value unchanged)
    // for a form that is short, damaged or of a type that cannot be held.
    static QLRESULT ReadBinary(Variant& value, const void* data, uint32_t size);
    QLRESULT FromBinary(const void* data, uint32_t size) { return ReadBinary(*this, data, size); }

    // The size of a scalar type's data; 0 for the others.
    static uint32_t ScalarSize(uint32_t type);

protected:
    union Value {
        bool b;
        int8_t i8;
        uint8_t u8;
        int16_t i16;
        uint16_t u16;
        int32_t i32;
        uint32_t u32;
        float f;
        double d;
        int64_t i64;
        uint64_t u64;
        void* p;
    };

    static bool OwnsBuffer(uint32_t type) { return type == TypeBytes || type == TypeText || type == TypeBytesOther; }
    // Copies the scalar or the buffer of `other` (the buffer through this
    // object's AllocateBuffer).
    void CopyFrom(const Variant& other);
    // Takes the value, size and type of `other` as they are: a buffer's
    // pointer is shared, not copied.
    void CopyFields(const Variant& other)
    {
        m_value = other.m_value;
        m_size = other.m_size;
        m_type = other.m_type;
    }
    template <class T>
    T ToInteger() const;

    Value m_value{};
    uint32_t m_size = 0;
    uint32_t m_type = TypeEmpty;
};

} // namespace QL
