#pragma once
// A one-line status display, and the status bar the framework application's
// status-text calls reach: its skin child "label1" shows a text set at
// once, or posted from any thread and shown at the bar's next idle pass (of
// several texts posted meanwhile only the latest). The label's own skin text
// is the bar's default text, which a temporary text gives way to again.
#include <ql/Control.h>
#include <ql/Label.h>
#include <ql/StatusBarText.h>

namespace QL {

class LNotificationCenter;

class LStatusBar : public LControl, public IStatusBarText
{
public:
    static constexpr char16_t kClassName[] = u"Framework.StatusBar";

    LStatusBar(const RCPtr<LControl>& parent, const WString& name) : LControl(parent, name) {}

    // Shows the text at once, after what was posted before it (so an older
    // posted text can never replace it later), and repaints the window at
    // once. S_OK.
    QLRESULT SetTextNow(const WString& text) override;
    // Any thread, once the bar is set up: the text shows at the bar's next
    // idle pass. The queue's result (E_FAIL once the bar is released).
    QLRESULT PostText(const WString& text) override;
    // The default text: the "LABEL" text of "label1" (not the label the bar
    // itself would have as a control).
    WString GetText() const override;
    // What the label shows now; empty without a label.
    WString GetShownText() const;

    // The base's, then the queue and its idle pass, the label and the
    // default text.
    QLRESULT Initialize() override;
    // The base's; a status bar never takes the focus.
    QLRESULT ReadAttributes() override;
    // Shows what was posted.
    void OnIdle() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;
    // Lets go of the queue and the idle pass, then the base's.
    QLRESULT ReleaseInternalReferences() override;

protected:
    ~LStatusBar() override;

private:
    int32_t OnSetStatusText(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    void DeliverPosted();

    RCPtr<LNotificationCenter> m_queue;
    RCPtr<LNotificationHandler<LStatusBar>> m_handler;
    RCPtr<LLabel> m_label;
    WString m_defaultText;
    bool m_idleOpen = false;
};

} // namespace QL
