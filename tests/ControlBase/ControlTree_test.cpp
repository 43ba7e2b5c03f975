// The control tree: child orders, joining and leaving, pending removals,
// lookups and the release of a whole tree.
#include "ControlTestFixture.h"

#include <ql/Exception.h>
#include <ql/NotificationIds.h>

#include <algorithm>
#include <functional>

namespace control_test {
namespace {

using QL::RCPtr;

struct ChildSpec
{
    const char16_t* name;
    bool clip;
    bool dockX;
    bool dockY;
    int32_t z;
    int32_t tab;
};

// Makes children with the given layouts, in that order.
void AddChildren(const RCPtr<QL::LControl>& parent, std::initializer_list<ChildSpec> specs)
{
    for (const ChildSpec& s : specs) {
        const RCPtr<ProbeControl> c = ProbeControl::Make(parent, s.name);
        c->GetLayout()->ClipToParent = s.clip;
        c->GetLayout()->XPosition.IsDocked = s.dockX;
        c->GetLayout()->YPosition.IsDocked = s.dockY;
        c->GetLayout()->ZOrder = s.z;
        c->GetLayout()->TabStop = s.tab;
        parent->GetChildren().Changed();
    }
}

TEST_F(ControlTest, PaintOrderPutsClippedFirstThenFewerDockedAxesThenZOrderAndKeepsInsertionOnTies)
{
    struct Case
    {
        const char* what;
        std::vector<ChildSpec> children;
        std::vector<std::string> paint;
        std::vector<std::string> tab;
    };
    const Case cases[] = {
        {"ties keep insertion order",
         {{u"a", true, false, false, 0, 0}, {u"b", true, false, false, 0, 0}, {u"c", true, false, false, 0, 0}},
         {"a", "b", "c"},
         {"a", "b", "c"}},
        {"Z_Order ascending",
         {{u"a", true, false, false, 5, 3}, {u"b", true, false, false, -1, 1}, {u"c", true, false, false, 2, 2}},
         {"b", "c", "a"},
         {"b", "c", "a"}},
        {"unclipped after every clipped whatever its Z_Order",
         {{u"free", false, false, false, -100, 0}, {u"a", true, false, false, 50, 0}, {u"b", true, true, true, 9, 0}},
         {"a", "b", "free"},
         {"free", "a", "b"}},
        {"fewer docked axes first, Z_Order only within a group",
         {{u"both", true, true, true, -5, 2},
          {u"x", true, true, false, 7, 1},
          {u"none", true, false, false, 9, 1},
          {u"y", true, false, true, 1, 0}},
         {"none", "y", "x", "both"},
         {"y", "x", "none", "both"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<ProbeControl> parent = Make(nullptr, u"parent");
        for (const ChildSpec& s : c.children)
            AddChildren(parent, {s});
        EXPECT_EQ(Names(*parent, 1), c.paint);
        EXPECT_EQ(Names(*parent, 2), c.tab);
    }
}

TEST_F(ControlTest, OrdersFollowEveryChangeThatMovesThem)
{
    const RCPtr<ProbeControl> parent = Make(nullptr, u"parent");
    AddChildren(parent, {{u"a", true, false, false, 1, 1}, {u"b", true, false, false, 2, 2}});
    EXPECT_EQ(Names(*parent, 1), (std::vector<std::string>{"a", "b"}));

    // A new child.
    AddChildren(parent, {{u"c", true, false, false, 0, 0}});
    EXPECT_EQ(Names(*parent, 1), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(Names(*parent, 2), (std::vector<std::string>{"c", "a", "b"}));

    // Clipping turned off moves a child behind the clipped ones.
    parent->FindChild(W("c"))->SetClipToParent(false);
    EXPECT_EQ(Names(*parent, 1), (std::vector<std::string>{"a", "b", "c"}));

    // Marking a child not focusable turns its TabStop negative.
    parent->FindChild(W("b"))->SetNotFocusable(true);
    EXPECT_EQ(parent->FindChild(W("b"))->GetLayout()->TabStop, -2);
    EXPECT_EQ(Names(*parent, 2), (std::vector<std::string>{"b", "c", "a"}));
    parent->FindChild(W("b"))->SetNotFocusable(false);
    EXPECT_EQ(Names(*parent, 2), (std::vector<std::string>{"c", "a", "b"}));

    // A removed child leaves every order.
    parent->FindChild(W("a"))->SetParent(nullptr);
    EXPECT_EQ(Names(*parent, 0), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(Names(*parent, 1), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(Names(*parent, 2), (std::vector<std::string>{"c", "b"}));
}

TEST_F(ControlTest, IndexOfFindsEveryChildWhateverWasAskedBefore)
{
    const RCPtr<ProbeControl> parent = Make(nullptr, u"parent");
    std::vector<RCPtr<ProbeControl>> kids;
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"})
        kids.push_back(Make(parent, name));
    const auto expectPlaces = [&](const std::vector<std::string>& names) {
        for (const RCPtr<ProbeControl>& kid : kids) {
            const auto at = std::find(names.begin(), names.end(), U8(kid->GetName()));
            const int32_t expected = at == names.end() ? -1 : static_cast<int32_t>(at - names.begin());
            EXPECT_EQ(parent->GetChildren().IndexOf(kid.Get(), 0), expected) << U8(kid->GetName());
        }
    };
    // In turn, backwards, and after the list changed under the last answer.
    expectPlaces({"a", "b", "c", "d", "e"});
    for (size_t i = kids.size(); i-- > 0;)
        EXPECT_EQ(parent->GetChildren().IndexOf(kids[i].Get(), 0), static_cast<int32_t>(i));
    EXPECT_EQ(parent->GetChildren().IndexOf(kids[3].Get(), 0), 3);
    kids[2]->SetParent(nullptr);
    EXPECT_EQ(parent->GetChildren().IndexOf(kids[3].Get(), 0), 2);
    kids[4]->SetParent(nullptr);
    EXPECT_EQ(parent->GetChildren().IndexOf(kids[4].Get(), 0), -1);
    kids[2]->SetParent(parent);
    expectPlaces({"a", "b", "d", "c"});
    EXPECT_EQ(parent->GetChildren().IndexOf(nullptr, 0), -1);
}

TEST_F(ControlTest, GetAtOutOfRangeThrowsTheFrameworksRuntimeErrors)
{
    const RCPtr<ProbeControl> parent = Make(nullptr, u"parent");
    Make(parent, u"only");
    const QL::LControl::ChildControlList& constList = parent->GetChildren();
    struct Case
    {
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {[&] { parent->GetChildren().GetAt(1, 0); },
         "Runtime Error : QL::LControl::ChildControlList::GetAt : ControlBase\\Control : Line 3276"},
        {[&] { parent->GetChildren().GetAt(0, 3); },
         "Runtime Error : QL::LControl::ChildControlList::GetAt : ControlBase\\Control : Line 3296"},
        {[&] { constList.GetAt(1, 1); },
         "Runtime Error : QL::LControl::ChildControlList::GetAt : ControlBase\\Control : Line 3304"},
        {[&] { constList.GetAt(0, -1); },
         "Runtime Error : QL::LControl::ChildControlList::GetAt : ControlBase\\Control : Line 3324"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

TEST_F(ControlTest, NameClashLeavesTheControlWithoutParentAndReportsTheFailure)
{
    const RCPtr<ProbeControl> parent = Make(nullptr, u"parent");
    const RCPtr<ProbeControl> first = Make(parent, u"twin");
    // Joining through the constructor: the second twin stays outside.
    const RCPtr<ProbeControl> second = Make(parent, u"twin");
    EXPECT_FALSE(second->GetParent());
    EXPECT_EQ(parent->GetChildren().GetCount(), 1u);
    EXPECT_EQ(parent->GetInternalRefCount(), 1);

    // Joining later: the caller learns it failed.
    EXPECT_EQ(second->SetParent(parent), E_FAIL);
    EXPECT_FALSE(second->GetParent());

    // AddChild does not apply a descriptor to a control it could not add.
    const QL::ConstRCPtr<QL::LControlDescriptor> descriptor(
        new QL::LControlDescriptor(W("Test.Probe"), W("twin"), nullptr));
    second->log.clear();
    EXPECT_EQ(parent->AddChild(second, descriptor), E_FAIL);
    EXPECT_TRUE(second->log.empty());
    EXPECT_EQ(parent->AddChild(nullptr, descriptor), E_FAIL);
    EXPECT_EQ(parent->AddChild(first, nullptr), E_FAIL);

    // A different name joins; the old parent gives it up.
    const RCPtr<ProbeControl> other = Make(nullptr, u"other");
    const RCPtr<ProbeControl> mover = Make(other, u"mover");
    parent->log.clear();
    other->log.clear();
    EXPECT_EQ(mover->SetParent(parent), S_OK);
    EXPECT_EQ(mover->GetParent().Get(), parent.Get());
    EXPECT_EQ(other->GetChildren().GetCount(), 0u);
    EXPECT_EQ(other->GetInternalRefCount(), 0);
    EXPECT_EQ(parent->GetInternalRefCount(), 2);
    EXPECT_EQ(mover->SetParent(parent), S_FALSE);
    // Leaving "other" told "other", not "parent".
    EXPECT_TRUE(parent->log.empty());
    EXPECT_EQ(other->log, (std::vector<std::string>{"OnChildRemoved:mover@0"}));
}

TEST_F(ControlTest, UnclippedDescendantsAreCountedInEveryAncestorAndUncountedWhenTheyLeave)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    const RCPtr<ProbeControl> middle = Make(top, u"middle");
    const RCPtr<ProbeControl> leaf = Make(middle, u"leaf");
    const auto counts = [&] {
        return std::vector<int32_t>{top->GetUnclippedDescendantCount(), middle->GetUnclippedDescendantCount(),
                                    leaf->GetUnclippedDescendantCount()};
    };
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0, 0}));
    leaf->SetClipToParent(false);
    EXPECT_EQ(counts(), (std::vector<int32_t>{1, 1, 0}));
    leaf->SetClipToParent(true);
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0, 0}));

    // A subtree with an unclipped member carries its count when it moves.
    leaf->SetClipToParent(false);
    middle->SetParent(nullptr);
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 1, 0}));
    middle->SetParent(top);
    EXPECT_EQ(counts(), (std::vector<int32_t>{1, 1, 0}));

