// Panels through the root window's key routing: Tab leaves a nested panel
// after its last child instead of wrapping round, a top-level panel wraps
// and keeps keys from the window's bindings, and a panel's children hear
// the keys of the panel's siblings.
#include "ControlsTestSupport.h"

#include <ql/KeyCode.h>
#include <ql/Panel.h>

#include <vector>

namespace controls_test {
namespace {

// The controls are made by class name from the skin, so they log to one shared list and prefix
// each entry with their own name. It outlives a single test and has to be cleared before a key
// whose commands are to be compared.
std::vector<std::string> g_commands;

// A plain control with the control base's own focus moves that logs the
// commands its local hot keys send it.
class Focusable : public QL::LControl
{
public:
    Focusable(const RCPtr<QL::LControl>& parent, const QL::WString& name) : QL::LControl(parent, name) {}
    void Receive(const RCPtr<QL::LNotificationDistributor>& sender, const RCPtr<QL::LNotification>& n) override
    {
        const std::string id = U8(QL::LNotification::GetIdText(n->GetId()));
        // rfind with position 0 can match only at the start, so this is a prefix test: ids that
        // merely contain "Cmd" are not logged.
        if (id.rfind("Cmd", 0) == 0)
            g_commands.push_back(U8(GetName()) + ":" + id);
        // Logged or not, the notification goes on to the base, which keeps its own handling
        // intact.
        QL::LControl::Receive(sender, n);
    }
};

// The high 16 bits hold the key, 9 for Tab, and the low bits hold the flags, here key down; Shift
// is one more flag on the same key.
constexpr uint32_t kTab = QL::KeyCode::kKeyDown | (9u << 16);
constexpr uint32_t kShiftTab = kTab | QL::KeyCode::kShift;

// A macro, because only literals are joined at compile time; a char pointer could not stand
// between the raw string pieces below.
#define FOCUSABLE "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList>"

// The outer tab order is before, panel, after, and inside the panel a, b, c. The top is a
// Test.Focusable, so "panel" is the only panel here.
const char* const kNested = R"(
<SubControl Class="Test.Focusable" Name="top">)" FOCUSABLE R"(
  <SubControl Class="Test.Focusable" Name="before" TabStop="1">)" FOCUSABLE R"(</SubControl>
  <SubControl Class="Framework.Panel" Name="panel" TabStop="2">)" FOCUSABLE R"(
    <SubControl Class="Test.Focusable" Name="a" TabStop="1">)" FOCUSABLE R"(</SubControl>
    <SubControl Class="Test.Focusable" Name="b" TabStop="2">)" FOCUSABLE R"(</SubControl>
    <SubControl Class="Test.Focusable" Name="c" TabStop="3">)" FOCUSABLE R"(</SubControl>
  </SubControl>
  <SubControl Class="Test.Focusable" Name="after" TabStop="3">)" FOCUSABLE R"(</SubControl>
</SubControl>)";

// Here the top itself is the panel, with no siblings to which Tab could leave.
const char* const kTopLevel = R"(
<SubControl Class="Framework.Panel" Name="top">)" FOCUSABLE R"(
  <SubControl Class="Test.Focusable" Name="a" TabStop="1">)" FOCUSABLE R"(</SubControl>
  <SubControl Class="Test.Focusable" Name="b" TabStop="2">)" FOCUSABLE R"(</SubControl>
</SubControl>)";

