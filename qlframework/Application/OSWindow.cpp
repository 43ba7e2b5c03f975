#include <ql/Control.h>
#include <ql/InputParams.h>
#include <ql/KeyCode.h>
#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/OSWindow.h>
#include <ql/RenderContextInfo.h>
#include <ql/Renderer.h>
#include <ql/WindowPlacement.h>

#include <platform/window/WindowSystemBase.h>

#include <algorithm>
#include <string>
#include <vector>

namespace QL {

namespace m = platform::window::msg;
namespace vk = platform::window::vk;
using platform::window::GetWindowSystem;
using platform::window::HighY;
using platform::window::LowX;

struct OSWindowHandlers
{
    using Handler = intptr_t (*)(OSWindow&, uintptr_t, intptr_t);
    struct Entry
    {
        uint32_t message;
        Handler handler;
    };
    static const Entry kTable[];
    static const int32_t kCount;
};

namespace {
intptr_t Default(OSWindow&, uintptr_t, intptr_t)
{
    return 0;
}
} // namespace

// The message map: one handler per message the window answers itself.
const OSWindowHandlers::Entry OSWindowHandlers::kTable[] = {
    {m::WM_PAINT, [](OSWindow& w, uintptr_t, intptr_t) { return w.OnPaint(); }},
    {m::WM_KEYDOWN, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnKey(wp, lp, true); }},
    {m::WM_SYSKEYDOWN, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnKey(wp, lp, true); }},
    {m::WM_KEYUP, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnKey(wp, lp, false); }},
    {m::WM_SYSKEYUP, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnKey(wp, lp, false); }},
    {m::WM_CHAR, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnChar(wp, lp); }},
    {m::WM_LBUTTONDOWN, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnButton(1, 0, wp, lp); }},
    {m::WM_MBUTTONDOWN, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnButton(2, 0, wp, lp); }},
    {m::WM_RBUTTONDOWN, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnButton(4, 0, wp, lp); }},
    {m::WM_LBUTTONUP, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnButtonUp(1, wp, lp); }},
    {m::WM_MBUTTONUP, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnButtonUp(2, wp, lp); }},
    {m::WM_RBUTTONUP, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnButtonUp(4, wp, lp); }},
    {m::WM_LBUTTONDBLCLK, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnButton(1, 2, wp, lp); }},
    {m::WM_MBUTTONDBLCLK, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnButton(2, 2, wp, lp); }},
    {m::WM_RBUTTONDBLCLK, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnButton(4, 2, wp, lp); }},
    {m::WM_NCLBUTTONDOWN, [](OSWindow& w, uintptr_t, intptr_t) { if (w.m_root) w.m_root->RestoreFocus(); return intptr_t{0}; }},
    {m::WM_NCMBUTTONDOWN, [](OSWindow& w, uintptr_t, intptr_t) { if (w.m_root) w.m_root->RestoreFocus(); return intptr_t{0}; }},
    {m::WM_NCRBUTTONDOWN, [](OSWindow& w, uintptr_t, intptr_t) { if (w.m_root) w.m_root->RestoreFocus(); return intptr_t{0}; }},
    {m::WM_SIZING,
     [](OSWindow& w, uintptr_t, intptr_t lp) {
         // The proposed client rectangle (the window system draws no borders
         // of its own); right and bottom move to fit, left and top stay.
         auto* rect = reinterpret_cast<platform::window::Rect*>(lp);
         if (rect == nullptr || !w.m_root)
             return intptr_t{0};
         int32_t width = rect->width, height = rect->height;
         if (w.m_root->ConstrainClientSize(width, height) != 0) {
             rect->width = width;
             rect->height = height;
         }
         return intptr_t{1};
     }},
    {m::WM_SIZE,
     [](OSWindow& w, uintptr_t wp, intptr_t lp) {
         const int32_t width = LowX(lp), height = HighY(lp);
         if (w.m_root && (wp == m::SIZE_RESTORED || wp == m::SIZE_MAXIMIZED)) {
             // X11 sizes the window before telling anyone: a size outside the
             // root control's limits is put right afterwards (its own size
             // message follows). A fitted size the window system refuses
             // leaves the window as it is, and the root must still hear of it.
             int32_t fitWidth = width, fitHeight = height;
             if (wp == m::SIZE_RESTORED && w.m_window && w.m_root->ConstrainClientSize(fitWidth, fitHeight) != 0) {
                 platform::window::Rect r = w.m_window->GetClientScreenRect();
                 r.width = fitWidth;
                 r.height = fitHeight;
                 if (w.m_window->SetClientScreenRect(r))
                     return intptr_t{0};
             }
             w.m_root->OnWindowResized(width, height);
             w.m_root->SetFullRepaint();
         }
         if (w.m_context)
             w.m_context->viewport = RectL{0, 0, width, height};
         return intptr_t{0};
     }},
    {m::WM_MOVE,
     [](OSWindow& w, uintptr_t, intptr_t) {
         if (w.m_offscreen && w.m_root) {
             w.m_root->SetFullRepaint();
             w.m_offscreen = false;
         }
         const platform::window::Rect area = GetWindowSystem().GetWorkArea();
         const platform::window::Rect r = w.m_window->GetClientScreenRect();
         w.m_offscreen = r.x < area.x || r.y < area.y || r.x + r.width > area.x + area.width ||
                         r.y + r.height > area.y + area.height;
         return intptr_t{0};
     }},
    {m::WM_CLOSE, [](OSWindow& w, uintptr_t, intptr_t) { w.Close(0); return intptr_t{0}; }},
    {m::WM_MOUSEMOVE, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnMouseMove(wp, lp); }},
    {m::WM_MOUSEWHEEL, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnWheel(wp, lp, 0); }},
    {m::WM_MOUSEHWHEEL, [](OSWindow& w, uintptr_t wp, intptr_t lp) { return w.OnWheel(wp, lp, 1); }},
    {m::WM_CAPTURECHANGED,
     [](OSWindow& w, uintptr_t, intptr_t lp) {
         if (lp != reinterpret_cast<intptr_t>(w.m_window.get())) {
             w.m_pressCount = 0;
             w.m_tracking = false;
             if (w.m_root)
                 w.m_root->OnCaptureLost();
         }
         return intptr_t{0};
     }},
    {m::WM_KICKIDLE,
     [](OSWindow& w, uintptr_t, intptr_t lp) {
         const bool more = w.m_application.ProcessIdle(lp == 0);
         return intptr_t{more && lp < 2 ? 1 : 0};
     }},
    {m::WM_SETFOCUS, [](OSWindow& w, uintptr_t, intptr_t) { if (w.m_root) w.m_root->RestoreFocus(); return intptr_t{0}; }},
    {m::WM_KILLFOCUS,
     [](OSWindow& w, uintptr_t, intptr_t) {
         if (w.m_tracking) {
             w.m_tracking = false;
             w.m_window->ReleaseCapture();
         }
         if (w.m_root)
             w.m_root->OnFocusLost();
         return intptr_t{0};
     }},
    {m::WM_SYSCOMMAND,
     [](OSWindow& w, uintptr_t wp, intptr_t) {
         if ((wp & 0xFFF0) != m::SC_CLOSE || !w.m_root)
             return intptr_t{0};
         // The main window's close button asks the application to exit; it
         // never closes the window by itself.
         if (w.m_application.IsFirstRootWindow(w.m_root.Get())) {
             if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
                 center->PostNotification(LNotification::Create(NID_APP_EXIT_REQ));
         } else {
             w.m_root->CloseDialog();
         }
         return intptr_t{0};
     }},
    {m::WM_COPYDATA, [](OSWindow& w, uintptr_t, intptr_t lp) { return w.OnCopyData(lp); }},
    {m::WM_DESTROYCLIPBOARD, &Default},
    {m::WM_RENDERFORMAT, &Default},
    {m::WM_RENDERALLFORMATS, &Default},
    {m::WM_DISPLAYCHANGE, [](OSWindow& w, uintptr_t, intptr_t) { w.InvalidateClientArea(); return intptr_t{1}; }},
    {m::WM_POWERBROADCAST,
     [](OSWindow& w, uintptr_t wp, intptr_t lp) {
         const bool main = w.m_root && w.m_application.IsFirstRootWindow(w.m_root.Get());
         const intptr_t answer = main ? w.m_application.OnPowerBroadcast(wp, lp) : intptr_t{1};
         w.InvalidateClientArea();
         return answer;
     }},
};
const int32_t OSWindowHandlers::kCount = static_cast<int32_t>(sizeof(kTable) / sizeof(kTable[0]));