    // Detach makes the control clipped before it leaves.
    leaf->Detach();
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_TRUE(leaf->GetClipToParent());
}

TEST_F(ControlTest, FindChildLooksAtDirectChildrenAndFindDescendantSearchesBreadthFirstFromTheLast)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    const RCPtr<ProbeControl> a = Make(top, u"a");
    const RCPtr<ProbeControl> b = Make(top, u"b");
    const RCPtr<ProbeControl> deepX = Make(a, u"x");
    const RCPtr<ProbeControl> laterX = Make(b, u"x");
    const RCPtr<ProbeControl> deeper = Make(deepX, u"target");
    const RCPtr<ProbeControl> shallow = Make(b, u"target");

    EXPECT_FALSE(top->FindChild(W("x")));
    EXPECT_EQ(top->FindChild(W("b")).Get(), b.Get());
    // The later sibling's subtree is searched first on each level.
    EXPECT_EQ(top->FindDescendant(W("x")).Get(), laterX.Get());
    // A shallower match wins over a deeper one, whatever the branch.
    EXPECT_EQ(top->FindDescendant(W("target")).Get(), shallow.Get());
    EXPECT_EQ(a->FindDescendant(W("target")).Get(), deeper.Get());
    EXPECT_FALSE(top->FindDescendant(W("top")));
    EXPECT_EQ(top->GetChildIndex(b.Get(), 0), 1);
    EXPECT_EQ(top->GetChildIndex(deepX.Get(), 0), -1);
}

