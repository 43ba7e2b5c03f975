#include "RealWindow.h"

#include <XwdCapture.h>

#include <ql/Renderer.h>
#include <ql/RootWindow.h>

#include <platform/clock/Clock.h>

#include <cstdio>
#include <cstdlib>

namespace qlharness {

std::string RealWindow::Unusable()
{
    if (std::getenv("DISPLAY") == nullptr)
        return "no X display (the test script runs this under Xvfb)";
    if (Shell("command -v xdotool >/dev/null 2>&1") != 0)
        return "xdotool is not installed";
    return std::string();
}

int RealWindow::Shell(const std::string& command)
{
    return std::system(command.c_str());
}

RealWindow::RealWindow(TestApplication& app, const char* title, int x, int y, int width, int height)
    : m_application(new RealWindowApp(app.Factory()))
{
    platform::window::WindowOptions options;
    options.title = title;
    options.x = x;
    options.y = y;
    options.width = width;
    options.height = height;
    options.visible = true;
    m_window = QL::OSWindow::Create(*m_application, options, &m_error);
    if (m_window != nullptr && m_window->InitializeRendering(QL::LRenderer::Kind_GDIPlus) != S_OK)
        m_error = "no GDI+ rendering";
}

RealWindow::~RealWindow()
{
    if (m_window != nullptr) {
        m_window->GetRootWindow()->RequestClose(0);
        m_application->ProcessIdle(false);
        QL::OSWindow::DeleteClosedWindows();
    }
    m_application->UnregisterFromAllDistributors();
}

bool RealWindow::PumpUntil(const std::function<bool()>& done)
{
    platform::window::IWindowSystem& system = platform::window::GetWindowSystem();
    const uint32_t start = platform::clock::NowMs();
    while (platform::clock::NowMs() - start < 3000) {
        platform::window::Message message;
        while (system.GetMessage(message, 10))
            system.DispatchMessage(message);
        m_application->ProcessIdle(true);
        if (done())
            return true;
    }
    return false;
}

bool RealWindow::TakeFocus()
{
    return PumpUntil([this] {
        if (!m_window->IsActive())
            m_window->SetFocus();
        return m_window->IsActive();
    });
}

uint32_t RealWindow::Shown(int x, int y)
{
    std::string error;
    const qltest::XwdImage image = qltest::CaptureWindow(m_window->GetTopWindow()->GetNativeId(), &error);
    return image.width == 0 ? 0xDEADBEEF : image.At(x, y);
}

std::string RealWindow::ScreenPoint(int x, int y)
{
    const platform::window::Rect r = m_window->GetTopWindow()->GetClientScreenRect();
    return std::to_string(r.x + x) + " " + std::to_string(r.y + y);
}

void RealWindow::SaveXwd(const std::string& path)
{
    Shell("xwd -silent -id " + std::to_string(m_window->GetTopWindow()->GetNativeId()) + " > '" + path + "'");
}

void RealWindow::SaveScreenshot(const std::string& name)
{
    const char* folder = std::getenv("QL_SCREENSHOT_DIR");
    if (folder == nullptr)
        return;
    std::string error;
    const qltest::XwdImage image = qltest::CaptureWindow(m_window->GetTopWindow()->GetNativeId(), &error);
    FILE* file = image.width > 0 ? std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb") : nullptr;
    if (file == nullptr)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (uint32_t rgb : image.rgb) {
        const unsigned char px[3] = {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                                     static_cast<unsigned char>(rgb)};
        std::fwrite(px, 1, 3, file);
    }
    std::fclose(file);
}

} // namespace qlharness
