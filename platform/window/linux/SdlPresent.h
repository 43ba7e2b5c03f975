#pragma once
// Copies rectangles of a frame image onto an SDL window's surface.
#include <platform/window/FrameImage.h>

#include <SDL2/SDL.h>

#include <vector>

namespace platform::window {

inline bool PresentImageRects(SDL_Window* window, const FrameImage& image, const std::vector<PresentRect>& done)
{
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr)
        return false;
    if (done.empty())
        return true;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return false;
    std::vector<SDL_Rect> changed;
    changed.reserve(done.size());
    const int bytes = target->format->BytesPerPixel;
    for (const PresentRect& r : done) {
        if (r.x < 0 || r.y < 0 || r.x + r.width > target->w || r.y + r.height > target->h || r.x + r.width > image.Width() ||
            r.y + r.height > image.Height())
            continue;
        const uint8_t* src = image.Data() + static_cast<size_t>(r.y) * image.Stride() + static_cast<size_t>(r.x) * 4;
        auto* dst = static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(r.y) * target->pitch +
                    static_cast<size_t>(r.x) * bytes;
        SDL_ConvertPixels(r.width, r.height, SDL_PIXELFORMAT_RGB888, src, image.Stride(), target->format->format, dst,
                          target->pitch);
        changed.push_back({r.x, r.y, r.width, r.height});
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    return changed.empty() || SDL_UpdateWindowSurfaceRects(window, changed.data(), static_cast<int>(changed.size())) == 0;
}

} // namespace platform::window
