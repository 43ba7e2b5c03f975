#include <ql/ApplicationBase.h>
#include <ql/Control.h>
#include <ql/ControlDescriptor.h>
#include <ql/DebugOutput.h>
#include <ql/Exception.h>
#include <ql/MFCFrameworkApp.h>
#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/WindowPlacement.h>

#include <platform/endsignal/EndSignal.h>
#include <platform/window/WindowSystem.h>

#include <algorithm>
#include <cmath>

namespace QL {

namespace m = platform::window::msg;

namespace {
const char* File0 = "Application\\ApplicationBase";

int32_t Truncated(double value)
{
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

bool IsResizable(const LLayoutDescriptor& layout)
{
    return (LApplicationBaseImpl::MainWindowStyle(layout) & LApplicationBaseImpl::WS_THICKFRAME) != 0;
}
} // namespace

LApplicationBaseImpl::LApplicationBaseImpl(const RCPtr<LControlFactory>& factory,
                                           const ConstRCPtr<LStringTable>& frameworkTable, const WString& commandLine)
    : LFrameworkApp(factory, frameworkTable, ToUTF8String(commandLine)), m_iniManager(new LIniFileManager())
{
    // The library is found beside the program; without it settings are
    // simply not kept.
    m_iniManager->Initialize(WString());
}

LApplicationBaseImpl::~LApplicationBaseImpl() = default;

void LApplicationBaseImpl::Receive(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification)
{
    if (!notification || notification->GetId() != LNotification::InternId(NID_APP_EXIT_REQ)) {
        LFrameworkApp::Receive(sender, notification);
        return;
    }
    if (!CanExit())
        return;
    LFrameworkApp::Receive(sender, notification);
    platform::window::IWindowSystem& system = platform::window::GetWindowSystem();
    if (OSWindow* main = GetMainOSWindow())
        system.PostMessage(main->GetTopWindow(), m::WM_CLOSE, 0, 0);
    system.PostQuitMessage(0);
}

QLRESULT LApplicationBaseImpl::RunApplicationStartup()
{
    return LFrameworkApp::RunApplicationStartup() < 0 ? E_FAIL : S_OK;
}

QLRESULT LApplicationBaseImpl::RunApplicationShutdown()
{
    return LFrameworkApp::RunApplicationShutdown();
}

uint32_t LApplicationBaseImpl::MainWindowStyle(const LLayoutDescriptor& layout)
{
    const bool noMin =
        layout.XMinSize.Abs == 0 && layout.XMinSize.Rel == 0 && layout.YMinSize.Abs == 0 && layout.YMinSize.Rel == 0;
    const auto same = [](const LSizeLimit& a, const LSizeLimit& b) {
        return a.Bound == b.Bound && a.Abs == b.Abs && a.Rel == b.Rel;
    };
    const bool minIsMax = same(layout.XMinSize, layout.XMaxSize) && same(layout.YMinSize, layout.YMaxSize);
    const bool allToControl =
        layout.XMinSize.Bound && layout.YMinSize.Bound && layout.XMaxSize.Bound && layout.YMaxSize.Bound;
    const bool resizable = !((!noMin && minIsMax) || allToControl);
    if (!resizable)
        return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    uint32_t style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME;
    if (layout.YMaxSize.Abs == 0 && layout.XMaxSize.Abs == 0 && !layout.XMaxSize.Bound && !layout.YMaxSize.Bound)
        style |= WS_MAXIMIZEBOX;
    return style;
}

QLRESULT LApplicationBaseImpl::CreateMainWindow(int32_t rendererType)
{
    const ConstRCPtr<LControlDescriptor> descriptor =
        GetControlFactory() ? GetControlFactory()->FindControlDescriptor(GetMainControlName()) : nullptr;
    if (!descriptor)
        ThrowException(ExceptionKind::NullPointer, "Invalid Control Name",
                       "QL::LApplicationBase<class LApplication>::CreateMainWindow", File0, 1234);
    const LLayoutDescriptor layout = descriptor->Layout ? *descriptor->Layout : LLayoutDescriptor();
    platform::window::WindowOptions options;
    options.title = ToUTF8String(GetCompanyName());
    options.x = Truncated(layout.XPosition.PositionAbs);
    options.y = Truncated(layout.YPosition.PositionAbs);
    options.width = std::max(1, Truncated(layout.XSize.SizeAbs));
    options.height = std::max(1, Truncated(layout.YSize.SizeAbs));
    options.resizable = IsResizable(layout);
    // The main window's class is the application's name (the profile's).
    options.windowClass = ToUTF8String(GetProfileName());
    std::string error;
    OSWindow* window = OSWindow::Create(*this, options, &error);
    if (window == nullptr) {
        LDebugOutput::Get().Narrow() << "LApplicationBase: no main window: " << error << std::endl;
        return E_FAIL;
    }
    const QLRESULT result = window->InitializeRendering(rendererType);
    m_mainRoot = window->GetRootWindow();
    if (result < 0 || !m_mainRoot) {
        window->Close(0);
        OSWindow::DeleteClosedWindows();
        m_mainRoot = nullptr;
        return result < 0 ? result : E_FAIL;
    }
    RestoreWindowPlacement();
    return result;
}

OSWindow* LApplicationBaseImpl::GetMainOSWindow() const
{
    if (!m_mainRoot)
        return nullptr;
    auto* window = dynamic_cast<OSWindow*>(m_mainRoot->GetWindowServices());
    return window && !window->IsDestroyed() ? window : nullptr;
}

void LApplicationBaseImpl::CloseMainWindow()
{
    if (OSWindow* window = GetMainOSWindow())
        window->Close(0);
    OSWindow::DeleteClosedWindows();
    m_mainRoot = nullptr;
}

RectL LApplicationBaseImpl::KeepInside(const RectL& window, const RectL& desktop)
{
    RectL r = window;
    r.width = std::min(r.width, desktop.width);
    r.height = std::min(r.height, desktop.height);
    if (r.x < desktop.x)
        r.x = desktop.x;
    if (r.y < desktop.y)
        r.y = desktop.y;
    if (int64_t{r.x} + r.width > int64_t{desktop.x} + desktop.width)
        r.x = std::max(desktop.x, desktop.x + desktop.width - r.width);
    if (int64_t{r.y} + r.height > int64_t{desktop.y} + desktop.height)
        r.y = std::max(desktop.y, desktop.y + desktop.height - r.height);
    return r;
}

void LApplicationBaseImpl::RestoreWindowPlacement()
{
    OSWindow* window = GetMainOSWindow();
    if (!window)
        return;
    platform::window::ITopWindow* top = window->GetTopWindow();
    std::vector<uint8_t> record;
    WindowPlacement placement;
    // Only a record that reads as a placement is used; anything else in the
    // profile (a damaged or foreign value) is passed over.
    if (GetProfileBinary(GetProfileName(), WString(u"WP"), record) && WindowPlacement::Decode(record, placement)) {
        top->SetClientScreenRect(platform::window::Rect{placement.normal.x, placement.normal.y, placement.normal.width,
                                                        placement.normal.height});
        if (placement.showCommand == WindowPlacement::kShowMaximized)
            top->Show(m::SW_SHOWMAXIMIZED);
    }
    if (top->IsMinimized())
        top->Show(m::SW_RESTORE);
    const platform::window::Rect now = top->GetClientScreenRect();
    const platform::window::Rect desk = GetWorkArea();
    const RectL inside = KeepInside(RectL{now.x, now.y, now.width, now.height}, RectL{desk.x, desk.y, desk.width, desk.height});
    if (inside.x != now.x || inside.y != now.y || inside.width != now.width || inside.height != now.height)
        top->SetClientScreenRect(platform::window::Rect{inside.x, inside.y, inside.width, inside.height});
}

int32_t LApplicationBaseImpl::CreateRootWindow(const RCPtr<LControl>& control, bool modeless, bool systemMenu,
                                               bool minimizeBox, bool maximizeBox, const WString& controlName)
{
    RCPtr<LRootWindow> anchor = GetActiveRootWindow();
    if (!anchor && !GetRootWindows().empty())
        anchor = GetRootWindows()[0];
    bool resizable = false;
    if (modeless) {
        ConstRCPtr<LControlDescriptor> descriptor = control ? control->GetDescriptor() : nullptr;
        if (!control && GetControlFactory())
            descriptor = GetControlFactory()->FindControlDescriptor(controlName);
        if (!descriptor)
            ThrowException(ExceptionKind::NullPointer, "Control descriptor is null",
                           "QL::LApplicationBase<class LApplication>::CreateRootWindow", File0, 943);
        resizable = descriptor->Layout && IsResizable(*descriptor->Layout);
    }
    (void)systemMenu;
    (void)minimizeBox;
    (void)maximizeBox;
    if (!control)
        return E_FAIL;
    const RectD& rect = control->GetRect();
    PointL origin{Truncated(std::lround(rect.x)), Truncated(std::lround(rect.y))};
    if (anchor)
        if (IWindowOSServices* services = anchor->GetWindowServices())
            origin = services->ClientToScreen(origin);
    platform::window::WindowOptions options;
    options.title = ToUTF8String(control->GetText());
    options.x = origin.x;
    options.y = origin.y;
    options.width = std::max(1, Truncated(std::lround(rect.width)));
    options.height = std::max(1, Truncated(std::lround(rect.height)));
    options.resizable = resizable;
    OSWindow* window = OSWindow::Create(*this, options);
    if (window == nullptr)
        return E_FAIL;
    const platform::window::Rect area = GetWorkArea();
    const RectL inside = KeepInside(RectL{options.x, options.y, options.width, options.height},
                                    RectL{area.x, area.y, area.width, area.height});
    window->GetTopWindow()->SetClientScreenRect(platform::window::Rect{inside.x, inside.y, inside.width, inside.height});
    const size_t count = GetRootWindows().size();
    window->AttachRenderer(anchor ? anchor->GetRenderer() : RCPtr<LRenderer>());
    window->GetTopWindow()->SetTimer(1, 33);
    if (GetRootWindows().size() != count + 1 || !window->GetRootWindow()) {
        window->Close(0);
        return E_FAIL;
    }
    window->GetRootWindow()->SetRootControl(control);
    return static_cast<int32_t>(count);
}

int32_t LApplicationBaseImpl::OpenWindow(const RCPtr<LControl>& control, bool systemMenu, bool minimizeBox,
                                         bool maximizeBox)
{
    return CreateRootWindow(control, true, systemMenu, minimizeBox, maximizeBox, WString());
}

int32_t LApplicationBaseImpl::RunModalWindow(const RCPtr<LControl>& control, bool systemMenu)
{
    const int32_t index = CreateRootWindow(control, false, systemMenu, false, false, WString());
    if (index < 0)
        return E_FAIL;
    IWindowOSServices* services = GetRootWindows()[static_cast<size_t>(index)]->GetWindowServices();
    return services ? services->RunModal() : E_FAIL;
}

bool LApplicationBaseImpl::OnIdle(int32_t count)
{
    // A program on its way out takes no command line: the start that sent it
    // would end, and nobody would see to it. Unanswered, it waits for this
    // one to end and runs itself.
    if (m_instance && !IsExitRequested() && platform::endsignal::Requested() == 0)
        for (const platform::instance::Message& message : m_instance->Poll())
            DeliverHandover(message);
    return LFrameworkApp::OnIdle(count);
}

void LApplicationBaseImpl::DeliverHandover(const platform::instance::Message& message)
{
    OSWindow* window = GetMainOSWindow();
    if (!window)
        return;
    platform::window::ITopWindow* top = window->GetTopWindow();
    if (message.id == platform::instance::kActivate) {
        if (top->IsMinimized())
            top->Show(m::SW_RESTORE);
        window->BringToTop();
        window->SetFocus();
        // The window the user last worked in (a modal one) comes first.
        if (const RCPtr<LRootWindow> active = GetActiveRootWindow(); active && active != m_mainRoot)
            if (IWindowOSServices* services = active->GetWindowServices())
                services->BringToTop();
        return;
    }
    // A long text is logged by its start: a flood of them must not fill the log.
    constexpr size_t kLogged = 1024;
    const std::string cut =
        message.text.size() > kLogged ? " (cut, " + std::to_string(message.text.size()) + " bytes)" : std::string();
    LDebugOutput::Get().Narrow() << "LApplicationBase: a second start handed over its command line \""
                                 << message.text.substr(0, kLogged) << "\"" << cut << std::endl;
    const std::string text = message.text + '\0';
    const platform::window::CopyData data{OSWindow::kCopyDataId, static_cast<uint32_t>(text.size()), text.data()};
    platform::window::GetWindowSystem().SendMessage(top, m::WM_COPYDATA, OSWindow::kCopyDataId,
                                                    reinterpret_cast<intptr_t>(&data));
}

WString LApplicationBaseImpl::GetFolder(int32_t folderId) const
{
    if (LMFCFrameworkAppBase* app = LMFCFrameworkAppBase::GetInstance())
        return app->GetFolder(folderId);
    return LFrameworkApp::GetFolder(folderId);
}

WString LApplicationBaseImpl::GetCompanyName() const
{
    LMFCFrameworkAppBase* app = LMFCFrameworkAppBase::GetInstance();
    return app ? app->GetCompanyName() : WString();
}

WString LApplicationBaseImpl::GetProductName() const
{
    LMFCFrameworkAppBase* app = LMFCFrameworkAppBase::GetInstance();
    return app ? app->GetProductName() : WString();
}

WString LApplicationBaseImpl::GetProductVersion() const
{
    LMFCFrameworkAppBase* app = LMFCFrameworkAppBase::GetInstance();
    return app ? app->GetProductVersion() : WString();
}

} // namespace QL
