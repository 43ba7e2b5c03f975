#include <ql/ApplicationServices.h>
#include <ql/Bitmap.h>
#include <ql/Exception.h>
#include <ql/QLFile.h>

#include "platform/image/Image.h"
#include "platform/resources/Resources.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace QL {

namespace {

using platform::image::Image;
using platform::image::Status;

constexpr const char* kSourceText = "Utilities\\Graphics\\Bitmap";

// The shared cache of loaded bitmaps. Never destroyed: a bitmap still held
// somewhere at exit may leave it after static destruction has begun.
std::map<WString, ConstRCPtr<LBitmap>>& Cache()
{
    static auto* const cache = new std::map<WString, ConstRCPtr<LBitmap>>;
    return *cache;
}

bool IsResourceName(const WString& name)
{
    return name.GetLength() >= 2 && name.GetAt(0) == u':' && name.GetAt(1) == u':';
}

std::string NativePath(const WString& path)
{
    std::string native(path.ToUTF8().c_str());
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

int32_t Saturate(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// One tinted channel byte: the old value faded by (1 - a) plus the tint,
// rounded, and held to a byte (an alpha modifier above 1 or colour channels
// outside 0..1 would otherwise wrap around).
uint32_t TintChannel(uint32_t old, float fade, float tint)
{
    const float v = (static_cast<float>(old) / 255.0f * fade + tint) * 255.0f + 0.5f;
    if (!(v >= 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint32_t>(v);
}

} // namespace

// ---------------------------------------------------------------------------
// Loading and the shared cache

LBitmap::LBitmap(const WString& name, const WString& cacheKey) : m_name(name), m_cacheKey(cacheKey)
{
    Load();
}

LBitmap::LBitmap(const RectL& rect, RCPtr<LBitmap> parent, std::unique_ptr<Image> image)
    : m_rect(rect), m_parent(std::move(parent)), m_image(std::move(image))
{
}

LBitmap::~LBitmap() = default;

void LBitmap::Load()
{
    Status status = Status::Ok;
    std::unique_ptr<Image> image;
    if (!IsResourceName(m_name)) {
        image = Image::DecodeFile(NativePath(m_name), status);
    } else {
        WString resourceName = m_name.Mid(2).ToUpper();
        resourceName.ReplaceCharacters(u". ", u'_');
        namespace res = platform::resources;
        const res::Module* module = GetApplicationServices().GetInstanceHandle();
        const res::Resource* resource = res::FindResource(module, resourceName.View(), u"GDIPLUS");
        const uint32_t size = res::SizeofResource(module, resource);
        if (resource && size > 0)
            image = Image::Decode(res::LockResource(resource), size, status);
    }
    if (!image)
        return;
    m_rect = RectL{0, 0, image->GetWidth(), image->GetHeight()};
    m_image = std::move(image);
}

ConstRCPtr<LBitmap> LBitmap::GetBitmap(const WString& name)
{
    // Resource names match without case, as their lookup does; file paths
    // keep their case, since two names differing only in case are two files
    // here.
    const WString key = IsResourceName(name) ? name.ToUpper() : File::GetLongPathName(name);
    auto& cache = Cache();
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;

    ConstRCPtr<LBitmap> bitmap(new LBitmap(name, key));
    if (!bitmap->IsValid())
        return nullptr;
    cache.emplace(key, bitmap);
    bitmap->AddInternalReferences(1);
    return bitmap;
}

QLRESULT LBitmap::ReleaseInternalReferences()
{
    if (!m_name.IsEmpty()) {
        auto& cache = Cache();
        const auto found = cache.find(m_cacheKey);
        if (found != cache.end() && found->second.Get() == this) {
            // Once only: the name is what marks a bitmap as still cached.
            m_name.Clear();
            AddInternalReferences(-1);
            ConstRCPtr<LBitmap> cached = std::move(found->second);
            cache.erase(found);
        }
    }
    return LRefCountedObject::ReleaseInternalReferences();
}

Image* LBitmap::GetImage() const noexcept
{
    if (m_parent)
        return m_parent->m_image.get();
    return m_image.get();
}

// ---------------------------------------------------------------------------
// Cutting, copying and reading

RCPtr<LBitmap> LBitmap::CreateSubBitmap(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (width <= 0 || height <= 0) {
        x = 0;
        y = 0;
        width = m_rect.width;
        height = m_rect.height;
    }
    const RectL rect{Saturate(int64_t{m_rect.x} + x), Saturate(int64_t{m_rect.y} + y), width, height};
    RCPtr<LBitmap> owner = m_parent ? m_parent : RCPtr<LBitmap>(const_cast<LBitmap*>(this));
    return RCPtr<LBitmap>(new LBitmap(rect, std::move(owner), nullptr));
}

RCPtr<LBitmap> LBitmap::Clone() const
{
    const RectL rect{0, 0, m_rect.width, m_rect.height};
    const Image* image = GetImage();
    if (!image)
        return RCPtr<LBitmap>(new LBitmap(rect, nullptr, nullptr));
    Status status = Status::Ok;
    std::unique_ptr<Image> copy = image->CloneArea(m_rect.x, m_rect.y, m_rect.width, m_rect.height, status);
    if (!copy)
        image->SetLastStatus(status);
    return RCPtr<LBitmap>(new LBitmap(rect, nullptr, std::move(copy)));
}

Color LBitmap::GetPixel(int32_t x, int32_t y) const
{
    const Image* image = GetImage();
    if (!image)
        return Color();
    const int64_t px = int64_t{m_rect.x} + x;
    const int64_t py = int64_t{m_rect.y} + y;
    const uint32_t* pixel = (px < 0 || py < 0 || px > INT32_MAX || py > INT32_MAX)
                                ? nullptr
                                : image->GetPixelAddress(static_cast<int32_t>(px), static_cast<int32_t>(py));
    if (!pixel) {
        image->SetLastStatus(Status::InvalidParameter);
        return Color();
    }
    return Color::FromARGB(*pixel);
}

ConstRCPtr<LBitmapData> LBitmap::GetBitmapData() const
{
    if (m_parent)
        return m_parent->GetBitmapData();
    if (!m_image)
        return nullptr;
    return ConstRCPtr<LBitmapData>(new LBitmapData(ConstRCPtr<LBitmap>(this), LockRead));
}

// ---------------------------------------------------------------------------
// Tinting and filling

void LBitmap::ApplyColorizer(const ConstRCPtr<LBitmap>& bitmap, const ColorizerFill* colorizer, float alphaModifier)
{
    if (!bitmap || !colorizer)
        ThrowException(ExceptionKind::Runtime, "", "QL::LBitmap::ApplyColorizer", kSourceText, 368);
    if (!colorizer->IsSolid()) {
        CreateColorizedBitmap(colorizer, alphaModifier, PointL{bitmap->m_rect.width, bitmap->m_rect.height});
        return;
    }
    const Color& color = colorizer->color;
    const float a = color.a * alphaModifier;
    const float fade = 1.0f - a;
    const float tint[3] = {color.b * a, color.g * a, color.r * a};  // byte order: blue, green, red

    ConstRCPtr<LBitmapData> lock(new LBitmapData(bitmap, LockRead | LockWrite));
    LBitmapData& data = const_cast<LBitmapData&>(*lock.Get());
    for (int32_t y = 0; y < data.GetHeight(); ++y) {
        uint32_t* pixel = data.GetPixelAddress(0, y);
        for (int32_t x = 0; x < data.GetWidth(); ++x, ++pixel) {
            const uint32_t old = *pixel;
            uint32_t tinted = old & 0xFF000000u;
            for (int channel = 0; channel < 3; ++channel) {
                const uint32_t shift = 8u * static_cast<uint32_t>(channel);
                tinted |= TintChannel((old >> shift) & 0xFFu, fade, tint[channel]) << shift;
            }
            *pixel = tinted;
        }
    }
}

void LBitmap::ApplyColorizer(const ConstRCPtr<LBitmap>&, const ColorizerFill*, float, const ConstRCPtr<LBitmap>&)
{
    ThrowException(ExceptionKind::Domain, "", "QL::LBitmap::ApplyColorizer", kSourceText, 434);
}

RCPtr<LBitmap> LBitmap::CreateColorizedBitmap(const ColorizerFill* colorizer, float alphaModifier,
                                              const PointL& size)
{
    if (size.x <= 0 || size.y <= 0)
        ThrowException(ExceptionKind::Runtime, "", "QL::LBitmap::CreateColorizedBitmap", kSourceText, 292);
    if (!colorizer)
        ThrowException(ExceptionKind::NullPointer, "", "QL::LBitmap::CreateColorizedBitmap", kSourceText, 292);
    if (!colorizer->IsSolid()) {
        const Color colors[2] = {colorizer->color, colorizer->gradientEndColor};
        return CreateGradientFilledBitmap(size, colors, colorizer->colorType == ColorizerFill::RadialGradient);
    }
    Color color = colorizer->color;
    color.a *= alphaModifier;
    return CreateFilledBitmap(size, color);
}

RCPtr<LBitmap> LBitmap::CreateFilledBitmap(const PointL& size, const Color& color)
{
    if (size.x <= 0 || size.y <= 0)
        ThrowException(ExceptionKind::Runtime, "", "QL::LBitmap::CreateFilledBitmap", kSourceText, 321);
    Status status = Status::Ok;
    std::unique_ptr<Image> image = Image::Create(size.x, size.y, color.ToARGB(), status);
    if (!image)
        ThrowBadAlloc();
    return RCPtr<LBitmap>(new LBitmap(RectL{0, 0, size.x, size.y}, nullptr, std::move(image)));
}

RCPtr<LBitmap> LBitmap::CreateGradientFilledBitmap(const PointL&, const Color[2], bool)
{
    ThrowException(ExceptionKind::Domain, "", "QL::LBitmap::CreateGradientFilledBitmap", kSourceText, 356);
}

RCPtr<LBitmap> LBitmap::CreatePartBitmap(const ColorizerFill* colorizer, float alphaModifier, const PointL& size,
                                         const ConstRCPtr<LBitmap>& image, const ConstRCPtr<LBitmap>& secondImage)
{
    if (!image && !secondImage)
        return CreateColorizedBitmap(colorizer, alphaModifier, size);
    if (image && secondImage) {
        ApplyColorizer(image, colorizer, alphaModifier, secondImage);
        return nullptr;
    }
    RCPtr<LBitmap> clone = (image ? image : secondImage)->Clone();
    ApplyColorizer(clone, colorizer, alphaModifier);
    return clone;
}

// ---------------------------------------------------------------------------
// Locks

LBitmapData::LBitmapData(const ConstRCPtr<LBitmap>& bitmap, uint32_t lockMode, IPixelBuffer<uint32_t>* secondBuffer)
    : m_bitmap(bitmap), m_lockMode(lockMode)
{
    if (secondBuffer)
        ThrowException(ExceptionKind::Domain, "", "QL::LBitmapData::LBitmapData", kSourceText, 479);
    Image* image = m_bitmap ? m_bitmap->GetImage() : nullptr;
    if (!image)
        return;
    // The part of the rectangle inside the image; never memory outside it.
    const RectL& rect = m_bitmap->GetRect();
    const int64_t left = std::max<int64_t>(rect.x, 0);
    const int64_t top = std::max<int64_t>(rect.y, 0);
    const int64_t right = std::min<int64_t>(int64_t{rect.x} + rect.width, image->GetWidth());
    const int64_t bottom = std::min<int64_t>(int64_t{rect.y} + rect.height, image->GetHeight());
    if (left >= right || top >= bottom) {
        image->SetLastStatus(Status::InvalidParameter);
        return;
    }
    m_width = static_cast<int32_t>(right - left);
    m_height = static_cast<int32_t>(bottom - top);
    m_stride = image->GetStride();
    m_scan0 = image->GetPixelAddress(static_cast<int32_t>(left), static_cast<int32_t>(top));
    m_offsetX = static_cast<int32_t>(left - rect.x);
    m_offsetY = static_cast<int32_t>(top - rect.y);
}

LBitmapData::~LBitmapData()
{
    if (m_scan0 && (m_lockMode & LBitmap::LockWrite))
        m_bitmap->GetImage()->Touch();
}

uint32_t* LBitmapData::GetPixelAddress(int32_t x, int32_t y)
{
    if (!m_scan0 || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return nullptr;
    return m_scan0 + static_cast<size_t>(y) * static_cast<size_t>(m_stride / 4) + static_cast<size_t>(x);
}

} // namespace QL
