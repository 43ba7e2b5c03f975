#pragma once
// A font for drawing and measuring text on the canvas: a family found through
// fontconfig (falling back to the generic sans-serif family when the named one
// is not installed), a style and a size in pixels.
//
// The design metrics are the font file's own (units per em, the Windows-style
// cell ascent and descent from the OS/2 table, line spacing), so that callers
// can apply their own line-metric formulas to them.
//
// Threads: fonts are immutable once made and may be shared; creation takes a
// process-wide lock around the face cache.
#include <memory>
#include <string>
#include <string_view>

typedef struct _cairo_scaled_font cairo_scaled_font_t;

namespace platform::canvas {

inline constexpr int kStyleBold = 1;
inline constexpr int kStyleItalic = 2;

struct DesignMetrics
{
    float emHeight = 0.0f;     // units per em
    float cellAscent = 0.0f;   // above the baseline, positive
    float cellDescent = 0.0f;  // below the baseline, positive
    float lineSpacing = 0.0f;  // baseline to baseline
};

// Where a text set on one line lies: the layout puts the first glyph `lead`
// pixels right of the line's start; `advance` is the pen movement over the
// whole text, trailing blanks included.
struct TextExtent
{
    float lead = 0.0f;
    float advance = 0.0f;
};

class Font
{
public:
    // `family` in UTF-8; style bits kStyleBold and kStyleItalic (others are
    // ignored); size in pixels per em. Null only when the size is not a
    // positive finite number or no font at all is installed.
    static std::shared_ptr<const Font> Create(std::string_view family, int style, float pixelSize);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // True when the installed family is the one asked for (not the fallback).
    bool IsRequestedFamily() const { return m_requested; }
    const std::string& FamilyName() const { return m_family; }
    float PixelSize() const { return m_pixelSize; }
    const DesignMetrics& Metrics() const { return m_metrics; }
    // Distance from the top of the line box down to the baseline, in pixels.
    float CellAscentPixels() const { return m_metrics.cellAscent * m_pixelSize / m_metrics.emHeight; }
    // The layout's inset of the first glyph: a sixth of the em.
    float LeadPixels() const { return m_pixelSize / 6.0f; }

    TextExtent Measure(std::string_view utf8) const;

    cairo_scaled_font_t* NativeFont() const { return m_scaled; }

private:
    Font() = default;

    cairo_scaled_font_t* m_scaled = nullptr;
    std::string m_family;
    bool m_requested = false;
    float m_pixelSize = 0.0f;
    DesignMetrics m_metrics;
};

} // namespace platform::canvas
