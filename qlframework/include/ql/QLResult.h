#pragma once
// Result codes in the HRESULT convention: negative is a failure, anything else
// a success (or, for counting operations, the count or index itself).
#include <cstdint>

using QLRESULT = int32_t;

inline constexpr QLRESULT S_OK = 0;
inline constexpr QLRESULT S_FALSE = 1;
inline constexpr QLRESULT E_NOTIMPL = static_cast<QLRESULT>(0x80004001u);
inline constexpr QLRESULT E_ABORT = static_cast<QLRESULT>(0x80004004u);
inline constexpr QLRESULT E_FAIL = static_cast<QLRESULT>(0x80004005u);
inline constexpr QLRESULT E_OUTOFMEMORY = static_cast<QLRESULT>(0x8007000Eu);
inline constexpr QLRESULT E_INVALIDARG = static_cast<QLRESULT>(0x80070057u);

namespace QL {

// Asks the application to end without showing anything.
inline constexpr QLRESULT QLRESULT_QUIT_QUIETLY = static_cast<QLRESULT>(0x8000A020u);

constexpr bool Succeeded(QLRESULT r) noexcept { return r >= 0; }
constexpr bool Failed(QLRESULT r) noexcept { return r < 0; }

} // namespace QL
