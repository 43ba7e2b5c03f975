#include <ql/CursorNames.h>
#include <ql/FrameworkApp.h>
#include <ql/WaitCursor.h>

namespace QL {

void* LoadApplicationCursor(const WString& name)
{
    LFrameworkApp* app = GetFrameworkApp();
    return app ? app->LoadCursor(name) : nullptr;
}

LWaitCursor::LWaitCursor(const WString& title)
{
    LFrameworkApp* app = GetFrameworkApp();
    if (!app)
        return;
    m_rootWindow = app->GetActiveRootWindow();
    if (!m_rootWindow && !app->GetRootWindows().empty())
        m_rootWindow = app->GetRootWindows()[0];
    if (!m_rootWindow)
        return;
    m_previousCursor = m_rootWindow->SetCursor(app->LoadCursor(WString(cursor::kWait)));
    app->SetStatusText(title, true);
    app->ProcessIdle(true);
}

LWaitCursor::~LWaitCursor()
{
    if (!m_rootWindow)
        return;
    m_rootWindow->SetCursor(m_previousCursor);
    if (LFrameworkApp* app = GetFrameworkApp())
        app->RestoreStatusText(true);
}

} // namespace QL
