#include "TestApplication.h"

#include <ql/StringT.h>

namespace qlharness {

TestApplication::TestApplication(const char16_t* applicationName)
    : m_factory(new QL::LControlFactory(QL::WString(applicationName))),
      m_measure(FixedMeasurementRenderer::Create()),
      m_previous(QL::SetApplicationServices(this))
{
}

TestApplication::~TestApplication()
{
    QL::SetApplicationServices(m_previous);
}

void TestApplication::SetDefaultFont(const QL::WString& name, float size, int32_t style)
{
    m_fontName = name;
    m_fontSize = size;
    m_fontStyle = style;
}

QL::ConstRCPtr<QL::LMeasurementRenderer> TestApplication::GetMeasurementRenderer() const
{
    return m_measure;
}

void TestApplication::SetKeyDown(uint32_t virtualKey, bool down)
{
    if (down)
        m_keysDown.insert(virtualKey);
    else
        m_keysDown.erase(virtualKey);
}

QLRESULT TestApplication::GetKeyState(uint32_t virtualKey, bool& down, bool& toggled) const
{
    down = m_keysDown.count(virtualKey) != 0;
    toggled = false;
    return S_OK;
}

void* TestApplication::LoadNamedCursor(const QL::WString& name) const
{
    std::unique_ptr<std::string>& shape = m_cursors[QL::ToUTF8String(name)];
    if (!shape)
        shape = std::make_unique<std::string>(QL::ToUTF8String(name));
    return shape.get();
}

std::string TestApplication::CursorName(const void* cursor) const
{
    for (const auto& [name, shape] : m_cursors)
        if (shape.get() == cursor)
            return name;
    return std::string();
}

QLRESULT TestApplication::GetDefaultFont(QL::WString& name, float& size, int32_t& style) const
{
    name = m_fontName;
    size = m_fontSize;
    style = m_fontStyle;
    return S_OK;
}

} // namespace qlharness
