#include <ql/ControlConventions.h>
#include <ql/Look.h>

namespace QL {

RCPtr<LLook> LLook::Create(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    return RCPtr<LLook>(new LLook(descriptor, wrap));
}

void LLook::SetSize(int32_t width, int32_t height)
{
    m_size = PointL{width, height};
}

RectL LLook::GetClientRect() const
{
    return RectL{0, 0, m_size.x, m_size.y};
}

void LLook::SetText(const WString& text)
{
    m_text = text;
}

void LLook::SetFont(const ConstRCPtr<LFont>& font)
{
    m_font = font;
}

uint32_t LLook::GetColorAtPoint(const PointL&) const
{
    return kTransparentWhite;
}

} // namespace QL
