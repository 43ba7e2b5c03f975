#pragma once
// Writes four-ink JPEGs for the decoding tests, as other programs write them.
#include <cstdint>
#include <vector>

namespace qltest {

// How the inks are stored: plain CMYK with 255 as full ink and no Adobe
// marker; or as Adobe software writes them, with its marker and every ink
// inverted (255 as none), either as CMYK or transformed to YCCK.
enum class InkStore { Plain, Adobe, AdobeYcck };

// Ink amounts of one pixel, 255 being full ink whatever the store.
struct Inks
{
    uint8_t c, m, y, k;
};

// A width x height JPEG at quality 100 of the pixels `inks` (row by row),
// stored as `store` says; empty when the library refuses.
std::vector<unsigned char> WriteCmykJpeg(int width, int height, const std::vector<Inks>& inks, InkStore store);

} // namespace qltest
