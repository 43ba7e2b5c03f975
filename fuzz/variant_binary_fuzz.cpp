// A registry value's stored bytes are outside input: whatever they hold, the
// typed value reads them whole or refuses them and stays as it was; what it
// reads it writes back to the same bytes.
// fuzz-link: updater_usb_engine
#include "Engine/USB_DFU/VariantEx.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t ReadLE32(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

} // namespace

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

    // What was read is written back as the form it was read from: the same
    // type, and the payload byte for byte, except that a text ends at its
    // first NUL, a bool keeps only whether its byte was set and an empty
    // value has no payload.
    const uint32_t total = ReadLE32(data);
    const uint32_t type = ReadLE32(data + 8);
    const uint8_t* payload = data + QL::Variant::kHeaderSize;
    const uint32_t payloadSize = total - QL::Variant::kHeaderSize;
    std::vector<uint8_t> expected;
    if (type == QL::Variant::TypeEmpty) {
    } else if (type == QL::Variant::TypeText) {
        const auto* end = static_cast<const uint8_t*>(std::memchr(payload, 0, payloadSize));
        expected.assign(payload, end + 1);
    } else if (type == QL::Variant::TypeBool) {
        expected.push_back(payload[0] != 0 ? 1 : 0);
    } else {
        expected.assign(payload, payload + payloadSize);
    }
    const auto* out = reinterpret_cast<const uint8_t*>(buffer->GetBytes());
    if (value.GetType() != type || static_cast<uint32_t>(written) != QL::Variant::kHeaderSize + expected.size() ||
        ReadLE32(out) != static_cast<uint32_t>(written) || ReadLE32(out + 4) != QL::Variant::kFormat ||
        ReadLE32(out + 8) != type ||
        (!expected.empty() && std::memcmp(out + QL::Variant::kHeaderSize, expected.data(), expected.size()) != 0))
        std::abort();
    return 0;
}
