#pragma once
// Small helpers for reading canvas surfaces in tests.
#include <platform/canvas/Surface.h>

#include <cstdint>
#include <memory>
#include <string>

namespace canvastest {

inline std::unique_ptr<platform::canvas::Surface> MakeSurface(int w, int h, uint32_t fill = 0)
{
    auto s = platform::canvas::Surface::Create(w, h);
    if (s && fill != 0)
        s->SetPixels(0, 0, w, h, fill);
    return s;
}

// Pixels of the surface inside (x, y, w, h) that are not `colour`.
inline int CountOther(const platform::canvas::Surface& s, int x, int y, int w, int h, uint32_t colour)
{
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (s.GetPixel(i, j) != colour)
                ++n;
    return n;
}

// Pixels of the whole surface that are `colour`.
inline int CountOf(const platform::canvas::Surface& s, uint32_t colour)
{
    int n = 0;
    for (int j = 0; j < s.Height(); ++j)
        for (int i = 0; i < s.Width(); ++i)
            if (s.GetPixel(i, j) == colour)
                ++n;
    return n;
}

} // namespace canvastest