std::vector<OSWindow*>& OSWindow::PendingDeletes()
{
    static std::vector<OSWindow*> pending;
    return pending;
}

void OSWindow::DeleteClosedWindows()
{
    std::vector<OSWindow*> pending;
    pending.swap(PendingDeletes());
    for (OSWindow* window : pending)
        delete window;
}

int32_t OSWindow::GetHandledMessageCount()
{
    return OSWindowHandlers::kCount;
}

OSWindow* OSWindow::Create(IOSWindowApplication& application, const platform::window::WindowOptions& options,
                           std::string* error)
{
    std::unique_ptr<platform::window::ITopWindow> window = GetWindowSystem().CreateTopWindow(options, error);
    if (!window)
        return nullptr;
    return new OSWindow(application, std::move(window));
}

OSWindow::OSWindow(IOSWindowApplication& application, std::unique_ptr<platform::window::ITopWindow> window)
    : m_application(application), m_window(std::move(window))
{
    m_window->SetHandler(this);
}

OSWindow::~OSWindow()
{
    if (m_root) {
        m_application.RemoveRootWindow(m_root);
        m_root->ClearWindowServices();
        const RCPtr<LRootWindow> root = m_root;
        m_root = nullptr;
        root->SetRootControl(nullptr);
    }
    if (m_window)
        m_window->SetHandler(nullptr);
}

