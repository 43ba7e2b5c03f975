#include <ql/DebugOutput.h>
#include <ql/SplashScreen.h>

#include <algorithm>
#include <chrono>

namespace QL {

namespace {
constexpr int32_t kBarRange = 100;
}

// --- LSplashProgress ----------------------------------------------------------------

void LSplashProgress::StartRange(int32_t start, int32_t end, int32_t seconds)
{
    SetPosition(start);
    if (seconds <= 0) {
        // Nothing to spread the way over: the bar is at the end at once.
        SetPosition(end);
        return;
    }
    m_step = (end - start) / (kTicksPerSecond * seconds);
    m_ticks = kTicksPerSecond * seconds;
    m_stepping = true;
}

bool LSplashProgress::Tick()
{
    if (!m_stepping)
        return false;
    m_position = std::clamp(m_position + m_step, 0, kBarRange);
    if (m_ticks >= 2) {
        --m_ticks;
        return true;
    }
    m_ticks = 0;
    m_stepping = false;
    return false;
}

void LSplashProgress::SetPosition(int32_t position)
{
    m_stepping = false;
    m_hasBar = true;
    m_position = std::clamp(position, 0, kBarRange);
}

void LSplashProgress::SetColor(uint32_t argb)
{
    if (!m_hasBar)
        SetPosition(0);
    m_color = argb;
}

// --- LSplashScreen --------------------------------------------------------------------

LSplashScreen::LSplashScreen(const platform::image::Image& image)
{
    platform::image::Status status{};
    m_image = image.CloneArea(0, 0, image.GetWidth(), image.GetHeight(), status);
}

LSplashScreen::~LSplashScreen()
{
    Stop();
}

platform::window::Rect LSplashScreen::Centre(const platform::window::Rect& workArea, int32_t width, int32_t height)
{
    const int64_t left = workArea.x, top = workArea.y;
    const int64_t right = left + workArea.width, bottom = top + workArea.height;
    return platform::window::Rect{static_cast<int32_t>((left + right - width) / 2),
                                  static_cast<int32_t>((top + bottom - height) / 2), width, height};
}

std::vector<uint32_t> LSplashScreen::ComposeFrame(const platform::image::Image& image, const LSplashProgress& progress)
{
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    std::vector<uint32_t> frame(image.GetPixels(), image.GetPixels() + static_cast<size_t>(width) * height);
    if (!progress.HasBar())
        return frame;
    const int32_t barX = 4, barY = height - 20, barWidth = width - 8, barHeight = 16;
    const int32_t filled = barWidth * progress.GetPosition() / kBarRange;
    for (int32_t y = std::max(barY, 0); y < std::min(barY + barHeight, height); ++y)
        for (int32_t x = barX; x < barX + barWidth && x < width; ++x) {
            const bool edge = y == barY || y == barY + barHeight - 1 || x == barX || x == barX + barWidth - 1;
            frame[static_cast<size_t>(y) * width + x] =
                edge ? 0xFFBCBCBC : (x - barX < filled ? progress.GetColor() : 0xFFE6E6E6);
        }
    return frame;
}

bool LSplashScreen::Start()
{
    if (m_thread.joinable())
        return true;
    m_thread = std::thread([this] { ThreadMain(); });
    std::unique_lock lock(m_mutex);
    if (!m_wake.wait_for(lock, std::chrono::milliseconds(kStartWaitMs), [this] { return m_started; })) {
        LDebugOutput::Get().Narrow() << "Error starting SplashThread" << std::endl;
        return false;
    }
    return true;
}

void LSplashScreen::Stop()
{
    if (m_thread.joinable()) {
        PostThreadMessage(kQuit, 0, 0);
        // Joined, however long it takes: the thread uses this object.
        m_thread.join();
    }
    m_image.reset();
}

void LSplashScreen::PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(ThreadMessage{message, wParam, lParam});
    }
    m_wake.notify_all();
}

bool LSplashScreen::HasWindow() const
{
    std::lock_guard lock(m_mutex);
    return m_hasWindow;
}

uint64_t LSplashScreen::GetWindowId() const
{
    std::lock_guard lock(m_mutex);
    return m_windowId;
}

platform::window::Rect LSplashScreen::GetWindowRect() const
{
    std::lock_guard lock(m_mutex);
    return m_rect;
}

LSplashProgress LSplashScreen::GetProgress() const
{
    std::lock_guard lock(m_mutex);
    return m_progress;
}

bool LSplashScreen::Handle(const ThreadMessage& message)
{
    switch (message.message) {
    case kQuit:
        return false;
    case kStartRange:
        m_progress.StartRange(static_cast<int32_t>(message.wParam & 0xFFFF),
                              static_cast<int32_t>((message.wParam >> 16) & 0xFFFF), static_cast<int32_t>(message.lParam));
        break;
    case kSetPosition:
        m_progress.SetPosition(static_cast<int32_t>(message.wParam));
        break;
    case kSetBarColor:
        m_progress.SetColor(static_cast<uint32_t>(message.wParam));
        break;
    default:
        break;
    }
    return true;
}

void LSplashScreen::ThreadMain()
{
    using Clock = std::chrono::steady_clock;
    const auto signalStarted = [this] {
        {
            std::lock_guard lock(m_mutex);
            m_started = true;
        }
        m_wake.notify_all();
    };
    if (!m_image) {
        signalStarted();
        return;
    }
    platform::window::ISplashWindowFactory& factory = platform::window::CurrentSplashWindowFactory();
    const platform::window::Rect rect = Centre(factory.GetWorkArea(), m_image->GetWidth(), m_image->GetHeight());
    std::string error;
    std::unique_ptr<platform::window::ISplashWindow> window = factory.Create(rect, &error);
    if (!window) {
        LDebugOutput::Get().Narrow() << "Unable to create SplashWnd (" << error << ")" << std::endl;
        signalStarted();
        return;
    }
    LSplashProgress shown;
    {
        std::lock_guard lock(m_mutex);
        m_rect = rect;
        m_hasWindow = true;
        m_windowId = window->GetNativeId();
        shown = m_progress;
    }
    window->Present(ComposeFrame(*m_image, shown));
    signalStarted();

    Clock::time_point nextTick{};
    for (;;) {
        std::unique_lock lock(m_mutex);
        const auto due = [&] { return !m_queue.empty(); };
        if (m_progress.IsStepping())
            m_wake.wait_until(lock, nextTick, due);
        else
            m_wake.wait(lock, due);
        bool running = true;
        if (!m_queue.empty()) {
            const ThreadMessage message = m_queue.front();
            m_queue.pop_front();
            const bool wasStepping = m_progress.IsStepping();
            running = Handle(message);
            if (m_progress.IsStepping() && (!wasStepping || message.message == kStartRange))
                nextTick = Clock::now() + std::chrono::milliseconds(kTickMs);
        } else if (m_progress.IsStepping() && Clock::now() >= nextTick) {
            m_progress.Tick();
            nextTick += std::chrono::milliseconds(kTickMs);
        }
        if (!running)
            break;
        shown = m_progress;
        lock.unlock();
        window->Present(ComposeFrame(*m_image, shown));
    }
    window.reset();
}

} // namespace QL
