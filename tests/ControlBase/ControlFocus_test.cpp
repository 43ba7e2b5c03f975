// Which child may take the focus and where Tab goes.
#include "ControlTestFixture.h"

namespace control_test {
namespace {

using QL::RCPtr;

class TabTest : public ControlTest
{
protected:
    TabTest()
    {
        Place(outer, 0, 0, 100, 100);
        Place(box, 0, 0, 100, 100);
        int32_t tab = 0;
        for (const RCPtr<ProbeControl>& c : {a, b, c}) {
            c->GetLayout()->TabStop = tab++;
            c->SetNotFocusable(false);
            Place(c, 0, 10.0 * tab, 10, 10);
            c->log.clear();
        }
        box->GetChildren().Changed();
        outer->log.clear();
        box->log.clear();
    }

    // A Tab key that came through `from` (the last control of the path).
    static RCPtr<QL::LKeyParam> Key(uint32_t code, bool fromWindow, const RCPtr<QL::LControl>& from)
    {
        const RCPtr<QL::LKeyParam> key = QL::LKeyParam::Create(code, 0, 0, fromWindow ? 1 : 0);
        if (from)
            key->Visited.AddItem(QL::ConstRCPtr<QL::LRefCountedObject>(from.Get()));
        return key;
    }

    std::vector<std::string> Focused() const
    {
        std::vector<std::string> out;
        for (const RCPtr<ProbeControl>& c : {a, b, c})
            for (const std::string& entry : c->log)
                out.push_back(U8(c->GetName()) + " " + entry);
        return out;
    }

    RCPtr<ProbeControl> outer = Make(nullptr, u"outer");
    RCPtr<ProbeControl> box = Make(outer, u"box");
    RCPtr<ProbeControl> a = Make(box, u"a");
    RCPtr<ProbeControl> b = Make(box, u"b");
    RCPtr<ProbeControl> c = Make(box, u"c");
};

TEST_F(TabTest, TabMovesAmongTheChildrenAndLeavesTheContainerWhenItShould)
{
    struct Case
    {
        const char* what;
        uint32_t code;
        bool fromWindow;
        const char* from;
        const char* notFocusable;  // a child marked not focusable first, or nullptr
        std::vector<std::string> focused;
        std::vector<std::string> outerLog;
    };
    const Case cases[] = {
        {"next", 9, true, "a", nullptr, {"b SetFocus:first"}, {}},
        {"window keys cycle inside", 9, true, "c", nullptr, {"a SetFocus:first"}, {}},
        {"Shift+Tab goes back and focuses the last", 0x02000009, true, "a", nullptr, {"c SetFocus:last"}, {}},
        {"a child that cannot take the focus is skipped", 9, true, "a", "b", {"c SetFocus:first"}, {}},
        {"a re-issued key that wraps leaves the container", 9, false, "c", nullptr, {}, {"ProcessTabKey:9"}},
        {"a re-issued key going back that wraps leaves", 0x02000009, false, "a", nullptr, {},
         {"ProcessTabKey:2000009"}},
        {"a re-issued key that does not wrap stays", 9, false, "a", nullptr, {"b SetFocus:first"}, {}},
        {"Ctrl+Tab hands a plain Tab to the parent", 0x01000009, true, "a", nullptr, {}, {"ProcessTabKey:9"}},
        {"Ctrl+Shift+Tab hands Shift+Tab", 0x03000009, true, "b", nullptr, {}, {"ProcessTabKey:2000009"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int32_t tab = 0;
        for (const RCPtr<ProbeControl>& child : {a, b, c}) {
            child->SetNotFocusable(k.notFocusable != nullptr && U8(child->GetName()) == k.notFocusable);
            child->GetLayout()->TabStop = tab++;  // keep the order: only focusability differs
        }
        box->GetChildren().Changed();
        for (const RCPtr<ProbeControl>& child : {a, b, c})
            child->log.clear();
        outer->log.clear();
        const RCPtr<QL::LKeyParam> key = Key(k.code, k.fromWindow, box->FindChild(W(k.from)));
        box->ProcessTabKey(key);
        EXPECT_EQ(Focused(), k.focused);
        EXPECT_EQ(outer->log, k.outerLog);
    }
}

TEST_F(TabTest, TheKeyLeavingAContainerCarriesTheContainerOnItsPath)
{
    const RCPtr<QL::LKeyParam> key = Key(0x01000009, true, a);
    box->ProcessTabKey(key);
    // The outer control's own walk started after the box; with one child it
    // has nowhere else to go.
    EXPECT_EQ(outer->log, (std::vector<std::string>{"ProcessTabKey:9"}));
    EXPECT_TRUE(Focused().empty());
}

TEST_F(TabTest, NextTabStopSkipsHiddenAndDisabledChildrenAndWraps)
{
    const RCPtr<ProbeControl> stranger = Make(nullptr, u"stranger");
    EXPECT_FALSE(box->GetNextTabStop(stranger.Get(), false));
    EXPECT_EQ(box->GetNextTabStop(a.Get(), false).Get(), b.Get());
    EXPECT_EQ(box->GetNextTabStop(a.Get(), true).Get(), c.Get());
    b->SetVisible(false);
    EXPECT_EQ(box->GetNextTabStop(a.Get(), false).Get(), c.Get());
    c->SetEnabled(false);
    // Only the start itself qualifies.
    EXPECT_EQ(box->GetNextTabStop(a.Get(), false).Get(), a.Get());
    a->SetVisible(false);
    EXPECT_FALSE(box->GetNextTabStop(a.Get(), false));
}

TEST_F(TabTest, FocusTargetsNeedVisibilityEnablingAndNoNotFocusableAncestor)
{
    EXPECT_TRUE(a->IsFocusTarget());
    box->SetNotFocusable(true);
    EXPECT_FALSE(box->HasFocusableChildren());  // a container marked not focusable offers none
    box->SetNotFocusable(false);
    EXPECT_TRUE(box->HasFocusableChildren());
    EXPECT_FALSE(box->IsFocusTarget());  // a container with focusable children is not a target
    EXPECT_EQ(box->GetFirstFocusableChild().Get(), a.Get());
    EXPECT_EQ(box->GetLastFocusableChild().Get(), c.Get());
    a->SetNotFocusable(true);
    EXPECT_EQ(box->GetFirstFocusableChild().Get(), b.Get());
    // An ancestor marked not focusable hides its subtree, unless the control
    // is a focus boundary.
    box->SetNotFocusable(true);
    EXPECT_FALSE(b->IsFocusTarget());
    b->SetFocusBoundary(true);
    EXPECT_TRUE(b->IsFocusTarget());
    box->SetEnabled(false);
    EXPECT_FALSE(b->IsFocusTarget());
}

} // namespace
} // namespace control_test