QLRESULT OSWindow::InitializeRendering(int32_t rendererType)
{
    if (!m_window)
        return E_FAIL;
    const RectL rect{0, 0, m_window->GetClientWidth(), m_window->GetClientHeight()};
    const RCPtr<LRenderer> renderer =
        LRenderer::Create(rendererType, rect, platform::window::ToHandle(static_cast<platform::window::IWindow*>(m_window.get())));
    if (!renderer)
        return E_FAIL;
    m_window->SetTimer(1, 33);  // only wakes the loop, so that idle work runs
    return AttachRenderer(renderer);
}

QLRESULT OSWindow::AttachRenderer(const RCPtr<LRenderer>& renderer)
{
    m_renderer = renderer;
    if (renderer) {
        const RectL rect{0, 0, m_window->GetClientWidth(), m_window->GetClientHeight()};
        renderer->InitRenderContextInfo(rect, platform::window::ToHandle(static_cast<platform::window::IWindow*>(m_window.get())),
                                        0, m_context);
    }
    m_root = LRootWindow::Create(renderer, this);
    m_application.AddRootWindow(m_root);
    return S_OK;
}

intptr_t OSWindow::WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // The object lives until the outermost dispatch into it has returned.
    ++m_dispatchDepth;
    intptr_t result = 0;
    try {
        for (const OSWindowHandlers::Entry& entry : OSWindowHandlers::kTable)
            if (entry.message == message) {
                result = entry.handler(*this, wParam, lParam);
                break;
            }
    } catch (...) {
        // A failed handler still ends its dispatch, or the window is never freed.
        if (--m_dispatchDepth == 0 && m_deletePending)
            delete this;
        throw;
    }
    if (--m_dispatchDepth == 0 && m_deletePending)
        delete this;
    return result;
}

void OSWindow::DestroyWindow()
{
    if (!m_window)
        return;
    if (m_root && m_application.IsFirstRootWindow(m_root.Get())) {
        WindowPlacement placement;
        const platform::window::Rect r = m_window->GetClientScreenRect();
        placement.normal = RectL{r.x, r.y, r.width, r.height};
        placement.showCommand = m_window->IsMaximized() ? WindowPlacement::kShowMaximized : WindowPlacement::kShowNormal;
        m_application.SaveWindowPlacement(placement.Encode());
    }
    m_window->SetHandler(nullptr);
    m_window->KillTimer(1);
    m_window.reset();
}

QLRESULT OSWindow::Close(int32_t result)
{
    if (m_modal) {
        m_modalResult = result;
        m_modal = false;
        return S_OK;
    }
    DestroyWindow();
    // Deleting here would pull the object from under the caller (its own
    // handler, or the application draining its root windows).
    if (!m_deletePending) {
        m_deletePending = true;
        if (m_dispatchDepth == 0)
            PendingDeletes().push_back(this);
    }
    return S_OK;
}

bool OSWindow::KeyDown(uint32_t key) const
{
    bool down = false, toggled = false;
    GetWindowSystem().GetKeyState(key, down, toggled);
    return down;
}

uint32_t OSWindow::MouseModifiers(uintptr_t wParam) const
{
    return ((wParam & m::MK_CONTROL) ? 0x01u : 0u) | ((wParam & m::MK_SHIFT) ? 0x08u : 0u) |
           (KeyDown(vk::MENU) ? 0x40u : 0u);
}

