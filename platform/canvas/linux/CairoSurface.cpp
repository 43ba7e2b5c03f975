// The canvas surface over a cairo image surface and one long-lived context.
#include <platform/canvas/Surface.h>

#include "Utf8.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace platform::canvas {

namespace {

// cairo keeps coordinates as 24.8 fixed point; beyond about 8 million they
// wrap. Drawing coordinates are held well inside that.
constexpr double kCoordLimit = 4.0e6;

double Limit(double v)
{
    if (!std::isfinite(v))
        return v > 0 ? kCoordLimit : -kCoordLimit;
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// Vector shapes are sampled with pixel centres at whole coordinates, which in
// cairo's half-open sampling is the same as moving them by half a pixel.
constexpr double kCentre = 0.5;

// Premultiplied copy of the area (x0, y0) .. (x1, y1) of a straight block, as
// a cairo surface; the part of the area outside the block is transparent.
// Null when the area does not touch the block or the surface cannot be made.
cairo_surface_t* CopyBlock(const PixelBlock& block, int x0, int y0, int x1, int y1)
{
    const int cx0 = std::max(x0, 0), cy0 = std::max(y0, 0);
    const int cx1 = std::min(x1, block.width), cy1 = std::min(y1, block.height);
    if (cx1 <= cx0 || cy1 <= cy0 || x1 - x0 > kMaxSurfaceSide || y1 - y0 > kMaxSurfaceSide)
        return nullptr;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_surface_flush(copy);
    unsigned char* data = cairo_image_surface_get_data(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    for (int y = cy0; y < cy1; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(block.pixels) +
                                                            static_cast<size_t>(y) * static_cast<size_t>(block.stride));
        auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y - y0) * static_cast<size_t>(stride));
        for (int x = cx0; x < cx1; ++x)
            dst[x - x0] = Premultiply(src[x]);
    }
    cairo_surface_mark_dirty(copy);
    return copy;
}

// Whole-pixel bounds of a source rectangle, kept to the block and a margin of
// one transparent pixel around it (what lies beyond is transparent as well).
struct Bounds
{
    int x0, y0, x1, y1;
};

Bounds SourceBounds(const PixelBlock& block, const SourceRect& source)
{
    auto lo = [](float v, int size) { return static_cast<int>(std::floor(std::clamp(v, -1.0f, size + 1.0f))); };
    auto hi = [](float v, int size) { return static_cast<int>(std::ceil(std::clamp(v, -1.0f, size + 1.0f))); };
    return {lo(source.x, block.width), lo(source.y, block.height), hi(source.x + source.width, block.width),
            hi(source.y + source.height, block.height)};
}

bool Usable(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

} // namespace

std::unique_ptr<Surface> Surface::Create(int width, int height, float dpi)
{
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    std::unique_ptr<Surface> result(new Surface());
    result->m_surface = surface;
    result->m_cr = cr;
    result->m_width = width;
    result->m_height = height;
    result->m_dpi = (std::isfinite(dpi) && dpi > 0.0f) ? dpi : 96.0f;
    return result;
}