class PanelTest : public ControlsTest
{
protected:
    void Make(const char* skin, const qlharness::StringTables& tables = {})
    {
        // Has to come before Build, which creates the skin's controls by their class names.
        app.Factory()->RegisterControlCreateFunction(W("Test.Focusable"), &QL::CreateControlOfType<Focusable>);
        Build(skin, tables);
        ASSERT_TRUE(top);
        const struct
        {
            const char* name;
            double x, w;
        } places[] = {{"before", 0, 30}, {"panel", 40, 200}, {"after", 250, 30}, {"a", 0, 30}, {"b", 40, 30}, {"c", 80, 30}};
        // One table serves both skins: kTopLevel has no before, panel, after's sibling order or c,
        // and names that are not found are skipped.
        for (const auto& p : places)
            if (const RCPtr<QL::LControl> c = Find(p.name))
                qlharness::PlaceWithRules(*c, p.x, 0, p.w, 30);
    }
    std::string Focus() const
    {
        // The placeholder keeps the comparison readable when nothing has the focus, and avoids
        // going through a null control.
        return window->GetFocusControl() ? U8(window->GetFocusControl()->GetName()) : "(none)";
    }
};

TEST_F(PanelTest, TabLeavesANestedPanelAfterItsLastChildAndEntersItAtTheNearEnd)
{
    Make(kNested);
    // An ASSERT inside Make returns from Make only, so the test has to ask whether it failed.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Find<QL::LPanel>("panel"));
    struct Case
    {
        const char* from;
        uint32_t key;
        const char* to;
    };
    // The cases are independent, as each sets the focus itself first. From "before", Tab lands on
    // a, not on the panel, and Shift+Tab from "after" lands on c.
    const Case cases[] = {
        {"a", kTab, "b"},
        {"c", kTab, "after"},       // not back to a
        {"a", kShiftTab, "before"}, // not round to c
        {"b", kShiftTab, "a"},
        {"before", kTab, "a"},
        {"after", kShiftTab, "c"},
        {"after", kTab, "before"},  // the top is no panel: it wraps round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.key == kTab ? " Tab" : " Shift+Tab"));
        ASSERT_TRUE(QL::Succeeded(Find(c.from)->SetFocus(true)));
        ASSERT_EQ(Focus(), c.from);
        input.Key(c.key);
        EXPECT_EQ(Focus(), c.to);
    }
}

TEST_F(PanelTest, TopLevelPanelWrapsRoundAndKeepsKeysFromTheWindowBindings)
{
    Make(kTopLevel, {{"App|top", {{"GHK.1.CmdWindow", "Ctrl+W"}}}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QL::Succeeded(Find("b")->SetFocus(true)));
    input.Key(kTab);
    EXPECT_EQ(Focus(), "a");

    const RCPtr<qlharness::NotificationRecorder> recorder = qlharness::NotificationRecorder::Create();
    recorder->Listen(window, {u"CmdWindow"});
    // The code is read back from the window's bindings. Its being non-zero shows that the binding
    // exists, without which the empty record below would prove nothing.
    const uint32_t ctrlW = window->GetKeyBindings().GetFirstKeyForCommand(W("CmdWindow")).Code;
    ASSERT_NE(ctrlW, 0u);
    input.Key(ctrlW);
    // Processes the notifications before the check, so that a command still waiting in the queue
    // would be seen.
    window->ProcessNotifications(true);
    EXPECT_TRUE(recorder->Records().empty());
    recorder->UnregisterFromAllDistributors();
}

TEST_F(PanelTest, LocalHotKeyOfAControlInsideAPanelReachesItFromThePanelsSibling)
{
    Make(kNested, {{"Framework.Panel|b", {{"LHK.1.CmdB", "Ctrl+S"}}}});
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t ctrlS = Find("b")->GetLocalHotKeys().GetFirstKeyForCommand(W("CmdB")).Code;
    ASSERT_NE(ctrlS, 0u);
    // Two siblings of the panel and one sibling of b inside it.
    for (const char* focus : {"before", "after", "a"}) {
        SCOPED_TRACE(focus);
        ASSERT_TRUE(QL::Succeeded(Find(focus)->SetFocus(true)));
        g_commands.clear();
        input.Key(ctrlS);
        // Compares the whole list, so a command delivered twice, or to another control, fails too.
        EXPECT_EQ(g_commands, std::vector<std::string>{"b:CmdB"});
    }
}

} // namespace
} // namespace controls_test