TEST_F(ControlTest, QueuedRemovalsDetachAtTheNextIdleWithOneIdleRequest)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    ASSERT_EQ(window->SetRootControl(top), S_OK);
    Place(top, 0, 0, 100, 100);
    const RCPtr<ProbeControl> a = Make(top, u"a");
    const RCPtr<ProbeControl> b = Make(top, u"b");
    const RCPtr<ProbeControl> stranger = Make(nullptr, u"stranger");
    Place(a, 0, 0, 10, 10);
    Place(b, 10, 0, 10, 10);

    EXPECT_EQ(top->QueueChildRemoval(stranger), E_INVALIDARG);
    EXPECT_EQ(top->QueueChildRemoval(a), S_OK);
    EXPECT_EQ(top->QueueChildRemoval(b), S_OK);
    EXPECT_EQ(top->GetIdleRequestCount(), 1);
    // Hidden at once, still children until the idle pass.
    EXPECT_FALSE(a->IsVisible(false));
    EXPECT_EQ(top->GetChildren().GetCount(), 2u);

    window->DistributeNotification(QL::LNotification::Create(QL::nid::kIdle));
    EXPECT_EQ(top->GetChildren().GetCount(), 0u);
    EXPECT_FALSE(a->GetParent());
    EXPECT_FALSE(b->GetParent());
    EXPECT_EQ(top->GetIdleRequestCount(), 0);
    EXPECT_EQ(window->GetRegistrationCount(), 0);
}

