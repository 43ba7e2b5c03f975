#pragma once
// Canvas service of the platform layer: an off-screen surface of 32-bit ARGB
// pixels with one drawing context for its whole life, so that the clip and the
// translation set on it stay in force until changed (across frames).
//
// Pixels are stored premultiplied. Colours passed in are straight 0xAARRGGBB;
// GetPixel gives them back straight. Vector drawing is not antialiased and
// puts pixel centres at whole coordinates: a 1-pixel line along x = 10 covers
// column 10, a rectangle (x, y, w, h) fills columns x .. x + w - 1. Pictures
// are sampled nearest-neighbour. Text is antialiased in grey.
//
// Coordinates of drawing calls are taken after the translation and are limited
// to what the rasteriser can represent (about +-4 million); the clip is kept
// in surface pixels, so a later translation does not move it.
//
// Threads: a surface is used by one thread at a time.
#include <platform/canvas/Font.h>
#include <platform/canvas/Path.h>
#include <platform/canvas/Pixels.h>

#include <cstdint>
#include <memory>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace platform::canvas {

// The largest side a surface may have.
inline constexpr int kMaxSurfaceSide = 16384;

class Surface
{
public:
    // A fully transparent surface; null when a side is outside
    // 1..kMaxSurfaceSide or the memory cannot be had. `dpi` is the resolution
    // the surface reports (fonts in points are scaled by it).
    static std::unique_ptr<Surface> Create(int width, int height, float dpi = 96.0f);

    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    float Dpi() const { return m_dpi; }

    // Translation applied to every later drawing call (not to SetPixels).
    // Non-finite values leave it unchanged.
    void SetTranslation(double x, double y);
    void AppendTranslation(double x, double y);
    double TranslationX() const { return m_tx; }
    double TranslationY() const { return m_ty; }

    // Replaces the clip by the rectangle, given in the coordinates after the
    // current translation. A rectangle of no area clips everything away.
    void SetClip(double x, double y, double width, double height);
    void ResetClip();
    // How often a clip was actually built (a SetClip to the clip already in
    // force builds nothing).
    uint64_t GetClipChangeCount() const { return m_clipChanges; }

    // Every pixel inside the clip becomes `colour` (no blending).
    void Clear(Argb colour);
    // Blended over what is there.
    void FillRect(int x, int y, int width, int height, Argb colour);
    void StrokeRect(int x, int y, int width, int height, Argb colour, float lineWidth);
    void DrawLine(float x1, float y1, float x2, float y2, Argb colour, float lineWidth);
    // Points are scaled by (scaleX, scaleY) before the translation; the line
    // width is not scaled.
    void StrokePath(const Path& path, Argb colour, float lineWidth, float scaleX = 1.0f, float scaleY = 1.0f);
    void FillPath(const Path& path, Argb colour, float scaleX = 1.0f, float scaleY = 1.0f);

    // Raw write: the pixels of the rectangle, in surface coordinates and cut to
    // the surface, become `colour`; translation and clip are not applied.
    void SetPixels(int x, int y, int width, int height, Argb colour);

    // The source rectangle of the block drawn into the destination rectangle,
    // scaled to fit; source pixels outside the rectangle never bleed in.
    // False (nothing drawn) for an empty block, source or destination.
    bool DrawPixels(const PixelBlock& block, const SourceRect& source, float x, float y, float width, float height);
    // The destination rectangle filled with copies of the source rectangle,
    // the first one at its top left corner. False as for DrawPixels.
    bool TilePixels(const PixelBlock& block, const SourceRect& source, float x, float y, float width, float height);
    // The rectangle (sx, sy, width, height) of `source` drawn over this surface
    // at (x, y). False when nothing could be drawn.
    bool DrawSurface(const Surface& source, int x, int y, int sx, int sy, int width, int height);

    // The text on one line with the top left of its line box at (x, y).
    void DrawText(const Font& font, std::string_view utf8, float x, float y, Argb colour);

    // Back to the state of a new surface: transparent, no clip, no translation.
    // The clearing waits for the next use of the pixels, and is left out when
    // that use is an opaque picture covering the whole surface.
    void Reset();

    // When every pixel is opaque, keeps the pixels in a form without alpha,
    // which later draws of this surface onto others copy instead of blend.
    // Meant for surfaces that are only drawn from afterwards (pre-scaled
    // pictures): drawing onto it still works, but its pixels stay opaque.
    // True when converted.
    bool MakeOpaqueIfPossible();
    bool IsOpaque() const { return m_opaque; }
    // True when every pixel is known to be opaque: a surface without alpha,
    // or one whose last reset was covered by an opaque picture and that has
    // only been blended over since. Presenters copy such a frame instead of
    // blending it.
    bool IsKnownOpaque() const { return m_opaque || m_coveredOpaque; }

    // Completes pending drawing so that the pixels can be read.
    void Flush();

    // Straight colour of one pixel; 0 outside the surface.
    Argb GetPixel(int x, int y) const;

    // For presenters: the premultiplied pixel rows and the native surface.
    const uint8_t* Data() const;
    int Stride() const;
    cairo_surface_t* NativeSurface() const;

private:
    Surface() = default;
    void SetSource(Argb colour);
    // Colour and width for a stroke; lines are at least one pixel wide.
    void SetPen(Argb colour, float lineWidth);
    void ApplyTranslation();
    // Clears the pixels now when a reset left that for later.
    void ClearIfPending() const;

    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    int m_width = 0;
    int m_height = 0;
    float m_dpi = 96.0f;
    double m_tx = 0.0;
    double m_ty = 0.0;
    // The clip in force, in surface pixels, when m_clipSet; an empty clip is
    // kept as all zeros.
    struct ClipBox
    {
        double x0, y0, x1, y1;
        bool operator==(const ClipBox&) const = default;
    };
    ClipBox m_clip{0, 0, 0, 0};
    bool m_clipSet = false;
    uint64_t m_clipChanges = 0;
    mutable bool m_clearPending = false;
    bool m_clipWhole = true;  // no clip, or one holding the whole surface
    bool m_coveredOpaque = false;
    bool m_opaque = false;
};

} // namespace platform::canvas
