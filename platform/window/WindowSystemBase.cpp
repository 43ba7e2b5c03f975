#include <platform/window/WindowSystemBase.h>

#include <platform/clock/Clock.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform::window {

namespace {
std::atomic<uint64_t> g_nextSerial{1};
std::atomic<IWindowSystem*> g_installed{nullptr};

uint32_t GenericKey(uint32_t vk)
{
    switch (vk) {
    case vk::LSHIFT:
    case vk::RSHIFT:
        return vk::SHIFT;
    case vk::LCONTROL:
    case vk::RCONTROL:
        return vk::CONTROL;
    case vk::LMENU:
    case vk::RMENU:
        return vk::MENU;
    default:
        return vk;
    }
}

Rect Union(const Rect& a, const Rect& b)
{
    if (a.width <= 0 || a.height <= 0)
        return b;
    const int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int32_t right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return Rect{left, top, right - left, bottom - top};
}
} // namespace

IWindowSystem& DisplayWindowSystem();  // the backend's (linux/)

IWindowSystem& GetWindowSystem()
{
    IWindowSystem* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : DisplayWindowSystem();
}

IWindowSystem* InstallWindowSystem(IWindowSystem* system)
{
    return g_installed.exchange(system, std::memory_order_acq_rel);
}

int CursorIndex(const std::string& name)
{
    for (int i = 0; i < kCursorCount; ++i)
        if (name == kCursorNames[i])
            return i;
    return 0;
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xF4) {
            const size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            uint32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
            size_t k = 1;
            for (; k < need && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k)
                v = (v << 6) | (p[i + k] & 0x3F);
            if (k == need && !(need == 3 && v < 0x800) && !(need == 4 && (v < 0x10000 || v > 0x10FFFF)) &&
                !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
                len = need;
            } else {
                len = std::max<size_t>(k, 1);
            }
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// --- TopWindowBase -------------------------------------------------------------

TopWindowBase::TopWindowBase(WindowSystemBase& system, const WindowOptions& options)
    : m_system(system), m_title(options.title), m_serial(g_nextSerial++)
{
    m_client = Rect{options.x == kAnyPosition ? 0 : options.x, options.y == kAnyPosition ? 0 : options.y,
                    options.width, options.height};
    m_visible = options.visible;
    system.Register(this);
}

TopWindowBase::~TopWindowBase()
{
    m_system.Unregister(this);
}

void TopWindowBase::SetTitle(const std::string& utf8)
{
    m_title = utf8;
    ApplyTitle();
}

bool TopWindowBase::SetClientScreenRect(const Rect& rect)
{
    if (rect.width < 1 || rect.height < 1 || rect.width > canvas::kMaxSurfaceSide || rect.height > canvas::kMaxSurfaceSide)
        return false;
    const bool moved = rect.x != m_client.x || rect.y != m_client.y;
    const bool sized = rect.width != m_client.width || rect.height != m_client.height;
    m_client = rect;
    ApplyClientRect();
    if (sized)
        m_system.OnResized(this, rect.width, rect.height, m_maximized ? msg::SIZE_MAXIMIZED : msg::SIZE_RESTORED);
    if (moved)
        m_system.OnMoved(this, rect.x, rect.y);
    return true;
}

void TopWindowBase::SetClientSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight)
{
    m_minWidth = minWidth, m_minHeight = minHeight, m_maxWidth = maxWidth, m_maxHeight = maxHeight;
    ApplyLimits();
}

bool TopWindowBase::Show(int32_t showCommand)
{
    const bool was = m_visible;
    m_visible = showCommand != msg::SW_HIDE;
    m_minimized = showCommand == msg::SW_SHOWMINIMIZED;
    m_maximized = showCommand == msg::SW_SHOWMAXIMIZED;
    ApplyShow(showCommand);
    if (m_visible && !was)
        InvalidateAll();
    return was;
}

bool TopWindowBase::SetFocus()
{
    if (!m_visible || !m_enabled)
        return false;
    if (HasFocus())
        return true;
    return ApplyFocus();
}

bool TopWindowBase::HasFocus() const
{
    return m_system.GetActiveWindow() == this;
}

void TopWindowBase::Invalidate(const Rect& rect)
{
    const int32_t left = std::max(rect.x, 0), top = std::max(rect.y, 0);
    const int32_t right = std::min(rect.x + rect.width, m_client.width);
    const int32_t bottom = std::min(rect.y + rect.height, m_client.height);
    if (right <= left || bottom <= top)
        return;
    m_invalid = Union(m_invalid, Rect{left, top, right - left, bottom - top});
}

