// The status bar: texts shown at once or posted and shown at idle.
#include <ql/StatusBar.h>

#include <ql/Label.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationIds.h>
#include <ql/OwnHandler.h>
#include <ql/RootWindow.h>
#include <ql/WrapperStringable.h>

namespace QL {

LStatusBar::~LStatusBar() = default;

// May run again: handler, queue and idle notifications are each set up only if they are not there
// yet, while the label and the default text are looked up anew.
QLRESULT LStatusBar::Initialize()
{
    const QLRESULT result = LControl::Initialize();
    if (!m_handler)
        m_handler = LNotificationHandler<LStatusBar>::Create(this);
    if (!m_queue) {
        // The bar's own queue delivers to itself; of several texts waiting
        // only the latest is shown.
        m_queue = LNotificationCenter::Create(GetName());
        m_handler->AddHandler(&LStatusBar::OnSetStatusText, m_queue, NID_SET_STATUS_TEXT,
                              LNotificationDistributor::kCoalescing);
    }
    if (!m_idleOpen) {
        m_idleOpen = true;
        StartIdleNotifications();
    }
    UpdateLayout();
    // Null if the child is not an LLabel; the bar then shows nothing, and the methods below test
    // for it.
    m_label = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChild(WString(u"label1")).Get()));
    m_defaultText = m_label ? m_label->GetLocalizedString(WString(u"LABEL")) : WString();
    return result;
}

QLRESULT LStatusBar::ReadAttributes()
{
    const QLRESULT result = LControl::ReadAttributes();
    // Set after the base has read its attributes, so it overrides what they say about focus.
    SetNotFocusable(true);
    return result;
}

void LStatusBar::OnIdle()
{
    DeliverPosted();
}

void LStatusBar::DeliverPosted()
{
    if (m_queue)
        m_queue->ProcessNotifications(false);
}

int32_t LStatusBar::OnSetStatusText(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    // Data of another type leaves the shown text alone.
    const auto* text = dynamic_cast<const LStringWrapper*>(notification->GetData().Get());
    if (text && m_label)
        m_label->SetText(*text);
    return 1;
}

QLRESULT LStatusBar::SetTextNow(const WString& text)
{
    const RCPtr<LControl> self(this);
    // Texts posted earlier go first; left waiting, they would replace this newer text at the next
    // idle.
    DeliverPosted();
    if (m_label)
        m_label->SetText(text);
    // Redraws at once, for callers that stay busy and do not get back to idle soon.
    if (const RCPtr<LRootWindow> root = GetRootWindow())
        root->RedrawNow();
    return S_OK;
}

QLRESULT LStatusBar::PostText(const WString& text)
{
    // Before Initialize there is no queue to post to.
    if (!m_queue)
        return E_FAIL;
    const ConstRCPtr<LStringWrapper> wrapped = LStringWrapper::Create(text);
    // The cast only meets the notification's parameter type; OnSetStatusText reads the text as
    // const.
    const RCPtr<LNotification> notification = LNotification::Create(
        NID_SET_STATUS_TEXT, RCPtr<LRefCountedObject>(const_cast<LStringWrapper*>(wrapped.Get())));
    return m_queue->PostNotification(notification);
}

// Gives the label's text as it was at Initialize; GetShownText gives the present one.
WString LStatusBar::GetText() const
{
    return m_defaultText;
}

WString LStatusBar::GetShownText() const
{
    return m_label ? m_label->GetText() : WString();
}

void LStatusBar::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // The base sees only what the bar's own handler does not take.
    if (!OfferToOwnHandler(m_handler, *this, sender, notification))
        LControl::Receive(sender, notification);
}

QLRESULT LStatusBar::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                               const char16_t* idText)
{
    // Registrations are dropped both in the bar's own handler and in the base.
    ForgetOwnHandler(m_handler, distributor, idText);
    return LControl::UnregisterForNotification(distributor, idText);
}

QLRESULT LStatusBar::ReleaseInternalReferences()
{
    // The queue itself stays until the bar goes, so that a poster on another
    // thread never reads it while it changes; closed, it takes no more texts.
    if (m_queue && !m_queue->IsClosed()) {
        // Unregistered before the queue closes; the closed test above makes a second call skip
        // both.
        UnregisterForNotification(m_queue, NID_SET_STATUS_TEXT);
        m_queue->Close();
    }
    if (m_idleOpen) {
        // Balances the start in Initialize, once for each time it was opened.
        m_idleOpen = false;
        StopIdleNotifications();
    }
    return LControl::ReleaseInternalReferences();
}

} // namespace QL
