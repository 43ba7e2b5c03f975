// Keys through the root window's routing: the focus holder's own hot keys,
// its siblings' in tab order (backwards from it, wrapping round), and a
// system close of a window whose root control is a dialog.
#include "ControlTestFixture.h"

#include <ql/Dialog.h>
#include <ql/KeyCode.h>

namespace control_test {
namespace {

using QL::RCPtr;

std::vector<std::string> g_commands;

// A skinned probe with the real focus moves that logs the commands its
// local hot keys send it.
class KeyProbe : public ProbeControl
{
public:
    KeyProbe(const RCPtr<QL::LControl>& parent, const QL::WString& name) : ProbeControl(parent, name) {}
    QLRESULT SetFocus(bool first) override { return QL::LControl::SetFocus(first); }
    void Receive(const RCPtr<QL::LNotificationDistributor>& sender, const RCPtr<QL::LNotification>& n) override
    {
        const std::string id = U8(QL::LNotification::GetIdText(n->GetId()));
        if (id.rfind("Cmd", 0) == 0)
            g_commands.push_back(U8(GetName()) + ":" + id);
        ProbeControl::Receive(sender, n);
    }
};

// Loads the skin, makes its "top" of key probes the window's root control
// and places each named child 60 pixels right of the one before.
RCPtr<QL::LControl> MakeKeysTree(qlharness::TestApplication& app, const RCPtr<QL::LRootWindow>& window,
                                 const std::string& skin, const qlharness::StringTables& tables,
                                 std::initializer_list<const char*> children)
{
    if (qlharness::LoadFixture(app, qlharness::MainSkin(skin), tables) != S_OK)
        return nullptr;
    app.Factory()->RegisterControlCreateFunction(W("Test.Keys"), &QL::CreateControlOfType<KeyProbe>);
    const RCPtr<QL::LControl> top = app.Factory()->CreateControlByName(W("top"), window);
    if (!top)
        return nullptr;
    window->SetRootControl(top);
    qlharness::PlaceWithRules(*top, 0, 0, 400, 100);
    int32_t x = 0;
    for (const char* name : children) {
        qlharness::PlaceWithRules(*top->FindChild(W(name)), x, 0, 50, 50);
        x += 60;
    }
    return top;
}

TEST_F(ControlTest, LocalHotKeysGoToTheHolderThenToTheSiblingBeforeItInTabOrder)
{
    const qlharness::StringTables tables = {
        {"Test.Keys|b", {{"LHK.1.CmdB", "Ctrl+S"}}},
        {"Test.Keys|d", {{"LHK.1.CmdD", "Ctrl+S"}}},
        {"App|top", {{"GHK.1.CmdWindow", "Ctrl+W"}}},
    };
    const RCPtr<QL::LControl> top = MakeKeysTree(app, window, R"(
<SubControl Class="Test.Keys" Name="top">
  <SubControl Class="Test.Keys" Name="a" TabStop="1"/>
  <SubControl Class="Test.Keys" Name="b" TabStop="2"/>
  <SubControl Class="Test.Keys" Name="c" TabStop="3"/>
  <SubControl Class="Test.Keys" Name="d" TabStop="4"/>
</SubControl>)",
                                                 tables, {"a", "b", "c", "d"});
    ASSERT_TRUE(top);
    const uint32_t ctrlS = top->FindChild(W("b"))->GetLocalHotKeys().GetFirstKeyForCommand(W("CmdB")).Code;
    ASSERT_NE(ctrlS, 0u);

    struct Case
    {
        const char* focus;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"c", {"b:CmdB"}},  // the sibling just before it
        {"a", {"d:CmdD"}},  // nothing before a: wraps round to the end
        {"b", {"b:CmdB"}},  // the holder's own binding first
        {"d", {"d:CmdD"}},
    };
    qlharness::InputDriver input{window, services, app};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        ASSERT_TRUE(QL::Succeeded(top->FindChild(W(c.focus))->SetFocus(true)));
        ASSERT_EQ(window->GetFocusControl().Get(), top->FindChild(W(c.focus)).Get());
        g_commands.clear();
        input.Key(ctrlS);
        EXPECT_EQ(g_commands, c.commands);
    }

    // A key no control binds goes to the window's bindings: its command is
    // posted and reaches the window's listeners at the idle drain.
    const RCPtr<qlharness::NotificationRecorder> recorder = qlharness::NotificationRecorder::Create();
    recorder->Listen(window, {u"CmdWindow"});
    const uint32_t ctrlW = window->GetKeyBindings().GetFirstKeyForCommand(W("CmdWindow")).Code;
    ASSERT_NE(ctrlW, 0u);
    g_commands.clear();
    input.Key(ctrlW);
    EXPECT_TRUE(g_commands.empty());
    EXPECT_TRUE(recorder->Records().empty());
    window->ProcessNotifications(true);
    EXPECT_EQ(recorder->Ids(), (std::vector<std::string>{"CmdWindow"}));
    recorder->UnregisterFromAllDistributors();
    qlharness::ReleaseWindow(window);
}

TEST_F(ControlTest, TabStaysWithAControlThatWantsIt)
{
    const RCPtr<QL::LControl> top = MakeKeysTree(app, window, R"(
<SubControl Class="Test.Keys" Name="top">
  <SubControl Class="Test.Keys" Name="editor" TabStop="1">
    <CreateParamList><CreateParam ID="WANTS_TAB">true</CreateParam></CreateParamList>
  </SubControl>
  <SubControl Class="Test.Keys" Name="field" TabStop="2"/>
</SubControl>)",
                                                 {}, {"editor", "field"});
    ASSERT_TRUE(top);
    struct Case
    {
        const char* focus;
        const char* after;
    };
    // The editor keeps its Tab (it types one); the field's Tab moves on.
    const Case cases[] = {{"editor", "editor"}, {"field", "editor"}};
    qlharness::InputDriver input{window, services, app};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        ASSERT_TRUE(QL::Succeeded(top->FindChild(W(c.focus))->SetFocus(true)));
        input.Key(QL::KeyCode::kKeyDown | (9u << 16));
        ASSERT_TRUE(window->GetFocusControl());
        EXPECT_EQ(U8(window->GetFocusControl()->GetName()), c.after);
    }
    qlharness::ReleaseWindow(window);
}

TEST_F(ControlTest, SystemCloseOfADialogWindowGoesThroughTheDialogWithResultTwo)
{
    class Dialog : public QL::LDialog
    {
    public:
        Dialog() : QL::LDialog(nullptr, QL::WString(u"dialog")) {}
    };
    const RCPtr<Dialog> dialog(new Dialog());
    dialog->SetSkinned(true);
    window->SetRootControl(dialog);
    window->CloseDialog();
    EXPECT_EQ(dialog->GetResult(), QL::LDialog::kSystemCloseResult);
    EXPECT_TRUE(window->IsClosePending());
}

} // namespace
} // namespace control_test