void TopWindowBase::InvalidateAll()
{
    Invalidate(Rect{0, 0, m_client.width, m_client.height});
}

bool TopWindowBase::GetUpdateRect(Rect& rect) const
{
    rect = m_invalid;
    return m_invalid.width > 0 && m_invalid.height > 0;
}

void TopWindowBase::SetTimer(uint32_t id, uint32_t periodMs)
{
    const uint32_t period = std::max<uint32_t>(periodMs, 1);
    m_timers[id] = Timer{period, clock::NowMs() + period};
}

void TopWindowBase::KillTimer(uint32_t id)
{
    m_timers.erase(id);
}

void TopWindowBase::SetCapture()
{
    m_system.SetCaptureWindow(this);
}

void TopWindowBase::ReleaseCapture()
{
    if (m_system.GetCaptureWindow() == this)
        m_system.SetCaptureWindow(nullptr);
}

bool TopWindowBase::HasCapture() const
{
    return m_system.GetCaptureWindow() == this;
}

void TopWindowBase::GetPointer(int32_t& x, int32_t& y) const
{
    x = m_pointerX;
    y = m_pointerY;
}

void TopWindowBase::SetCursor(Cursor* cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    ApplyCursor();
}

// --- WindowSystemBase ----------------------------------------------------------

WindowSystemBase::WindowSystemBase() = default;
WindowSystemBase::~WindowSystemBase() = default;

void WindowSystemBase::Register(TopWindowBase* window)
{
    std::lock_guard lock(m_postLock);
    m_live[static_cast<const ITopWindow*>(window)] = Live{window, window->Serial()};
}

void WindowSystemBase::Unregister(TopWindowBase* window)
{
    {
        std::lock_guard lock(m_postLock);
        m_live.erase(static_cast<const ITopWindow*>(window));
    }
    if (m_capture == window) {
        m_capture = nullptr;
        UpdateGrab();
    }
    if (m_active == window)
        m_active = nullptr;
}

bool WindowSystemBase::TakeQueued(std::deque<Entry>& queue, Message& message, KeyStates* keys)
{
    while (!queue.empty()) {
        Entry entry = queue.front();
        queue.pop_front();
        if (entry.message.window != nullptr) {
            auto it = m_live.find(entry.message.window);
            if (it == m_live.end() || it->second.serial != entry.serial)
                continue;  // its window is gone
        }
        message = entry.message;
        if (keys != nullptr)
            *keys = entry.keys;
        return true;
    }
    return false;
}

bool WindowSystemBase::TakePaintOrTimer(Message& message)
{
    std::vector<TopWindowBase*> windows;
    {
        std::lock_guard lock(m_postLock);
        for (auto& [key, live] : m_live)
            windows.push_back(live.window);
    }
    std::sort(windows.begin(), windows.end(), [](TopWindowBase* a, TopWindowBase* b) { return a->Serial() < b->Serial(); });
    for (TopWindowBase* window : windows) {
        Rect update;
        if (window->IsVisible() && window->GetUpdateRect(update)) {
            message = Message{window, msg::WM_PAINT, 0, 0, clock::NowMs(), m_screenPointerX, m_screenPointerY};
            return true;
        }
    }
    const uint32_t now = clock::NowMs();
    for (TopWindowBase* window : windows)
        for (auto& [id, timer] : window->m_timers)
            if (static_cast<int32_t>(now - timer.due) >= 0) {
                // Missed periods are not made up: one message, then the next period.
                timer.due = now + timer.period;
                message = Message{window, msg::WM_TIMER, id, 0, now, m_screenPointerX, m_screenPointerY};
                return true;
            }
    return false;
}

bool WindowSystemBase::HasMessage()
{
    PumpBackend(0);
    {
        std::lock_guard lock(m_postLock);
        if (!m_posted.empty())
            return true;
    }
    if (!m_input.empty())
        return true;
    std::lock_guard lock(m_postLock);
    const uint32_t now = clock::NowMs();
    for (auto& [key, live] : m_live) {
        TopWindowBase* window = live.window;
        Rect update;
        if (window->IsVisible() && window->GetUpdateRect(update))
            return true;
        for (auto& [id, timer] : window->m_timers)
            if (static_cast<int32_t>(now - timer.due) >= 0)
                return true;
    }
    return false;
}