uint32_t OSWindow::KeyStateFlags(bool altDown) const
{
    uint32_t flags = 0;
    if (KeyDown(vk::SHIFT))
        flags |= KEYSTATE_SHIFT | (KeyDown(vk::LSHIFT) ? KEYSTATE_LSHIFT : 0u) | (KeyDown(vk::RSHIFT) ? KEYSTATE_RSHIFT : 0u);
    if (KeyDown(vk::CONTROL))
        flags |= KEYSTATE_CTRL | (KeyDown(vk::LCONTROL) ? KEYSTATE_LCTRL : 0u) | (KeyDown(vk::RCONTROL) ? KEYSTATE_RCTRL : 0u);
    if (KeyDown(vk::LWIN))
        flags |= 0x600;
    if (KeyDown(vk::RWIN))
        flags |= 0xA00;
    if (altDown)
        flags |= KEYSTATE_ALT | (KeyDown(vk::LMENU) ? KEYSTATE_LALT : 0u) | (KeyDown(vk::RMENU) ? KEYSTATE_RALT : 0u);
    return flags;
}

intptr_t OSWindow::OnPaint()
{
    if (!m_root || !m_window)
        return 0;
    platform::window::Rect update;
    m_window->GetUpdateRect(update);
    m_window->Validate();
    RectRegion dirty;
    m_root->TakeDirtyRegion(dirty);
    if (!m_renderer || !m_context)
        return 0;
    m_context->dirtyRegion.Clear();
    m_context->dirtyRegion.Append(dirty);
    if (update.width > 0 && update.height > 0)
        m_context->dirtyRegion.AddRect(update.x, update.y, update.x + update.width, update.y + update.height);
    m_renderer->RenderStart(m_context);
    RectL bounds;
    const bool whole = m_context->dirtyRegion.GetBounds(bounds) && bounds.x == 0 && bounds.y == 0 &&
                       bounds.width == m_window->GetClientWidth() && bounds.height == m_window->GetClientHeight();
    // Copied: the renderer empties the context's region when it presents.
    RectRegion region;
    region.Append(whole ? m_context->dirtyRegion : dirty);
    try {
        m_root->Paint(region);
    } catch (...) {
        // A context left started would make every later frame fail.
        m_renderer->RenderFinish(m_context);
        throw;
    }
    m_renderer->RenderFinish(m_context);
    return 0;
}

intptr_t OSWindow::OnButton(uint32_t button, int32_t action, uintptr_t wParam, intptr_t lParam)
{
    m_lastMouse = PointL{LowX(lParam), HighY(lParam)};
    if (m_root && !m_root->GetFocusControl())
        m_window->SetFocus();
    m_buttons |= button;
    if (!m_root)
        return 0;
    if (m_pressCount++ == 0 && !m_tracking) {
        m_window->SetCapture();
        m_tracking = true;
    }
    const RCPtr<LRootWindow> root = m_root;
    root->RouteMouseButton(action, button, MouseModifiers(wParam), m_lastMouse, 0);
    return 0;
}

intptr_t OSWindow::OnButtonUp(uint32_t button, uintptr_t wParam, intptr_t lParam)
{
    m_buttons &= ~button;
    m_lastMouse = PointL{LowX(lParam), HighY(lParam)};
    if (!m_root)
        return 0;
    const RCPtr<LRootWindow> root = m_root;
    const bool held = (wParam & (m::MK_LBUTTON | m::MK_MBUTTON | m::MK_RBUTTON)) != 0;
    if (!m_window->IsPointerInside() && !held && m_pressCount != 0) {
        m_pressCount = 0;
        m_tracking = false;
        root->RouteMouseButton(1, button, MouseModifiers(wParam), m_lastMouse, 0);
        if (m_window)
            m_window->ReleaseCapture();
        return 0;
    }
    root->RouteMouseButton(1, button, MouseModifiers(wParam), m_lastMouse, 0);
    return 0;
}

intptr_t OSWindow::OnMouseMove(uintptr_t wParam, intptr_t lParam)
{
    const bool held = (wParam & (m::MK_LBUTTON | m::MK_MBUTTON | m::MK_RBUTTON)) != 0;
    m_lastMouse = PointL{LowX(lParam), HighY(lParam)};
    if (m_tracking && !held && !m_window->IsPointerInside()) {
        m_tracking = false;
        m_window->ReleaseCapture();
    } else if (!m_tracking && m_window->HasFocus() && m_window->IsPointerInside()) {
        // A logical capture: the display's pointer is grabbed only while a
        // button is held.
        m_window->SetCapture();
        m_tracking = true;
    }
    if (m_root) {
        const RCPtr<LRootWindow> root = m_root;
        root->RouteMouseMove(m_lastMouse, MouseModifiers(wParam), 0);
    }
    return 0;
}

