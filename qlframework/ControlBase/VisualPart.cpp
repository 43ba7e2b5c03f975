#include <ql/VisualPart.h>

#include <ql/ControlConventions.h>
#include <ql/DebugOutput.h>
#include <ql/Exception.h>
#include <ql/RenderContextInfo.h>
#include <ql/Renderer.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace QL {

namespace {

constexpr double kPartSizeMatchEps = 1.1920929e-6;
constexpr double kFloatEps = 1.1920929e-7;

bool IsSolid(const LColorizer& colorizer)
{
    return colorizer.ColorType == LColorizer::SolidFill;
}

float CurrentOpacity(const LRenderer& renderer)
{
    const LRenderContextInfo* context = renderer.GetCurrentContext();
    return context ? context->state.opacity : 1.0f;
}

// Tile phase: add a half and truncate (not the same as rounding half away
// from zero for negative values, which cannot occur here).
int64_t AddHalfTrunc(double v)
{
    return static_cast<int64_t>(v + 0.5);
}

// Outward snapping of an edge with a tolerance of one float epsilon relative
// to its size, so 29.999999 counts as 30.
int64_t FloorTolerant(double v)
{
    return static_cast<int64_t>(std::floor(v + kFloatEps * std::max(1.0, std::fabs(v))));
}

int64_t CeilTolerant(double v)
{
    return static_cast<int64_t>(std::ceil(v - kFloatEps * std::max(1.0, std::fabs(v))));
}

} // namespace

LVisualPart::LVisualPart(const WString& name, const ConstRCPtr<LBitmap>& bitmap, int32_t resizeType,
                         const ConstRCPtr<LColorizer>& colorizer, const PointL& size, float alphaModifier,
                         const ConstRCPtr<LBitmap>& mask)
    : m_name(name), m_bitmap(bitmap), m_width(size.x), m_height(size.y), m_resizeType(resizeType),
      m_colorizer(colorizer), m_alphaModifier(alphaModifier), m_mask(mask)
{
    if (m_bitmap) {
        m_width = m_bitmap->GetWidth();
        m_height = m_bitmap->GetHeight();
    }
    if (!m_colorizer || !(m_bitmap || m_mask || !IsSolid(*m_colorizer)))
        return;
    try {
        RCPtr<LBitmap> baked = LBitmap::CreatePartBitmap(m_colorizer.Get(), m_alphaModifier,
                                                         PointL{m_width, m_height}, m_bitmap, m_mask);
        if (!baked)
            throw std::runtime_error("no bitmap");
        m_bitmap = baked;
        m_width = baked->GetWidth();
        m_height = baked->GetHeight();
    } catch (const std::exception& e) {
        // Gradients, tinting through a mask and fills of no size cannot be
        // baked: an image keeps showing untinted, a fill shows nothing.
        LDebugOutput::Get().Narrow() << "Skin part \"" << m_name.ToUTF8().c_str()
                                     << "\": its colorizer cannot be applied (" << e.what() << ")" << std::endl;
        m_colorizer = nullptr;
        m_reported = true;
    }
}

LVisualPart::~LVisualPart() = default;

RCPtr<LVisualPart> LVisualPart::CreateFromBitmap(const ConstRCPtr<LBitmap>& bitmap, int32_t resizeType)
{
    return RCPtr<LVisualPart>(new LVisualPart(WString(), bitmap, resizeType, nullptr, PointL{}, 1.0f, nullptr));
}

void LVisualPart::ReportOnce(const char* what) const
{
    if (m_reported)
        return;
    m_reported = true;
    LDebugOutput::Get().Narrow() << "Skin part \"" << m_name.ToUTF8().c_str() << "\": " << what << std::endl;
}