bool WindowSystemBase::GetMessage(Message& message, uint32_t timeoutMs)
{
    const uint32_t start = clock::NowMs();
    for (;;) {
        {
            std::lock_guard lock(m_postLock);
            if (TakeQueued(m_posted, message))
                return true;
        }
        PumpBackend(0);
        if (TakeQueued(m_input, message, &m_messageKeys)) {
            m_keysOfMessage = true;
            return true;
        }
        {
            std::lock_guard lock(m_postLock);
            if (TakeQueued(m_posted, message))
                return true;
        }
        if (TakePaintOrTimer(message))
            return true;
        const uint32_t now = clock::NowMs();
        const uint32_t waited = now - start;
        m_keysOfMessage = false;  // every input handled: the keys as they are
        if (timeoutMs == 0 || waited >= timeoutMs || !WaitsInRealTime())
            return false;
        // Sleep until the deadline or the next timer, whichever is first.
        uint32_t wait = timeoutMs - waited;
        {
            std::lock_guard lock(m_postLock);
            for (auto& [key, live] : m_live)
                for (auto& [id, timer] : live.window->m_timers)
                    wait = std::min(wait, static_cast<uint32_t>(std::max<int32_t>(static_cast<int32_t>(timer.due - now), 0)));
        }
        PumpBackend(std::max<uint32_t>(wait, 1));
    }
}

intptr_t WindowSystemBase::DispatchMessage(const Message& message)
{
    if (message.window == nullptr)
        return 0;
    {
        std::lock_guard lock(m_postLock);
        if (m_live.find(message.window) == m_live.end())
            return 0;
    }
    IMessageHandler* handler = message.window->GetHandler();
    if (handler == nullptr) {
        if (message.message == msg::WM_PAINT)
            message.window->Validate();  // nobody paints: do not ask again
        return 0;
    }
    return handler->WindowProc(message.message, message.wParam, message.lParam);
}

intptr_t WindowSystemBase::SendMessage(ITopWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return DispatchMessage(Message{window, message, wParam, lParam, clock::NowMs(), m_screenPointerX, m_screenPointerY});
}

void WindowSystemBase::PostMessage(ITopWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard lock(m_postLock);
        uint64_t serial = 0;
        if (window != nullptr) {
            auto it = m_live.find(window);
            if (it == m_live.end())
                return;
            serial = it->second.serial;
        }
        m_posted.push_back(Entry{Message{window, message, wParam, lParam, clock::NowMs(), 0, 0}, serial, {}});
    }
    Wake();
}

void WindowSystemBase::PostQuitMessage(int32_t exitCode)
{
    PostMessage(nullptr, msg::WM_QUIT, static_cast<uintptr_t>(static_cast<intptr_t>(exitCode)), 0);
}

void WindowSystemBase::GetKeyState(uint32_t virtualKey, bool& down, bool& toggled) const
{
    const uint32_t key = virtualKey & 0xFF;
    const KeyStates& keys = m_keysOfMessage ? m_messageKeys : m_keys;
    down = (keys[key] & 0x80) != 0;
    toggled = (keys[key] & 0x01) != 0;
}

bool WindowSystemBase::GetCursorPos(int32_t& x, int32_t& y) const
{
    x = m_screenPointerX;
    y = m_screenPointerY;
    return true;
}

int32_t WindowSystemBase::ShowCursor(bool show)
{
    m_cursorCount += show ? 1 : -1;
    return m_cursorCount;
}

uint32_t WindowSystemBase::HeldButtons() const
{
    return (IsDown(vk::LBUTTON) ? msg::MK_LBUTTON : 0u) | (IsDown(vk::RBUTTON) ? msg::MK_RBUTTON : 0u) |
           (IsDown(vk::MBUTTON) ? msg::MK_MBUTTON : 0u);
}

uint32_t WindowSystemBase::MouseKeys() const
{
    return HeldButtons() | (IsDown(vk::SHIFT) ? msg::MK_SHIFT : 0u) | (IsDown(vk::CONTROL) ? msg::MK_CONTROL : 0u);
}

void WindowSystemBase::UpdateGrab()
{
    // The display's pointer is taken only while a button is held: a grab
    // without one would keep the pointer from every other program.
    const bool want = m_capture != nullptr && HeldButtons() != 0;
    if (want != m_grabbed) {
        m_grabbed = want;
        GrabPointer(m_capture, want);
    }
}

