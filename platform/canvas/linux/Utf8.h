#pragma once
// cairo refuses malformed UTF-8 by putting the context or font into a
// permanent error state, so text is cleaned before it reaches cairo.
#include <string>
#include <string_view>

namespace platform::canvas {

// The text with every malformed sequence (bad lead or continuation bytes,
// overlong forms, surrogates, values above U+10FFFF) replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

} // namespace platform::canvas
