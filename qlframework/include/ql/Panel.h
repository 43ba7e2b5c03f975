#pragma once
// The plain container of the skins: a scroll view through which keys and the
// Tab key travel differently. A panel with a parent passes keys nobody took
// up to its parent instead of asking the window's bindings, Tab leaves it
// after its last child instead of wrapping round, and its children hear the
// keys of the panel's siblings.
#include <ql/ScrollView.h>

namespace QL {

class LPanel : public LScrollView
{
public:
    // The skin classes that create a panel.
    static constexpr char16_t kClassName[] = u"Framework.Panel";
    static constexpr char16_t kScrollChannelClassName[] = u"Framework.ScrollChannel";

    LPanel(const RCPtr<LControl>& parent, const WString& name) : LScrollView(parent, name) {}

    // The control base's answer, except that a panel with a parent does not
    // wrap round from its last child to its first (or back): none then.
    RCPtr<LControl> GetNextTabStop(const LControl* from, bool backwards) override;
    QLRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;
    QLRESULT ProcessTabKey(const RCPtr<LKeyParam>& key) override;
    // The scroll view's, then the sibling-key handler with the parent
    // (E_FAIL when that registration fails).
    QLRESULT Initialize() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;

protected:
    ~LPanel() override;

private:
    int32_t OnSiblingKey(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LPanel>> m_panelHandler;
};

} // namespace QL
