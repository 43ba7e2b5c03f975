// Closing a dialog: listeners may keep it open, every listener hears the
// request, and a close goes to the window only when nobody objected.
#include "ControlTestFixture.h"

#include <ql/Dialog.h>
#include <ql/NotificationClient.h>

namespace control_test {
namespace {

using QL::RCPtr;

using Journal = std::vector<std::string>;

class JournalDialog : public QL::LDialog
{
public:
    JournalDialog(Journal& journal) : QL::LDialog(nullptr, QL::WString(u"dialog")), m_journal(journal) {}

protected:
    void OnClosed() override { m_journal.push_back("OnClosed"); }

private:
    Journal& m_journal;
};

// Writes what it hears into the journal; optionally asks to keep the dialog.
class Listener : public QL::LNotificationClient
{
public:
    Listener(Journal& journal, std::string name, bool cancel) : m_journal(journal), m_name(std::move(name)), m_cancel(cancel) {}

    void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>& n) override
    {
        std::string entry = m_name + ":" + U8(QL::LNotification::GetIdText(n->GetId()));
        if (auto* args = dynamic_cast<QL::LCancelArgs*>(n->GetData().Get())) {
            entry += args->Cancel ? "(cancelled)" : "";
            if (m_cancel)
                args->Cancel = true;
        }
        m_journal.push_back(entry);
    }

private:
    Journal& m_journal;
    std::string m_name;
    bool m_cancel;
};

TEST_F(ControlTest, DialogClosesUnlessAListenerCancelsAndEveryListenerIsAsked)
{
    struct Case
    {
        const char* what;
        bool firstCancels;
        bool secondCancels;
        Journal expect;
        bool closes;
    };
    const Case cases[] = {
        {"nobody objects",
         false,
         false,
         {"first:NID_DIALOG_CLOSING", "second:NID_DIALOG_CLOSING", "first:NID_DIALOG_CLOSED",
          "second:NID_DIALOG_CLOSED", "OnClosed"},
         true},
        {"the first cancels; the second still hears it",
         true,
         false,
         {"first:NID_DIALOG_CLOSING", "second:NID_DIALOG_CLOSING(cancelled)"},
         false},
        {"the last cancels", false, true, {"first:NID_DIALOG_CLOSING", "second:NID_DIALOG_CLOSING"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        qlharness::FakeWindowServices fake;
        const RCPtr<QL::LRootWindow> root = QL::LRootWindow::Create(&fake);
        const RCPtr<JournalDialog> dialog(new JournalDialog(journal));
        dialog->SetSkinned(true);
        root->SetRootControl(dialog);
        const RCPtr<Listener> first(new Listener(journal, "first", c.firstCancels));
        const RCPtr<Listener> second(new Listener(journal, "second", c.secondCancels));
        // The latest registration hears first.
        for (const RCPtr<Listener>& l : {second, first}) {
            l->RegisterForNotification(dialog, QL::NID_DIALOG_CLOSING);
            l->RegisterForNotification(dialog, QL::NID_DIALOG_CLOSED);
        }
        EXPECT_EQ(dialog->Close(7), c.closes ? S_OK : S_FALSE);
        EXPECT_EQ(journal, c.expect);
        EXPECT_EQ(dialog->GetResult(), 7);
        EXPECT_EQ(root->IsClosePending(), c.closes);
        // The close happens at the window's next idle pass, not here.
        EXPECT_TRUE(fake.GetCloses().empty());
        first->UnregisterFromAllDistributors();
        second->UnregisterFromAllDistributors();
        qlharness::ReleaseWindow(root);
    }
}

} // namespace
} // namespace control_test
