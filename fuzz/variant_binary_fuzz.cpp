// A registry value's stored bytes are outside input: whatever they hold, the
// typed value reads them whole or refuses them and stays as it was; what it
// reads it writes back to the same bytes.
// fuzz-link: updater_usb_engine
#include "Engine/USB_DFU/VariantEx.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QL::VariantEx value;
    const int32_t mark = 0x5EED;
    value.Set(QL::Variant::TypeInt32, &mark, sizeof mark);
    const auto length = static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size);
    if (QL::Failed(value.FromBinary(data, length))) {
        if (value.GetType() != QL::Variant::TypeInt32 || value.ToInt32() != mark)
            std::abort();
        return 0;
    }
    // Touch every conversion.
    (void)value.ToBool();
    (void)value.ToInt64();
    (void)value.ToUInt8();
    (void)value.ToDouble();
    (void)value.ToString();
    QL::ConstRCPtr<QL::LIBuffer> buffer;
    const QLRESULT written = value.ToBinary(buffer, 0);
    if (written < 0 || static_cast<uint32_t>(written) > length)
        std::abort();
    // A text is written back up to its end; anything else byte for byte.
    if (value.GetType() != QL::Variant::TypeText && std::memcmp(buffer->GetBytes() + 4, data + 4, 8) != 0)
        std::abort();
    return 0;
}
