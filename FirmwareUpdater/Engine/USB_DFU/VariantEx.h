#pragma once
// A Variant whose buffers are the framework's counted byte buffers, so that a
// text can share the buffer of a framework string; it reads its texts as
// numbers and booleans, and shows itself as text.
#include "Engine/USB_DFU/Variant.h"

#include <ql/Buffer.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

namespace QL {

class VariantEx : public Variant, public IStringable
{
public:
    using ByteBuffer = LBufferT<1, 128, 8, char*>;

    VariantEx() = default;
    VariantEx(const VariantEx& other);
    VariantEx& operator=(const VariantEx& other);
    ~VariantEx() override;

    using Variant::SetString;
    // Shares the string's buffer (a string being edited is copied instead).
    uint32_t SetString(const NString& text);
    // Converted to UTF-8 first.
    uint32_t SetString(const WString& text);

    // The text conversions; other types convert as a Variant does.
    bool ToBool() const override;
    int8_t ToInt8() const override;
    int16_t ToInt16() const override;
    int32_t ToInt32() const override;
    int64_t ToInt64() const override;
    uint8_t ToUInt8() const override;
    uint16_t ToUInt16() const override;
    uint32_t ToUInt32() const override;
    uint64_t ToUInt64() const override;
    float ToFloat() const override;
    double ToDouble() const override;

    void* AllocateBuffer(uint32_t size) override;
    void FreeBuffer() override;

    // The binary form into a counted buffer (made when null, grown when too
    // small) at `offset`: bytes written, or E_FAIL.
    QLRESULT ToBinary(ConstRCPtr<LIBuffer>& buffer, uint32_t offset) const;

    WString ToString() const override;

private:
    WString WideText() const;

    ConstRCPtr<LIBuffer> m_buffer;
};

} // namespace QL