void WindowSystemBase::SetCaptureWindow(TopWindowBase* window)
{
    TopWindowBase* old = m_capture;
    if (old == window)
        return;
    m_capture = window;
    UpdateGrab();
    if (old != nullptr)
        SendMessage(old, msg::WM_CAPTURECHANGED, 0, reinterpret_cast<intptr_t>(static_cast<ITopWindow*>(window)));
}

void WindowSystemBase::QueueInput(TopWindowBase* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    m_input.push_back(Entry{Message{window, message, wParam, lParam, clock::NowMs(), m_screenPointerX, m_screenPointerY},
                            window ? window->Serial() : 0, m_keys});
}

void WindowSystemBase::OnPointerMotion(TopWindowBase* window, int32_t x, int32_t y)
{
    m_screenPointerX = window->m_client.x + x;
    m_screenPointerY = window->m_client.y + y;
    if (x == window->m_pointerX && y == window->m_pointerY && window->m_pointerInside)
        return;
    window->m_pointerX = x;
    window->m_pointerY = y;
    window->m_pointerInside = x >= 0 && y >= 0 && x < window->m_client.width && y < window->m_client.height;
    QueueInput(window, msg::WM_MOUSEMOVE, MouseKeys(), MakeLParam(x, y));
}

void WindowSystemBase::OnButton(TopWindowBase* window, int32_t button, bool down, int32_t clicks, int32_t x, int32_t y)
{
    static constexpr uint32_t kKeys[] = {0, vk::LBUTTON, vk::MBUTTON, vk::RBUTTON};
    static constexpr uint32_t kDown[] = {0, msg::WM_LBUTTONDOWN, msg::WM_MBUTTONDOWN, msg::WM_RBUTTONDOWN};
    if (button < 1 || button > 3)
        return;
    window->m_pointerX = x;
    window->m_pointerY = y;
    m_screenPointerX = window->m_client.x + x;
    m_screenPointerY = window->m_client.y + y;
    // A press into a window without the keyboard focus activates it first,
    // as clicking a window does on a desktop with a window manager.
    if (down && !window->HasFocus()) {
        window->SetFocus();
        if (!window->HasFocus())  // the display answers later: take it now
            OnFocus(window, true);
    }
    if (down)
        m_keys[kKeys[button]] |= 0x80;
    else
        m_keys[kKeys[button]] &= static_cast<uint8_t>(~0x80);
    UpdateGrab();
    uint32_t message = kDown[button];
    if (!down)
        message += 1;  // ...BUTTONUP
    else if (clicks >= 2 && clicks % 2 == 0)
        message += 2;  // ...BUTTONDBLCLK
    QueueInput(window, message, MouseKeys(), MakeLParam(x, y));
}

void WindowSystemBase::OnWheel(TopWindowBase* window, double dx, double dy)
{
    const intptr_t point = MakeLParam(m_screenPointerX, m_screenPointerY);
    const auto delta = [](double notches) { return static_cast<int32_t>(std::lround(notches * msg::WHEEL_DELTA)); };
    if (const int32_t d = delta(dy); d != 0)
        QueueInput(window, msg::WM_MOUSEWHEEL, (static_cast<uintptr_t>(static_cast<uint16_t>(d)) << 16) | MouseKeys(), point);
    if (const int32_t d = delta(dx); d != 0)
        QueueInput(window, msg::WM_MOUSEHWHEEL, (static_cast<uintptr_t>(static_cast<uint16_t>(d)) << 16) | MouseKeys(), point);
}

