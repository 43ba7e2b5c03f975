#include "Wire.h"

#include <cstring>

namespace platform::instance::wire {

namespace {

constexpr char kMagic[4] = {'Q', 'L', 'C', 'D'};

void PutWord(std::string& to, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        to += static_cast<char>(value >> (8 * i));
}

uint32_t GetWord(const char* at)
{
    const auto byte = [at](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(at[i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

} // namespace

std::string Encode(uint32_t id, const std::string& payload)
{
    std::string bytes(kMagic, sizeof kMagic);
    PutWord(bytes, id);
    PutWord(bytes, static_cast<uint32_t>(payload.size()));
    return bytes + payload;
}

bool Decode(const char* header, uint32_t& id, uint32_t& size)
{
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return false;
    id = GetWord(header + 4);
    size = GetWord(header + 8);
    return true;
}

} // namespace platform::instance::wire
