#include <platform/window/FrameImage.h>

#include <cairo.h>

#include <algorithm>

namespace platform::window {

FrameImage::FrameImage(int width, int height, uint32_t rgb) : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    if (m_width < 1 || m_height < 1 || m_width > canvas::kMaxSurfaceSide || m_height > canvas::kMaxSurfaceSide)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    m_surface = surface;
    Fill(rgb);
}

FrameImage::~FrameImage()
{
    if (m_surface != nullptr)
        cairo_surface_destroy(m_surface);
}

void FrameImage::Fill(uint32_t rgb)
{
    if (m_surface == nullptr)
        return;
    cairo_surface_flush(m_surface);
    unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    for (int y = 0; y < m_height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        std::fill(row, row + m_width, rgb & 0xFFFFFFu);
    }
    cairo_surface_mark_dirty(m_surface);
}

std::vector<PresentRect> FrameImage::Compose(const canvas::Surface& frame, std::span<const PresentRect> rects)
{
    std::vector<PresentRect> done;
    if (m_surface == nullptr)
        return done;
    const int64_t limitX = std::min(m_width, frame.Width());
    const int64_t limitY = std::min(m_height, frame.Height());
    cairo_t* cr = cairo_create(m_surface);
    // Over an opaque frame blending gives the frame itself: a plain copy.
    if (frame.IsKnownOpaque())
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, frame.NativeSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    for (const PresentRect& r : rects) {
        const int64_t x0 = std::max<int64_t>(r.x, 0), y0 = std::max<int64_t>(r.y, 0);
        const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(r.x) + std::max(r.width, 0), limitX);
        const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(r.y) + std::max(r.height, 0), limitY);
        if (x1 <= x0 || y1 <= y0)
            continue;
        cairo_rectangle(cr, static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1 - x0),
                        static_cast<double>(y1 - y0));
        cairo_fill(cr);
        done.push_back({static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)});
    }
    cairo_destroy(cr);
    cairo_surface_flush(m_surface);
    return done;
}

uint32_t FrameImage::GetPixel(int x, int y) const
{
    if (m_surface == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x] & 0xFFFFFFu;
}

const uint8_t* FrameImage::Data() const
{
    return m_surface ? cairo_image_surface_get_data(m_surface) : nullptr;
}

int FrameImage::Stride() const
{
    return m_surface ? cairo_image_surface_get_stride(m_surface) : 0;
}

} // namespace platform::window
