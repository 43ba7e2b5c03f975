#pragma once
// The bytes that go through the door: each message is a header (the magic
// "QLCD", the id and the payload's size, both 32-bit little-endian) and its
// payload. The first instance answers a knock it took with a receipt whose
// payload is its display.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::instance::wire {

inline constexpr uint32_t kReceipt = 2;
inline constexpr size_t kHeaderSize = 12;
// A receipt names a display: short.
inline constexpr uint32_t kMaxReceipt = 4096;

std::string Encode(uint32_t id, const std::string& payload);

// Reads a header; false when its magic is wrong.
bool Decode(const char* header, uint32_t& id, uint32_t& size);

} // namespace platform::instance::wire
