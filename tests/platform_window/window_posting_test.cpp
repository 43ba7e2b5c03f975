// Posting from other threads: every message posted while the user-interface
// thread drains arrives once, in each poster's order, and messages for a
// window destroyed meanwhile are dropped without touching it.
#include <platform/window/sim/HeadlessWindowSystem.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace platform::window;

TEST(WindowPosting, MessagesFromOtherThreadsArriveOnceInEachPostersOrder)
{
    HeadlessWindowSystem system;
    WindowOptions options;
    auto window = system.CreateTopWindow(options, nullptr);
    constexpr int kPerThread = 2000;
    constexpr int kThreads = 3;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                system.PostMessage(window.get(), 0x0400 + static_cast<uint32_t>(t), static_cast<uintptr_t>(i), 0);
        });
    std::vector<int> next(kThreads, 0);
    int received = 0;
    while (received < kThreads * kPerThread) {
        Message message;
        if (!system.GetMessage(message, 0)) {
            std::this_thread::yield();
            continue;
        }
        const int t = static_cast<int>(message.message - 0x0400);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        ASSERT_EQ(static_cast<int>(message.wParam), next[t]) << "poster " << t;
        ++next[t];
        ++received;
    }
    for (auto& poster : posters)
        poster.join();
    Message message;
    EXPECT_FALSE(system.GetMessage(message, 0));
}

TEST(WindowPosting, PostsRacingTheWindowsDestructionAreDropped)
{
    HeadlessWindowSystem system;
    WindowOptions options;
    auto window = system.CreateTopWindow(options, nullptr);
    ITopWindow* raw = window.get();
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread poster([&] {
        while (!stop.load()) {
            system.PostMessage(raw, 0x0400, 0, 0);
            ++posted;
        }
    });
    while (posted.load() < 100)
        std::this_thread::yield();
    window.reset();
    stop = true;
    poster.join();
    Message message;
    EXPECT_FALSE(system.GetMessage(message, 0)) << "nothing for a window that is gone";
}

} // namespace