void WindowSystemBase::OnKey(TopWindowBase* window, uint32_t key, bool down, bool repeat, bool extended, uint32_t scancode)
{
    key &= 0xFF;
    const uint32_t generic = GenericKey(key);
    const bool wasDown = IsDown(key);
    if (down) {
        if (!wasDown && (key == vk::CAPITAL || key == vk::NUMLOCK || key == vk::SCROLL))
            m_keys[key] ^= 0x01;
        m_keys[key] |= 0x80;
        m_keys[generic] |= 0x80;
    } else {
        m_keys[key] &= static_cast<uint8_t>(~0x80);
        if (generic != key) {
            // The generic modifier stays down while its other side is held.
            const uint32_t other = key == vk::LSHIFT ? vk::RSHIFT : key == vk::RSHIFT ? vk::LSHIFT
                                 : key == vk::LCONTROL ? vk::RCONTROL : key == vk::RCONTROL ? vk::LCONTROL
                                 : key == vk::LMENU ? vk::RMENU : vk::LMENU;
            if (!IsDown(other))
                m_keys[generic] &= static_cast<uint8_t>(~0x80);
        }
    }
    const bool alt = IsDown(vk::MENU);
    const bool system = alt || generic == vk::MENU || key == vk::F10;
    uint32_t flags = (scancode & 0xFF) | (extended ? msg::KF_EXTENDED : 0u) | (alt ? msg::KF_ALTDOWN : 0u);
    if (down ? (wasDown || repeat) : true)
        flags |= msg::KF_REPEAT;
    if (!down)
        flags |= msg::KF_UP;
    const intptr_t lParam = static_cast<intptr_t>(static_cast<int32_t>((flags << 16) | 1u));
    const uint32_t message = down ? (system ? msg::WM_SYSKEYDOWN : msg::WM_KEYDOWN) : (system ? msg::WM_SYSKEYUP : msg::WM_KEYUP);
    QueueInput(window, message, generic, lParam);
    if (!down || alt)
        return;
    // The characters a keyboard layout gives for these keys come as no text.
    uint32_t character = 0;
    if (IsDown(vk::CONTROL) && key >= 'A' && key <= 'Z')
        character = key - 'A' + 1;
    else if (key == vk::TAB && !IsDown(vk::CONTROL))
        character = 9;
    else if (key == vk::RETURN)
        character = 13;
    else if (key == vk::ESCAPE)
        character = 27;
    else if (key == vk::BACK)
        character = 8;
    if (character != 0)
        QueueInput(window, msg::WM_CHAR, character, lParam & 0x3FFFFFFF);
}

void WindowSystemBase::OnText(TopWindowBase* window, const std::string& utf8)
{
    const intptr_t lParam = 1 | (IsDown(vk::MENU) ? (intptr_t{1} << 29) : 0);
    for (char16_t unit : Utf8ToUtf16(utf8))
        QueueInput(window, msg::WM_CHAR, unit, lParam);
}

void WindowSystemBase::OnFocus(TopWindowBase* window, bool gained)
{
    if (gained) {
        if (m_active == window)
            return;
        TopWindowBase* old = m_active;
        if (old != nullptr)
            OnFocus(old, false);
        m_active = window;
        QueueInput(window, msg::WM_SETFOCUS, 0, 0);
        return;
    }
    if (m_active != window)
        return;
    m_active = nullptr;
    // Keys released while another program had the focus are never reported.
    for (uint32_t key = 0; key < 256; ++key)
        if (key != vk::LBUTTON && key != vk::RBUTTON && key != vk::MBUTTON)
            m_keys[key] &= static_cast<uint8_t>(~0x80);
    QueueInput(window, msg::WM_KILLFOCUS, 0, 0);
    if (m_capture == window) {
        m_capture = nullptr;
        UpdateGrab();
        QueueInput(window, msg::WM_CAPTURECHANGED, 0, 0);
    }
}

void WindowSystemBase::OnPointerInside(TopWindowBase* window, bool inside)
{
    window->m_pointerInside = inside;
}

void WindowSystemBase::OnCloseButton(TopWindowBase* window)
{
    QueueInput(window, msg::WM_SYSCOMMAND, msg::SC_CLOSE, 0);
}

void WindowSystemBase::OnResized(TopWindowBase* window, int32_t width, int32_t height, uint32_t sizeKind)
{
    window->m_client.width = width;
    window->m_client.height = height;
    window->m_minimized = sizeKind == msg::SIZE_MINIMIZED;
    window->m_maximized = sizeKind == msg::SIZE_MAXIMIZED;
    QueueInput(window, msg::WM_SIZE, sizeKind, MakeLParam(width, height));
    window->InvalidateAll();
}

void WindowSystemBase::OnMoved(TopWindowBase* window, int32_t x, int32_t y)
{
    window->m_client.x = x;
    window->m_client.y = y;
    QueueInput(window, msg::WM_MOVE, 0, MakeLParam(x, y));
}

void WindowSystemBase::OnExposed(TopWindowBase* window)
{
    window->InvalidateAll();
}

void WindowSystemBase::OnDisplayChanged()
{
    std::vector<TopWindowBase*> windows;
    {
        std::lock_guard lock(m_postLock);
        for (auto& [key, live] : m_live)
            windows.push_back(live.window);
    }
    for (TopWindowBase* window : windows)
        QueueInput(window, msg::WM_DISPLAYCHANGE, 32, 0);
}

} // namespace platform::window