TEST_F(ControlTest, PendingRemovalsRunBeforeANewChildJoins)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    const RCPtr<ProbeControl> old = Make(top, u"same");
    Place(old, 0, 0, 5, 5);
    top->QueueChildRemoval(old);
    // The replacement of the same name is accepted: the queued one left first.
    const RCPtr<ProbeControl> replacement = Make(top, u"same");
    EXPECT_EQ(replacement->GetParent().Get(), top.Get());
    EXPECT_FALSE(old->GetParent());
    EXPECT_EQ(top->GetPendingRemovalCount(), 0u);
}

// --- Release of a tree ---------------------------------------------------------------

TEST_F(ControlTest, AWholeTreeIsFreedWhenItsLastOutsideHolderLetsGoAndNotBefore)
{
    const int32_t before = ProbeControl::LiveCount();
    {
        RCPtr<ProbeControl> top = Make(nullptr, u"top");
        RCPtr<ProbeControl> child = Make(top, u"child");
        RCPtr<ProbeControl> grandchild = Make(child, u"grandchild");
        Make(child, u"sibling");
        // Links that point back: a listener on a child, a menu item updater,
        // and the child listening to its parent.
        const RCPtr<qlharness::NotificationRecorder> recorder = qlharness::NotificationRecorder::Create();
        recorder->ListenToControl(child);
        grandchild->GetMenuItemUpdater();
        ASSERT_TRUE(child->RegisterForNotification(top, u"NID_TREE_TEST"));
        EXPECT_EQ(ProbeControl::LiveCount(), before + 4);

        // Holders of inner controls keep the tree alive.
        child = nullptr;
        grandchild = nullptr;
        EXPECT_EQ(ProbeControl::LiveCount(), before + 4);
        EXPECT_EQ(top->GetChildren().GetCount(), 1u);

        top = nullptr;
        EXPECT_EQ(ProbeControl::LiveCount(), before);
        EXPECT_EQ(recorder->GetRegistrationCount(), 0);
    }
    EXPECT_EQ(ProbeControl::LiveCount(), before);
}

TEST_F(ControlTest, AnInnerControlHeldOutsideOutlivesItsTreeWithoutAParent)
{
    const int32_t before = ProbeControl::LiveCount();
    RCPtr<ProbeControl> top = Make(nullptr, u"top");
    RCPtr<ProbeControl> grandchild = Make(Make(top, u"child"), u"grandchild");
    top = nullptr;
    EXPECT_EQ(ProbeControl::LiveCount(), before + 1);
    EXPECT_FALSE(grandchild->GetParent());
    EXPECT_EQ(grandchild->GetInternalRefCount(), 0);
    grandchild = nullptr;
    EXPECT_EQ(ProbeControl::LiveCount(), before);
}

