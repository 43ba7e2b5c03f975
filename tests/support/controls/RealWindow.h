#pragma once
// A framework application's real window on the X display, for the few tests
// that drive controls with xdotool through the window system: it opens and
// focuses the window, runs the message loop's work, reads pixels back from
// the X server and closes the window again.
#include "TestApplication.h"

#include <ql/FrameworkApp.h>
#include <ql/OSWindow.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qlharness {

// The framework application the window belongs to; its main control is "main".
class RealWindowApp final : public QL::LFrameworkApp
{
public:
    explicit RealWindowApp(const QL::RCPtr<QL::LControlFactory>& factory) : QL::LFrameworkApp(factory, nullptr, "") {}
    QL::WString GetMainControlName() const override { return QL::WString(u"main"); }
    uint32_t GetSettingsFile(int32_t) override { return 0; }
    QL::IIniFileManager* GetIniFileManager() override { return nullptr; }

private:
    ~RealWindowApp() override = default;
};

class RealWindow
{
public:
    // Why such tests cannot run here (no display, no xdotool); empty when they can.
    static std::string Unusable();
    static int Shell(const std::string& command);

    // Opens a visible window with the GDI+ renderer at that place; Error()
    // says why not.
    RealWindow(TestApplication& app, const char* title, int x, int y, int width, int height);
    // Closes the window.
    ~RealWindow();
    RealWindow(const RealWindow&) = delete;
    RealWindow& operator=(const RealWindow&) = delete;

    const std::string& Error() const noexcept { return m_error; }
    QL::OSWindow& Window() { return *m_window; }
    RealWindowApp& Application() { return *m_application; }
    const QL::RCPtr<QL::LRootWindow>& Root() { return m_window->GetRootWindow(); }

    // Runs the message loop's work until the condition holds (at most 3 s).
    bool PumpUntil(const std::function<bool()>& done);
    // Until the window has the keyboard focus.
    bool TakeFocus();
    // The colour the X server shows at a client point (0x00RRGGBB), or 0xDEADBEEF.
    uint32_t Shown(int x, int y);
    // A client point as xdotool's screen coordinates "x y".
    std::string ScreenPoint(int x, int y);
    // xwd's dump of the window into the file.
    void SaveXwd(const std::string& path);
    // With QL_SCREENSHOT_DIR set, the window as the X server shows it, saved
    // there as "<name>.ppm"; nothing without it.
    void SaveScreenshot(const std::string& name);

private:
    QL::RCPtr<RealWindowApp> m_application;
    QL::OSWindow* m_window = nullptr;
    std::string m_error;
};

} // namespace qlharness
