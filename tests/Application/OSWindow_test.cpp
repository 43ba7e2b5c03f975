// The operating-system window on the headless window system: wheel notches,
// the close button, the hand-over message, the idle message and deferred
// deletion.
#include "ControlHarness.h"

#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/OSWindow.h>

#include <platform/window/sim/HeadlessWindowSystem.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace m = platform::window::msg;
using QL::RCPtr;

class FakeApplication final : public QL::IOSWindowApplication
{
public:
    int32_t AddRootWindow(const RCPtr<QL::LRootWindow>& window) override
    {
        roots.push_back(window);
        return static_cast<int32_t>(roots.size()) - 1;
    }
    int32_t RemoveRootWindow(const RCPtr<QL::LRootWindow>& window) override
    {
        std::erase_if(roots, [&](const RCPtr<QL::LRootWindow>& r) { return r.Get() == window.Get(); });
        ++removed;
        return 0;
    }
    bool IsFirstRootWindow(const QL::LRootWindow* window) const override
    {
        return !roots.empty() && roots[0].Get() == window;
    }
    bool ProcessIdle(bool idle) override
    {
        idleFlags.push_back(idle);
        return moreIdle;
    }
    QLRESULT ProcessCommandLine(const QL::WString& text) override
    {
        commandLines.push_back(QL::ToUTF8String(text));
        return S_OK;
    }
    void* LoadCursorByName(const char16_t*) override { return nullptr; }

    std::vector<RCPtr<QL::LRootWindow>> roots;
    std::vector<bool> idleFlags;
    std::vector<std::string> commandLines;
    bool moreIdle = true;
    int removed = 0;
};

class OSWindowTest : public ::testing::Test
{
protected:
    OSWindowTest()
    {
        platform::window::WindowOptions options;
        options.width = 120;
        options.height = 80;
        window = QL::OSWindow::Create(application, options);
        window->AttachRenderer(nullptr);
    }
    ~OSWindowTest() override
    {
        if (window != nullptr && !window->IsDestroyed())
            window->Close(0);
        QL::OSWindow::DeleteClosedWindows();
        for (auto& root : application.roots)
            qlharness::ReleaseWindow(root);
        QL::LNotificationCenterManager::ReleaseInstance();
    }
    intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        return window->WindowProc(message, wParam, lParam);
    }

    platform::window::HeadlessWindowSystem system;
    platform::window::ScopedWindowSystem scope{system};
    qlharness::TestApplication app;
    FakeApplication application;
    QL::OSWindow* window = nullptr;
};

TEST_F(OSWindowTest, WheelNotchesAccumulateAndOneMessageMakesAtMostOneEvent)
{
    struct Case
    {
        std::vector<int32_t> deltas;
        int32_t remainder;
    };
    const Case cases[] = {
        {{240}, 0}, {{60, 60}, 0}, {{-119}, -119}, {{130}, 10}, {{-250}, -10}, {{100, -30}, 70},
    };
    for (const Case& c : cases) {
        for (int32_t delta : c.deltas)
            Send(m::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16, 0);
        EXPECT_EQ(window->GetWheelRemainder(0), c.remainder) << c.deltas[0];
        // Back to zero for the next case.
        const int32_t back = -window->GetWheelRemainder(0);
        if (back != 0)
            Send(m::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(back)) << 16, 0);
        ASSERT_EQ(window->GetWheelRemainder(0), 0);
    }
}

TEST_F(OSWindowTest, TheMainWindowsCloseButtonAsksToExitAndDoesNotClose)
{
    std::vector<std::string> heard;
    const RCPtr<QL::LNotificationCenter> center = QL::LNotificationCenterManager::GetApplicationCenter();
    ASSERT_TRUE(center);
    Send(m::WM_SYSCOMMAND, m::SC_CLOSE, 0);
    EXPECT_FALSE(window->IsDestroyed());
    EXPECT_EQ(center->GetQueuedCount(), 1);
}

TEST_F(OSWindowTest, HandOverTextIsTakenOnlyWithItsIdWhileEnabledAndWithinItsLength)
{
    const char text[] = {'-', 'x', '\xC3', '\xA9', 'Z', 'Z'};  // no final zero
    struct Case
    {
        uintptr_t id;
        bool enabled;
        uint32_t length;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1126, true, 4, {}},
        {1125, false, 4, {}},
        {1125, true, 4, {"-x\xC3\xA9"}},
        {1125, true, 3, {"-x\xEF\xBF\xBD"}},  // a cut sequence is replaced, not overrun
    };
    for (const Case& c : cases) {
        application.commandLines.clear();
        window->GetTopWindow()->Enable(c.enabled);
        platform::window::CopyData data{c.id, c.length, text};
        Send(m::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&data));
        EXPECT_EQ(application.commandLines, c.expected) << c.id << " " << c.length;
    }
}

TEST_F(OSWindowTest, KickIdleWantsMoreOnlyForTheFirstTwoPasses)
{
    EXPECT_EQ(Send(m::WM_KICKIDLE, 0, 0), 1);
    EXPECT_EQ(Send(m::WM_KICKIDLE, 0, 1), 1);
    EXPECT_EQ(Send(m::WM_KICKIDLE, 0, 2), 0);
    application.moreIdle = false;
    EXPECT_EQ(Send(m::WM_KICKIDLE, 0, 0), 0);
    EXPECT_EQ(application.idleFlags, (std::vector<bool>{true, false, false, true}));
}

TEST_F(OSWindowTest, AClosedWindowIsDeletedOnlyAfterItsDispatchOrDrain)
{
    // Closing from the drain: the native window goes, the object waits.
    window->GetRootWindow()->RequestClose(0);
    window->GetRootWindow()->ProcessNotifications(true);
    EXPECT_TRUE(window->IsDestroyed());
    EXPECT_EQ(application.removed, 0);
    QL::OSWindow::DeleteClosedWindows();
    EXPECT_EQ(application.removed, 1);
    window = nullptr;
}

TEST_F(OSWindowTest, WmCloseDeletesWhenItsHandlerHasReturned)
{
    Send(m::WM_CLOSE, 0, 0);  // ASan reports any use after the delete
    EXPECT_EQ(application.removed, 1);
    window = nullptr;
}

} // namespace
