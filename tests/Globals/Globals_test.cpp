// The framework's globals: built before main with their texts, empty when
// main starts, and still usable by whatever runs during the exit (a static
// object destroyed after main that logs and releases a notification).
#include <ql/DebugOutput.h>
#include <ql/Globals.h>
#include <ql/Notification.h>
#include <ql/NotificationCenterManager.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QL::Globals::State g_atMain;

// Built before the globals' own unit (or after: the order across units is
// not fixed), destroyed after main: what it uses must still be there.
struct LateUser
{
    ~LateUser()
    {
        QL::LNotification::SetRecycling(true);
        QL::RCPtr<QL::LNotification> late = QL::LNotification::Create(u"NID_AT_EXIT");
        late = nullptr;
        QL::LNotification::SetRecycling(false);
        QL::LDebugOutput::Get().Narrow() << "globals test: logged during the exit" << std::endl;
    }
} g_lateUser;

TEST(Globals, TheStringConstantsHoldTheirTextsFromTheStart)
{
    EXPECT_TRUE(g_atMain.stringsHoldTheirTexts);
    EXPECT_EQ(QL::WString(u"UI_CURSOR_WAIT"), QL::Globals::CursorName(2));
    EXPECT_EQ(QL::WString(u"UI_CURSOR_MAG_MINUS"), QL::Globals::CursorName(21));
    // Two "UI_CURSOR_ARROW" constants, separate objects.
    EXPECT_EQ(QL::Globals::CursorName(0), QL::Globals::RootWindowArrowCursorName());
    EXPECT_NE(&QL::Globals::CursorName(0), &QL::Globals::RootWindowArrowCursorName());
    EXPECT_EQ(QL::WString(u"application"), QL::Globals::ApplicationCenterName());
}

TEST(Globals, EveryPoolListAndReferenceIsEmptyWhenMainStarts)
{
    EXPECT_EQ(0u, g_atMain.pooledBlocks);
    EXPECT_EQ(0, g_atMain.freeNotifications);
    EXPECT_EQ(0, g_atMain.fontFiles);
    EXPECT_FALSE(g_atMain.centerManager);
    EXPECT_EQ(-1, g_atMain.debugUdpPort);
}

} // namespace

int main(int argc, char** argv)
{
    g_atMain = QL::Globals::Inspect();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