intptr_t OSWindow::OnWheel(uintptr_t wParam, intptr_t lParam, int axis)
{
    int32_t& remainder = m_wheel[axis];
    remainder += platform::window::WheelDelta(wParam);
    uint32_t direction;
    if (remainder >= m::WHEEL_DELTA) {
        while (remainder >= m::WHEEL_DELTA)
            remainder -= m::WHEEL_DELTA;
        direction = axis == 0 ? 1 : 3;
    } else if (remainder <= -m::WHEEL_DELTA) {
        while (remainder <= -m::WHEEL_DELTA)
            remainder += m::WHEEL_DELTA;
        direction = axis == 0 ? 0 : 2;
    } else {
        return 0;
    }
    m_lastMouse = ScreenToClient(PointL{LowX(lParam), HighY(lParam)});
    if (m_root) {
        const RCPtr<LRootWindow> root = m_root;
        root->RouteMouseWheel(m_lastMouse, MouseModifiers(wParam & 0xFFFF), direction);
    }
    return 0;
}

intptr_t OSWindow::OnKey(uintptr_t wParam, intptr_t lParam, bool down)
{
    if (!m_root)
        return 0;
    const uint32_t flags = platform::window::HighWord(static_cast<uint32_t>(lParam));
    const uint32_t stateFlags = KeyStateFlags((flags & m::KF_ALTDOWN) != 0);
    const uint32_t wasDown = down ? ((flags & m::KF_REPEAT) ? 1u : 0u) : 1u;
    const KeyCode code(static_cast<uint32_t>(wParam), down, (flags & 0xFF00u) | wasDown, stateFlags);
    const RCPtr<LRootWindow> root = m_root;
    root->RouteKey(LKeyParam::CreateFromWindow(code));
    return 0;
}

intptr_t OSWindow::OnChar(uintptr_t wParam, intptr_t lParam)
{
    if (!m_root || KeyDown(vk::LWIN) || KeyDown(vk::RWIN))
        return 0;
    uint32_t flags = 0;
    if (KeyDown(vk::SHIFT))
        flags |= KEYSTATE_SHIFT;
    if (KeyDown(vk::CONTROL))
        flags |= KEYSTATE_CTRL;
    if ((static_cast<uint32_t>(lParam) >> 29) & 1u)
        flags |= KEYSTATE_ALT;
    const RCPtr<LRootWindow> root = m_root;
    root->RouteKey(LKeyParam::CreateFromWindow(KeyCode(static_cast<uint32_t>(wParam), flags)));
    return 0;
}

intptr_t OSWindow::OnCopyData(intptr_t lParam)
{
    const auto* data = reinterpret_cast<const platform::window::CopyData*>(lParam);
    if (data == nullptr || data->dwData != kCopyDataId || !m_window || !m_window->IsEnabled())
        return 0;
    // Read within the given length only (a sender may leave out the final
    // zero), up to a cap, and as checked UTF-8.
    const uint32_t length = std::min(data->cbData, kMaxCopyData);
    const char* text = static_cast<const char*>(data->lpData);
    std::string narrow = text ? std::string(text, length) : std::string();
    if (const size_t zero = narrow.find('\0'); zero != std::string::npos)
        narrow.resize(zero);
    const std::u16string wide = platform::window::Utf8ToUtf16(narrow);
    m_application.ProcessCommandLine(WString(wide.c_str()));
    return 1;
}

// --- IWindowOSServices ---------------------------------------------------------------

QLRESULT OSWindow::SetTitle(const WString& text)
{
    if (!m_window)
        return E_FAIL;
    m_window->SetTitle(ToUTF8String(text));
    return S_OK;
}

QLRESULT OSWindow::InvalidateAll()
{
    if (m_window)
        m_window->InvalidateAll();
    return S_OK;
}

QLRESULT OSWindow::InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (m_window)
        m_window->Invalidate(platform::window::Rect{x, y, width, height});
    return S_OK;
}

QLRESULT OSWindow::GetClientRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    if (!m_window)
        return E_FAIL;
    x = 0;
    y = 0;
    width = m_window->GetClientWidth();
    height = m_window->GetClientHeight();
    return S_OK;
}