ConstRCPtr<LBitmap> LVisualPart::FadedBitmap(float opacity) const
{
    if (m_faded && m_fadedOpacity == opacity)
        return m_faded;
    // One copy, written again for each new opacity: the renderers see its
    // pixels change and rebuild what they keep of it in one place, instead
    // of keeping a copy for every opacity a fade went through.
    if (!m_faded) {
        RCPtr<LBitmap> copy = m_bitmap->Clone();
        if (!copy || !copy->IsValid())
            return m_bitmap;
        m_faded = copy;
    }
    {
        const RCPtr<LBitmapData> from(new LBitmapData(m_bitmap, LBitmap::LockRead));
        const RCPtr<LBitmapData> to(new LBitmapData(ConstRCPtr<LBitmap>(m_faded), LBitmap::LockRead | LBitmap::LockWrite));
        for (int32_t y = 0; y < from->GetHeight(); ++y) {
            const uint32_t* pixel = from->GetPixelAddress(0, y);
            uint32_t* out = to->GetPixelAddress(from->GetOffsetX(), from->GetOffsetY() + y);
            if (!pixel || !out)
                continue;
            for (int32_t x = 0; x < from->GetWidth(); ++x, ++pixel, ++out) {
                const uint32_t alpha = static_cast<uint32_t>(std::lround(((*pixel >> 24) & 0xFFu) * opacity));
                *out = (*pixel & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
            }
        }
    }
    m_fadedOpacity = opacity;
    return m_faded;
}

QLRESULT LVisualPart::Draw(const RCPtr<LRenderer>& renderer, const PointD& size) const
{
    if (!renderer)
        return S_FALSE;
    const float opacity = CurrentOpacity(*renderer);
    const int32_t width = Geometry::DoubleToInt(size.x);
    const int32_t height = Geometry::DoubleToInt(size.y);
    if (m_bitmap) {
        if (!(opacity > 0.0f))
            return S_OK;
        renderer->DrawBitmap(opacity < 1.0f ? FadedBitmap(opacity) : m_bitmap, RectL{0, 0, width, height},
                             m_resizeType);
        return S_OK;
    }
    if (!m_colorizer) {
        ReportOnce("it has neither a picture nor a colorizer and draws nothing");
        return S_FALSE;
    }
    Color color = m_colorizer->Color;
    color.a *= m_alphaModifier * opacity;
    if (!(color.a > 0.0f))
        return S_OK;
    RectL fill{0, 0, width, height};
    if (m_resizeType == LVisualPartDescriptor::ResizeCenter)
        fill = RectL{static_cast<int32_t>((int64_t{width} - m_width) / 2),
                     static_cast<int32_t>((int64_t{height} - m_height) / 2), m_width, m_height};
    renderer->FillRect(fill, color, true);
    return S_OK;
}

uint32_t LVisualPart::GetColorAtPoint(const PointL& point) const
{
    if (point.x < 0 || point.y < 0 || point.x >= m_width || point.y >= m_height)
        return kTransparentWhite;
    if (m_bitmap)
        return m_bitmap->GetPixel(point.x, point.y).ToARGB();
    if (!m_colorizer)
        return kTransparentWhite;
    Color color = m_colorizer->Color;
    color.a *= m_alphaModifier;
    return color.ToARGB();
}

uint32_t LVisualPart::GetColorAtPoint(const PointD& point, const PointD& targetSize) const
{
    const double w = m_width;
    const double h = m_height;
    if (std::fabs(targetSize.x - w) <= kPartSizeMatchEps && std::fabs(targetSize.y - h) <= kPartSizeMatchEps)
        return GetColorAtPoint(PointL{Geometry::DoubleToInt(point.x), Geometry::DoubleToInt(point.y)});
    if (!(point.x >= 0 && point.y >= 0 && point.x < targetSize.x && point.y < targetSize.y))
        return kTransparentWhite;
    switch (m_resizeType) {
    case LVisualPartDescriptor::ResizeTile: {
        // A part of no size has no pixel to repeat.
        if (m_width <= 0 || m_height <= 0)
            return kTransparentWhite;
        const int64_t x = AddHalfTrunc(point.x) % m_width;
        const int64_t y = AddHalfTrunc(point.y) % m_height;
        return GetColorAtPoint(PointL{static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
    case LVisualPartDescriptor::ResizeCenter:
        return GetColorAtPoint(PointL{Geometry::DoubleToInt(point.x - (targetSize.x - w) * 0.5),
                                      Geometry::DoubleToInt(point.y - (targetSize.y - h) * 0.5)});
    case LVisualPartDescriptor::ResizeStretch: {
        const double sx = w / targetSize.x;
        const double sy = h / targetSize.y;
        if (targetSize.x >= w && targetSize.y >= h)
            return GetColorAtPoint(PointL{static_cast<int32_t>(sx * point.x), static_cast<int32_t>(sy * point.y)});
        // A target pixel covers several source pixels: it shows something
        // when any of them does.
        const double ax = sx * point.x;
        const double ay = sy * point.y;
        const int64_t left = std::max<int64_t>(FloorTolerant(ax), 0);
        const int64_t top = std::max<int64_t>(FloorTolerant(ay), 0);
        const int64_t right = std::min<int64_t>(CeilTolerant(ax + std::max(sx, 1.0)), m_width);
        const int64_t bottom = std::min<int64_t>(CeilTolerant(ay + std::max(sy, 1.0)), m_height);
        for (int64_t x = left; x < right; ++x)
            for (int64_t y = top; y < bottom; ++y) {
                const uint32_t c = GetColorAtPoint(PointL{static_cast<int32_t>(x), static_cast<int32_t>(y)});
                if ((c >> 24) != 0)
                    return c;
            }
        return kTransparentWhite;
    }
    default:
        ThrowException(ExceptionKind::Runtime, "", "QL::LVisualPart::GetColorAtPoint", "ControlBase\\VisualPart", 165);
    }
}

ConstRCPtr<LVisualPart> GetVisualPart(const LVisualPartDescriptor& d)
{
    if (d.VisualPart)
        return DynamicCast<LVisualPart>(d.VisualPart);
    ConstRCPtr<LBitmap> mask;
    if (!d.MaskFile.IsEmpty())
        if (const ConstRCPtr<LBitmap> sheet = LBitmap::GetBitmap(d.MaskFile))
            mask = sheet->CreateSubBitmap(d.MaskRect.x, d.MaskRect.y, d.Width, d.Height);
    ConstRCPtr<LVisualPart> part;
    if (!d.ImageFile.IsEmpty()) {
        ConstRCPtr<LBitmap> image;
        if (const ConstRCPtr<LBitmap> sheet = LBitmap::GetBitmap(d.ImageFile))
            image = sheet->CreateSubBitmap(d.ImageRect.x, d.ImageRect.y, d.Width, d.Height);
        part = new LVisualPart(d.Name, image, d.ResizeType, d.Colorizer, PointL{d.Width, d.Height},
                               d.ColorizerAlphaMod, mask);
    } else if (d.Colorizer) {
        part = new LVisualPart(d.Name, nullptr, d.ResizeType, d.Colorizer, PointL{d.Width, d.Height},
                               d.ColorizerAlphaMod, mask);
    } else {
        return nullptr;
    }
    d.VisualPart = part;
    return part;
}

ConstRCPtr<LVisualPart> GetVisualPart(const LDockedPart& docked)
{
    return docked.Part ? GetVisualPart(*docked.Part) : nullptr;
}

} // namespace QL