TEST_F(ControlTest, AnAttachedTreeIsFreedWithItsWindowAndItsIdleRegistration)
{
    const int32_t before = ProbeControl::LiveCount();
    {
        qlharness::FakeWindowServices localServices;
        RCPtr<QL::LRootWindow> localWindow = QL::LRootWindow::Create(&localServices);
        RCPtr<ProbeControl> top = Make(nullptr, u"top");
        RCPtr<ProbeControl> child = Make(top, u"child");
        localWindow->SetRootControl(top);
        EXPECT_EQ(child->StartIdleNotifications(), S_OK);
        EXPECT_EQ(localWindow->GetRegistrationCount(), 1);
        top = nullptr;
        child = nullptr;
        // The window holds the tree.
        EXPECT_EQ(ProbeControl::LiveCount(), before + 2);
        localWindow = nullptr;
        EXPECT_EQ(ProbeControl::LiveCount(), before);
    }
}

TEST_F(ControlTest, ARootControlReplacedInItsWindowIsDetachedAndFreed)
{
    const int32_t before = ProbeControl::LiveCount();
    RCPtr<ProbeControl> old = Make(nullptr, u"old");
    RCPtr<ProbeControl> child = Make(old, u"child");
    Place(old, 0, 0, 100, 100);
    Place(child, 0, 0, 50, 50);
    window->SetRootControl(old);
    // Controls of the old tree wait for idle passes (a timed scroll, a tool
    // tip, a queued removal).
    EXPECT_EQ(old->StartIdleNotifications(), S_OK);
    EXPECT_EQ(child->StartIdleNotifications(), S_OK);
    window->SetRootControl(Make(nullptr, u"next"));

    EXPECT_FALSE(old->GetRootWindow());
    EXPECT_FALSE(old->IsVisible(false)) << "a detached control is hidden";
    EXPECT_EQ(old->GetIdleRequestCount(), 0) << "detaching closes the control's own requests";
    EXPECT_EQ(window->GetRegistrationCount(), 0) << "the old tree still hears the window's idle passes";
    old->log.clear();
    child->log.clear();
    window->DistributeNotification(QL::LNotification::Create(QL::NID_IDLE));
    EXPECT_TRUE(old->log.empty());
    EXPECT_TRUE(child->log.empty());
    old = nullptr;
    child = nullptr;
    EXPECT_EQ(ProbeControl::LiveCount(), before + 1) << "only the new root control is left";
}

} // namespace
} // namespace control_test

namespace control_test {
namespace {

TEST_F(ControlTest, AMenuItemUpdaterHeldElsewhereDoesNotKeepItsControlAlive)
{
    const int32_t before = ProbeControl::LiveCount();
    QL::RCPtr<ProbeControl> c = Make(nullptr, u"c");
    const QL::RCPtr<QL::LMenuItemUpdater> updater = c->GetMenuItemUpdater();
    EXPECT_EQ(c->GetMenuItemUpdater().Get(), updater.Get());  // made once
    EXPECT_EQ(updater->GetControl().Get(), c.Get());
    c = nullptr;
    EXPECT_EQ(ProbeControl::LiveCount(), before);
    EXPECT_FALSE(updater->GetControl());
}

TEST_F(ControlTest, ATopLevelControlMovedUnderAParentLeavesItsWindow)
{
    const QL::RCPtr<ProbeControl> top = Make(nullptr, u"top");
    const QL::RCPtr<ProbeControl> host = Make(nullptr, u"host");
    // The window's queue holds the window too; only the control's link is counted here.
    const int32_t own = window->GetInternalRefCount();
    EXPECT_EQ(top->SetRootWindow(window), S_OK);
    EXPECT_EQ(window->GetInternalRefCount(), own + 1);
    EXPECT_EQ(top->SetParent(host), S_OK);
    EXPECT_FALSE(top->GetRootWindow());
    EXPECT_EQ(window->GetInternalRefCount(), own);
    EXPECT_EQ(top->GetTopLevelControl().Get(), host.Get());
    EXPECT_EQ(top->SetRootWindow(window), E_FAIL);
}

} // namespace
} // namespace control_test