Surface::~Surface()
{
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

void Surface::ApplyTranslation()
{
    cairo_identity_matrix(m_cr);
    cairo_translate(m_cr, m_tx, m_ty);
}

void Surface::SetTranslation(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    m_tx = Limit(x);
    m_ty = Limit(y);
    ApplyTranslation();
}

void Surface::AppendTranslation(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    SetTranslation(m_tx + x, m_ty + y);
}

void Surface::SetClip(double x, double y, double width, double height)
{
    // Kept in surface pixels; only what lies on the surface matters.
    auto cut = [](double v, double hi) { return std::fmin(std::fmax(v, -1.0), hi + 1.0); };
    const double x0 = cut(x + m_tx, m_width);
    const double y0 = cut(y + m_ty, m_height);
    const double x1 = cut(x + m_tx + width, m_width);
    const double y1 = cut(y + m_ty + height, m_height);
    const bool empty = !(x1 > x0 && y1 > y0);
    const ClipBox box = empty ? ClipBox{0, 0, 0, 0} : ClipBox{x0, y0, x1, y1};
    // Painting pushes and pops the clip for every control: a clip already
    // in force is not built again.
    if (m_clipSet && box == m_clip)
        return;
    m_clipWhole = x0 <= 0.0 && y0 <= 0.0 && x1 >= m_width && y1 >= m_height;
    cairo_identity_matrix(m_cr);
    cairo_reset_clip(m_cr);
    cairo_rectangle(m_cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    cairo_clip(m_cr);
    ApplyTranslation();
    m_clip = box;
    m_clipSet = true;
    ++m_clipChanges;
}

void Surface::ResetClip()
{
    cairo_reset_clip(m_cr);
    m_clipSet = false;
    m_clipWhole = true;
}

void Surface::SetSource(Argb colour)
{
    cairo_set_source_rgba(m_cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0,
                          (colour >> 24) / 255.0);
}

void Surface::SetPen(Argb colour, float lineWidth)
{
    SetSource(colour);
    cairo_set_line_width(m_cr, std::max(1.0f, lineWidth));
}

void Surface::Clear(Argb colour)
{
    ClearIfPending();
    if ((colour >> 24) != 0xFF)
        m_coveredOpaque = false;
    cairo_save(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    SetSource(colour);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

void Surface::FillRect(int x, int y, int width, int height, Argb colour)
{
    ClearIfPending();
    if (width <= 0 || height <= 0)
        return;
    // Cut to the surface (in user space) so that no coordinate overflows.
    auto cutX = [this](double v) { return std::clamp(v, -m_tx - 2.0, -m_tx + m_width + 2.0); };
    auto cutY = [this](double v) { return std::clamp(v, -m_ty - 2.0, -m_ty + m_height + 2.0); };
    const double x0 = cutX(x), x1 = cutX(static_cast<double>(x) + width);
    const double y0 = cutY(y), y1 = cutY(static_cast<double>(y) + height);
    if (x1 <= x0 || y1 <= y0)
        return;
    SetSource(colour);
    cairo_rectangle(m_cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(m_cr);
}

void Surface::StrokeRect(int x, int y, int width, int height, Argb colour, float lineWidth)
{
    ClearIfPending();
    if (!std::isfinite(lineWidth))
        return;
    SetPen(colour, lineWidth);
    const double x0 = Limit(x + kCentre), y0 = Limit(y + kCentre);
    const double x1 = Limit(static_cast<double>(x) + width + kCentre);
    const double y1 = Limit(static_cast<double>(y) + height + kCentre);
    cairo_rectangle(m_cr, x0, y0, x1 - x0, y1 - y0);
    cairo_stroke(m_cr);
}

void Surface::DrawLine(float x1, float y1, float x2, float y2, Argb colour, float lineWidth)
{
    ClearIfPending();
    if (!std::isfinite(lineWidth))
        return;
    SetPen(colour, lineWidth);
    cairo_move_to(m_cr, Limit(x1 + kCentre), Limit(y1 + kCentre));
    cairo_line_to(m_cr, Limit(x2 + kCentre), Limit(y2 + kCentre));
    cairo_stroke(m_cr);
}

namespace {

void AddPath(cairo_t* cr, const Path& path, double sx, double sy)
{
    for (const Path::Figure& figure : path.Figures()) {
        bool first = true;
        for (const Path::Point& p : figure.points) {
            const double x = Limit(p.x * sx + kCentre), y = Limit(p.y * sy + kCentre);
            if (first)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
            first = false;
        }
        if (figure.closed && !figure.points.empty())
            cairo_close_path(cr);
    }
}

} // namespace

void Surface::StrokePath(const Path& path, Argb colour, float lineWidth, float scaleX, float scaleY)
{
    ClearIfPending();
    if (!std::isfinite(lineWidth) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
        return;
    SetPen(colour, lineWidth);
    AddPath(m_cr, path, scaleX, scaleY);
    cairo_stroke(m_cr);
}

void Surface::FillPath(const Path& path, Argb colour, float scaleX, float scaleY)
{
    ClearIfPending();
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY))
        return;
    SetSource(colour);
    AddPath(m_cr, path, scaleX, scaleY);
    cairo_fill(m_cr);
}

void Surface::SetPixels(int x, int y, int width, int height, Argb colour)
{
    ClearIfPending();
    if (width <= 0 || height <= 0)
        return;
    if ((colour >> 24) != 0xFF)
        m_coveredOpaque = false;
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + width, m_width);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + height, m_height);
    if (x1 <= x0 || y1 <= y0)
        return;
    cairo_surface_flush(m_surface);
    unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const uint32_t value = Premultiply(colour);
    for (int64_t row = y0; row < y1; ++row) {
        auto* line = reinterpret_cast<uint32_t*>(data + row * stride);
        std::fill(line + x0, line + x1, value);
    }
    cairo_surface_mark_dirty_rectangle(m_surface, static_cast<int>(x0), static_cast<int>(y0),
                                       static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
}

bool Surface::DrawPixels(const PixelBlock& block, const SourceRect& source, float x, float y, float width, float height)
{
    ClearIfPending();
    if (block.IsEmpty() || !Usable(source.width) || !Usable(source.height) || !Usable(width) || !Usable(height) ||
        !std::isfinite(source.x) || !std::isfinite(source.y) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const Bounds bounds = SourceBounds(block, source);
    cairo_surface_t* copy = CopyBlock(block, bounds.x0, bounds.y0, bounds.x1, bounds.y1);
    if (copy == nullptr)
        return false;
    const double ox = bounds.x0, oy = bounds.y0;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // From destination (user) space to the copy's pixels.
    const double fx = source.width / width, fy = source.height / height;
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, fx, 0, 0, fy, source.x - ox - x * fx, source.y - oy - y * fy);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_set_source(m_cr, pattern);
    cairo_rectangle(m_cr, Limit(x), Limit(y), Limit(static_cast<double>(x) + width) - Limit(x),
                    Limit(static_cast<double>(y) + height) - Limit(y));
    cairo_fill(m_cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(copy);
    return true;
}

bool Surface::TilePixels(const PixelBlock& block, const SourceRect& source, float x, float y, float width, float height)
{
    ClearIfPending();
    if (block.IsEmpty() || !Usable(source.width) || !Usable(source.height) || !Usable(width) || !Usable(height) ||
        !std::isfinite(source.x) || !std::isfinite(source.y) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // A tile is the source rectangle in whole pixels; what of it lies
    // outside the block is transparent.
    const double limit = static_cast<double>(kMaxSurfaceSide);
    if (std::fabs(source.x) > limit || std::fabs(source.y) > limit || source.width > limit || source.height > limit)
        return false;
    const int ix0 = static_cast<int>(std::floor(source.x)), iy0 = static_cast<int>(std::floor(source.y));
    const int ix1 = std::max(ix0 + 1, static_cast<int>(std::floor(source.x + source.width)));
    const int iy1 = std::max(iy0 + 1, static_cast<int>(std::floor(source.y + source.height)));
    cairo_surface_t* copy = CopyBlock(block, ix0, iy0, ix1, iy1);
    if (copy == nullptr)
        return false;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t matrix;
    cairo_matrix_init_translate(&matrix, -static_cast<double>(x), -static_cast<double>(y));
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_set_source(m_cr, pattern);
    cairo_rectangle(m_cr, Limit(x), Limit(y), Limit(static_cast<double>(x) + width) - Limit(x),
                    Limit(static_cast<double>(y) + height) - Limit(y));
    cairo_fill(m_cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(copy);
    return true;
}

bool Surface::DrawSurface(const Surface& source, int x, int y, int sx, int sy, int width, int height)
{
    if (width <= 0 || height <= 0 || &source == this)
        return false;
    // Only the part of the rectangle that lies on the source.
    const int64_t x0 = std::max<int64_t>(sx, 0), y0 = std::max<int64_t>(sy, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(sx) + width, source.m_width);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(sy) + height, source.m_height);
    if (x1 <= x0 || y1 <= y0)
        return false;
    const double dx = Limit(static_cast<double>(x) + (x0 - sx)), dy = Limit(static_cast<double>(y) + (y0 - sy));
    // An opaque picture over all of a surface just reset leaves nothing of
    // the clearing to see: it is skipped, and the surface is then opaque.
    const bool covers = m_clipWhole && source.IsKnownOpaque() && dx + m_tx <= 0.0 && dy + m_ty <= 0.0 &&
                        dx + m_tx + static_cast<double>(x1 - x0) >= m_width &&
                        dy + m_ty + static_cast<double>(y1 - y0) >= m_height;
    if (covers) {
        m_clearPending = false;
        m_coveredOpaque = true;
    }
    ClearIfPending();
    cairo_set_source_surface(m_cr, source.NativeSurface(), dx - static_cast<double>(x0), dy - static_cast<double>(y0));
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(m_cr, dx, dy, static_cast<double>(x1 - x0), static_cast<double>(y1 - y0));
    cairo_fill(m_cr);
    return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
}

void Surface::DrawText(const Font& font, std::string_view utf8, float x, float y, Argb colour)
{
    ClearIfPending();
    if (utf8.empty() || font.NativeFont() == nullptr || !std::isfinite(x) || !std::isfinite(y))
        return;
    const std::string text = SanitizeUtf8(utf8);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    const double originX = Limit(x + font.LeadPixels());
    const double originY = Limit(y + font.CellAscentPixels());
    if (cairo_scaled_font_text_to_glyphs(font.NativeFont(), originX, originY, text.data(), static_cast<int>(text.size()),
                                         &glyphs, &count, nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_set_scaled_font(m_cr, font.NativeFont());
    SetSource(colour);
    cairo_show_glyphs(m_cr, glyphs, count);
    cairo_glyph_free(glyphs);
}

void Surface::Reset()
{
    cairo_reset_clip(m_cr);
    m_clipSet = false;
    m_clipWhole = true;
    m_tx = m_ty = 0.0;
    ApplyTranslation();
    m_clearPending = true;
    m_coveredOpaque = false;
}

void Surface::ClearIfPending() const
{
    if (!m_clearPending)
        return;
    m_clearPending = false;
    cairo_surface_flush(m_surface);
    std::memset(cairo_image_surface_get_data(m_surface), 0,
                static_cast<size_t>(cairo_image_surface_get_stride(m_surface)) * static_cast<size_t>(m_height));
    cairo_surface_mark_dirty(m_surface);
}

cairo_surface_t* Surface::NativeSurface() const
{
    ClearIfPending();
    return m_surface;
}

bool Surface::MakeOpaqueIfPossible()
{
    ClearIfPending();
    if (m_opaque)
        return true;
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    for (int y = 0; y < m_height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < m_width; ++x)
            if ((row[x] >> 24) != 0xFF)
                return false;
    }
    cairo_surface_t* opaque = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
    if (cairo_surface_status(opaque) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_stride(opaque) != stride) {
        cairo_surface_destroy(opaque);
        return false;
    }
    cairo_t* cr = cairo_create(opaque);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(opaque);
        return false;
    }
    cairo_surface_flush(opaque);
    std::memcpy(cairo_image_surface_get_data(opaque), data, static_cast<size_t>(stride) * static_cast<size_t>(m_height));
    cairo_surface_mark_dirty(opaque);
    // The new context takes over the drawing state of the old one.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
    m_surface = opaque;
    m_cr = cr;
    m_opaque = true;
    // The new context has no clip.
    m_clipSet = false;
    m_clipWhole = true;
    ApplyTranslation();
    return true;
}

void Surface::Flush()
{
    ClearIfPending();
    cairo_surface_flush(m_surface);
}

Argb Surface::GetPixel(int x, int y) const
{
    ClearIfPending();
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
    return m_opaque ? (pixel | 0xFF000000u) : Unpremultiply(pixel);
}

const uint8_t* Surface::Data() const
{
    ClearIfPending();
    cairo_surface_flush(m_surface);
    return cairo_image_surface_get_data(m_surface);
}

int Surface::Stride() const
{
    return cairo_image_surface_get_stride(m_surface);
}

} // namespace platform::canvas