PointL OSWindow::ScreenToClient(const PointL& point)
{
    if (!m_window)
        return point;
    const platform::window::Rect r = m_window->GetClientScreenRect();
    return PointL{point.x - r.x, point.y - r.y};
}

PointL OSWindow::ClientToScreen(const PointL& point)
{
    if (!m_window)
        return point;
    const platform::window::Rect r = m_window->GetClientScreenRect();
    return PointL{point.x + r.x, point.y + r.y};
}

QLRESULT OSWindow::SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!m_window)
        return E_FAIL;
    return m_window->SetClientScreenRect(platform::window::Rect{x, y, width, height}) ? S_OK : E_FAIL;
}

bool OSWindow::Show(int32_t showCommand)
{
    return m_window ? m_window->Show(showCommand) : false;
}

void OSWindow::InvalidateClientArea()
{
    if (!m_root)
        return;
    const PointL client = m_root->GetClientSize();
    m_root->InvalidateRect(0, 0, client.x, client.y);
}

QLRESULT OSWindow::RedrawNow()
{
    if (!m_window)
        return E_FAIL;
    m_window->InvalidateAll();
    OnPaint();
    return S_OK;
}

QLRESULT OSWindow::BringToTop()
{
    return m_window && m_window->Raise() ? S_OK : E_FAIL;
}

QLRESULT OSWindow::SetTopMost(bool topMost)
{
    return m_window && m_window->SetTopMost(topMost) ? S_OK : E_FAIL;
}

int32_t OSWindow::RunModal()
{
    if (!m_window)
        return -1;
    m_modal = true;
    m_window->Enable(true);
    if (!m_window->IsVisible())
        m_window->Show(m::SW_SHOWNORMAL);
    platform::window::IWindowSystem& system = GetWindowSystem();
    bool idle = true;
    int32_t idleCount = 0;
    ++m_dispatchDepth;  // the loop below is a user of `this` too
    while (m_modal && m_window) {
        // Idle passes while nothing waits, until the window wants no more.
        while (idle && m_modal && !system.HasMessage())
            if (WindowProc(m::WM_KICKIDLE, 0, idleCount++) == 0)
                idle = false;
        if (!m_modal)
            break;
        platform::window::Message message;
        if (!system.GetMessage(message, 33))
            continue;
        if (message.message == m::WM_QUIT) {
            // The outer loop must see it too.
            system.PostQuitMessage(static_cast<int32_t>(message.wParam));
            m_modalResult = -1;
            break;
        }
        system.DispatchMessage(message);
        if (message.message != m::WM_PAINT && message.message != m::WM_SYSTIMER) {
            idle = true;
            idleCount = 0;
        }
    }
    m_modal = false;
    const int32_t result = m_modalResult;
    DestroyWindow();
    m_deletePending = true;
    if (--m_dispatchDepth == 0)
        delete this;
    return result;
}

bool OSWindow::IsActive()
{
    return m_window && m_window->HasFocus();
}

bool OSWindow::HasFocus()
{
    return m_window && m_window->HasFocus();
}

QLRESULT OSWindow::SetFocus()
{
    if (!m_window)
        return E_FAIL;
    m_window->SetFocus();
    return S_OK;
}

void* OSWindow::SetCursor(void* cursor)
{
    // One record for the whole program, as the cursor is the desktop's.
    static void* s_recorded = nullptr;
    void* previous = s_recorded;
    if (cursor != s_recorded) {
        s_recorded = cursor;
        if (m_window)
            m_window->SetCursor(static_cast<platform::window::Cursor*>(cursor));
    }
    return previous;
}

PointL OSWindow::GetCursorPosition()
{
    if (m_tracking || !m_window)
        return m_lastMouse;
    int32_t x = 0, y = 0;
    GetWindowSystem().GetCursorPos(x, y);
    m_lastMouse = ScreenToClient(PointL{x, y});
    return m_lastMouse;
}

int32_t OSWindow::GetMouseButtons()
{
    if (m_tracking)
        return static_cast<int32_t>(m_buttons);
    m_buttons = (KeyDown(vk::LBUTTON) ? 1u : 0u) | (KeyDown(vk::MBUTTON) ? 2u : 0u) | (KeyDown(vk::RBUTTON) ? 4u : 0u);
    return static_cast<int32_t>(m_buttons);
}

} // namespace QL
