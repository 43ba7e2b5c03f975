#pragma once
// The programs' own string tables, read from the resource files by the real
// reader, as the status rules and the main control find their texts.
#include "UI/StatusDisplay.h"

#include "TestApplication.h"

#include <ql/ControlFactory.h>
#include <ql/GDIRenderer.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

#include <platform/window/Window.h>
#include <platform/window/sim/HeadlessWindow.h>

#include <string>

// The whole file's bytes; empty when it cannot be read.
std::string ReadAll(const std::string& path);

class ProgramTexts
{
public:
    enum Program { Vornick, Zellary };
    explicit ProgramTexts(Program program);

    // The file the tables were read from (resources/<program>/StringTables.xml).
    static std::string TablePath(Program program);
    // The program's skin (resources/<program>/Skins.xml).
    static std::string SkinPath(Program program);
    // The text of the key in the child's own table; empty when missing.
    QL::WString Text(StatusDisplay::Child child, const char16_t* key) const;
    StatusDisplay::TextLookup Lookup() const;
    const QL::RCPtr<QL::LControlFactory>& Factory() const { return m_factory; }

private:
    QL::RCPtr<QL::LControlFactory> m_factory;
};

namespace qltest {

// The test application, measuring text as the program's renderer does (the
// real fonts), on a screen of the given resolution.
class MeasuringApplication : public qlharness::TestApplication
{
public:
    explicit MeasuringApplication(int dpi = 96)
        : TestApplication(u"Torrent"), m_window(640, 480, 0, dpi),
          m_renderer(QL::LGDIRenderer::Create(platform::window::ToHandle(&m_window)))
    {
    }
    QL::ConstRCPtr<QL::LMeasurementRenderer> GetMeasurementRenderer() const override
    {
        return QL::ConstRCPtr<QL::LMeasurementRenderer>(m_renderer);
    }

private:
    platform::window::HeadlessWindow m_window;
    QL::RCPtr<QL::LGDIRenderer> m_renderer;
};

} // namespace qltest
