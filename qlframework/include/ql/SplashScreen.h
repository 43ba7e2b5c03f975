#pragma once
// The splash screen: a borderless window with a picture and a progress bar,
// centred in the work area, on a thread of its own with its own message
// queue, so that it keeps painting and advancing while the user-interface
// thread loads the program. The user-interface thread talks to it only by
// posting thread messages (range, position, colour, quit) and by waiting for
// its start and its end.
//
// Stop always joins the thread: the object is never freed while its thread
// may still use it.
#include <platform/image/Image.h>
#include <platform/window/SplashWindow.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace QL {

// The progress bar's stepping, as the splash thread drives it: a range
// message starts stepping, every timer tick steps once, a position message
// stops it.
class LSplashProgress
{
public:
    static constexpr int32_t kTicksPerSecond = 4;

    // From `start` to about `end` over `seconds`: the step is
    // (end - start) / (4 x seconds), an integer division, and the bar steps
    // on each of 4 x seconds ticks. No time at all puts the bar at the end.
    void StartRange(int32_t start, int32_t end, int32_t seconds);
    // One timer tick; false once the stepping has ended (the timer stops).
    bool Tick();
    // Stops any stepping and puts the bar there.
    void SetPosition(int32_t position);
    void SetColor(uint32_t argb);

    bool HasBar() const noexcept { return m_hasBar; }
    bool IsStepping() const noexcept { return m_stepping; }
    int32_t GetPosition() const noexcept { return m_position; }
    int32_t GetStep() const noexcept { return m_step; }
    int32_t GetTicksLeft() const noexcept { return m_ticks; }
    uint32_t GetColor() const noexcept { return m_color; }

private:
    bool m_hasBar = false;
    bool m_stepping = false;
    int32_t m_position = 0;
    int32_t m_step = 10;
    int32_t m_ticks = 0;
    uint32_t m_color = 0xFF06B025;
};

class LSplashScreen
{
public:
    // Thread messages, numbered as the system's.
    static constexpr uint32_t kQuit = 0x0012;
    static constexpr uint32_t kSetPosition = 0x0400 + 2;
    static constexpr uint32_t kStartRange = 0x0400 + 4;
    static constexpr uint32_t kSetBarColor = 0x0400 + 9;
    static constexpr uint32_t kTickMs = 250;
    static constexpr uint32_t kStartWaitMs = 5000;

    // The splash keeps its own copy of the picture.
    explicit LSplashScreen(const platform::image::Image& image);
    ~LSplashScreen();
    LSplashScreen(const LSplashScreen&) = delete;
    LSplashScreen& operator=(const LSplashScreen&) = delete;

    // Starts the thread and waits up to kStartWaitMs for its window; false
    // when it did not say it started (the program goes on without).
    bool Start();
    // Ends the thread and waits for it; the picture goes. Again: nothing.
    void Stop();
    // range: wParam low word start, high word end, lParam seconds.
    void PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // Where a window of that size stands in the work area: centred, in
    // signed arithmetic (a work area may start left of or above 0).
    static platform::window::Rect Centre(const platform::window::Rect& workArea, int32_t width, int32_t height);
    // The frame the window shows: the picture, and the bar (4 pixels in,
    // 20 from the bottom, 16 high) once it exists.
    static std::vector<uint32_t> ComposeFrame(const platform::image::Image& image, const LSplashProgress& progress);

    // What the thread has done, for whoever waits on it.
    bool HasWindow() const;
    platform::window::Rect GetWindowRect() const;
    // The window system's id of the window; 0 before it exists.
    uint64_t GetWindowId() const;
    LSplashProgress GetProgress() const;

private:
    struct ThreadMessage
    {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    void ThreadMain();
    // Carries out one message on the splash thread; false for the quit.
    bool Handle(const ThreadMessage& message);

    std::unique_ptr<platform::image::Image> m_image;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<ThreadMessage> m_queue;
    bool m_started = false;
    bool m_hasWindow = false;
    uint64_t m_windowId = 0;
    platform::window::Rect m_rect;
    LSplashProgress m_progress;  // written on the splash thread, under the mutex
};

} // namespace QL
