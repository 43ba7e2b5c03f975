// The framework's globals, built in this order before main (one translation
// unit: the order of the definitions below is the order of construction).
#include <ql/ControlParams.h>
#include <ql/CursorNames.h>
#include <ql/DebugOutput.h>
#include <ql/FontFileInfo.h>
#include <ql/Globals.h>
#include <ql/InputParams.h>
#include <ql/Notification.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationQueue.h>
#include <ql/RectRegion.h>
#include <ql/ThreadPool.h>

namespace QL::Globals {

namespace {

// Steps 4 to 11 of the construction: the string constants as globals, the
// rest built through their accessors (immortal, see Globals.h).
struct Constants
{
    NString emptyNarrow;
    WString emptyWide;
    WString application{u"application"};
    WString cursors[kCursorNameCount];
    WString space{u" "};
    WString lineFeed{u"\n"};
    WString rootArrow{u"UI_CURSOR_ARROW"};

    Constants()
    {
        // The job pool, the notification lock, the free notifications, the
        // queue lock, the center manager's slot.
        LThreadPool::LWorkerParams::GetAllocator();
        LNotification::GetNotificationMutex();
        LNotificationQueue::GetQueueMutex();
        LNotificationCenterManager::HasInstance();
        // The debug log.
        LDebugOutput::Get();
        for (int32_t i = 0; i < kCursorNameCount; ++i)
            cursors[i] = WString(kCursorNames[i]);
        // The region pool, then the UI parameter pools.
        RectRegion::Pool::Get();
        LMouseButtonParam::GetAllocator();
        LMouseWheelParam::GetAllocator();
        LConditionsParam::GetAllocator();
        LValueParam::GetAllocator();
        LPointWithModifiersParam::GetAllocator();
        // The font files.
        LFontFileInfo::GetFontFileList();
    }
};

const Constants g_constants;

} // namespace

void Build()
{
    // Nothing: g_constants is built before main; calling this pulls this
    // unit into every program.
}

const WString& EmptyWide()
{
    return g_constants.emptyWide;
}

const NString& EmptyNarrow()
{
    return g_constants.emptyNarrow;
}

const WString& ApplicationCenterName()
{
    return g_constants.application;
}

const WString& LineFeed()
{
    return g_constants.lineFeed;
}

const WString& Space()
{
    return g_constants.space;
}

const WString& CursorName(int32_t index)
{
    return g_constants.cursors[index >= 0 && index < kCursorNameCount ? index : 0];
}

const WString& RootWindowArrowCursorName()
{
    return g_constants.rootArrow;
}

State Inspect()
{
    State state;
    state.pooledBlocks = LThreadPool::LWorkerParams::GetAllocator().GetBlockCount() +
                         LMouseButtonParam::GetAllocator().GetBlockCount() +
                         LMouseWheelParam::GetAllocator().GetBlockCount() +
                         LConditionsParam::GetAllocator().GetBlockCount() + LValueParam::GetAllocator().GetBlockCount() +
                         LPointWithModifiersParam::GetAllocator().GetBlockCount();
    state.freeNotifications = LNotification::GetPoolCount();
    state.fontFiles = static_cast<int32_t>(LFontFileInfo::GetFontFileList().GetCount());
    state.centerManager = LNotificationCenterManager::HasInstance();
    state.debugUdpPort = LDebugOutput::Get().GetUdpPort();
    bool texts = g_constants.emptyWide.IsEmpty() && g_constants.emptyNarrow.IsEmpty() &&
                 g_constants.application == WString(u"application") && g_constants.space == WString(u" ") &&
                 g_constants.lineFeed == WString(u"\n") && g_constants.rootArrow == WString(u"UI_CURSOR_ARROW") &&
                 &g_constants.rootArrow != &g_constants.cursors[0] && g_constants.cursors[0] == g_constants.rootArrow;
    for (int32_t i = 0; i < kCursorNameCount; ++i)
        texts = texts && g_constants.cursors[i] == WString(kCursorNames[i]);
    state.stringsHoldTheirTexts = texts;
    return state;
}

} // namespace QL::Globals
