#include <ql/Font.h>

#include <ql/MeasurementRenderer.h>
#include <ql/WideCRT.h>

#include <cmath>

namespace QL {

namespace {

int32_t g_lastUniqueID = 0;

bool SameNameIgnoringCase(const WString& a, const WString& b) noexcept
{
    return a.c_str() == b.c_str() || StrICmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

LFont::LFont(const WString& name, float size, int32_t style, int32_t uniqueID)
    : m_name(name), m_size(size), m_style(style), m_uniqueID(uniqueID)
{
}

RCPtrArray<LFont, 1, 0>& LFont::GetFontList()
{
    static RCPtrArray<LFont, 1, 0> list;
    return list;
}

ConstRCPtr<LFont> LFont::Create(const WString& name, float size, int32_t style)
{
    // NaN equals nothing, not even itself: every request would add a font.
    if (std::isnan(size))
        size = 0.0f;
    RCPtrArray<LFont, 1, 0>& list = GetFontList();
    for (uint32_t i = list.GetCount(); i-- > 0;) {
        const RCPtr<LFont>& font = list[i];
        if (font && font->m_size == size && font->m_style == style && SameNameIgnoringCase(font->m_name, name))
            return font;
    }
    RCPtr<LFont> font(new LFont(name, size, style, g_lastUniqueID + 1));
    QL_THROW_IF_FAILED("QL::LFont::Create", list.AddItem(font));
    ++g_lastUniqueID;
    return font;
}

int32_t LFont::GetUniqueID(const ConstRCPtr<LFont>& font) noexcept
{
    return font ? font->m_uniqueID : 0;
}

void LFont::FetchMetrics() const
{
    if (m_height >= 0)
        return;
    const ConstRCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    if (renderer)
        renderer->GetFontMetrics(ConstRCPtr<LFont>(this), &m_height, &m_ascent, &m_descent);
}

int32_t LFont::GetHeight() const
{
    FetchMetrics();
    return m_height;
}

int32_t LFont::GetAscent() const
{
    FetchMetrics();
    return m_ascent;
}

int32_t LFont::GetDescent() const
{
    FetchMetrics();
    return m_descent;
}

bool LFont::operator==(const LFont& other) const noexcept
{
    return (m_name.c_str() == other.m_name.c_str() || m_name == other.m_name) && m_size == other.m_size &&
           m_style == other.m_style;
}

} // namespace QL
