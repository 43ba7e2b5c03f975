#include <ql/ControlDescriptor.h>
#include <ql/LayoutDescriptor.h>

#include "TextHelpers.h"

#include <gtest/gtest.h>

using namespace QL;
using qltest::U8;
using qltest::W;

namespace {

RCPtr<LControl>& FakeCreate(RCPtr<LControl>& out, const ConstRCPtr<LControl>&, const ConstRCPtr<LControlDescriptor>&)
{
    return out;
}

TEST(LayoutDescriptor, DefaultsAreThoseOfASubControlWithoutAttributes)
{
    const LLayoutDescriptor layout;
    EXPECT_TRUE(layout.ClipToParent);
    EXPECT_EQ(layout.ZOrder, 0);
    EXPECT_EQ(layout.TabStop, 0);
    EXPECT_TRUE(layout.IsVisible);
    EXPECT_TRUE(layout.IsEnabled);
    for (const LPositionRules* p : {&layout.XPosition, &layout.YPosition}) {
        EXPECT_FALSE(p->IsDocked);
        EXPECT_EQ(p->PositionToControl, RefClient);
        EXPECT_EQ(p->PositionAbs, 0.0);
        EXPECT_EQ(p->PositionRel, 0.0f);
        EXPECT_EQ(p->PlacementAnchor, 0.0f);
    }
    EXPECT_EQ(layout.XSize.SizeToControl, RefSelf);
    EXPECT_EQ(layout.YSize.SizeToControl, RefSelf);
    EXPECT_EQ(layout.XSize.SizeAbs, 16.0);
    EXPECT_EQ(layout.YSize.SizeAbs, 40.0);
    for (const LSizeLimit* l : {&layout.XMinSize, &layout.YMinSize, &layout.XMaxSize, &layout.YMaxSize})
        EXPECT_FALSE(l->Bound);
    EXPECT_EQ(layout.TextOverflowXType, OverflowClip);
    EXPECT_EQ(layout.TextOverflowYType, OverflowClip);
    EXPECT_EQ(layout.LayoutOrder, 0);
}

TEST(LayoutDescriptor, GetAxisPlacementGivesEachAxisAndRefusesOthers)
{
    LLayoutDescriptor layout;
    layout.XPosition.PositionAbs = 5;
    layout.XPosition.IsDocked = true;
    layout.YPosition.PositionControlName = W("buttonOk");
    layout.YSize.SizeAbs = 7;
    LPositionRules position;
    LSizeRules size;
    ASSERT_EQ(layout.GetAxisPlacement(0, position, size), S_OK);
    EXPECT_EQ(position, layout.XPosition);
    EXPECT_EQ(size, layout.XSize);
    ASSERT_EQ(layout.GetAxisPlacement(1, position, size), S_OK);
    EXPECT_EQ(U8(position.PositionControlName), "buttonOk");
    EXPECT_EQ(size.SizeAbs, 7.0);
    position.PositionAbs = -1;
    EXPECT_EQ(layout.GetAxisPlacement(2, position, size), E_INVALIDARG);
    EXPECT_EQ(layout.GetAxisPlacement(-1, position, size), E_INVALIDARG);
    EXPECT_EQ(position.PositionAbs, -1.0);
}

TEST(LayoutDescriptor, CloneCopiesEveryFieldAndStaysSeparate)
{
    LLayoutDescriptor source;
    source.ClipToParent = false;
    source.ZOrder = 3;
    source.TabStop = 4;
    source.IsVisible = false;
    source.IsEnabled = false;
    source.XPosition = {0.5f, RefPositionNamed, W("left"), 0.25f, 12, true};
    source.YSize = {RefSizeNamed, W("other"), 0.75f, 33};
    source.XMaxSize = {true, W("Children"), 0.1f, 9};
    source.TextDecoration = W("Underline");
    source.TextOverflowXType = OverflowWrap;
    source.TextOverflowYType = OverflowExpand;
    source.LayoutOrder = 8;

    RCPtr<LLayoutDescriptor> clone = source.Clone();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.Get(), &source);
    EXPECT_TRUE(clone->FieldsEqual(source));
    clone->XPosition.PositionControlName = W("changed");
    clone->LayoutOrder = 1;
    EXPECT_EQ(U8(source.XPosition.PositionControlName), "left");
    EXPECT_EQ(source.LayoutOrder, 8);
    EXPECT_FALSE(clone->FieldsEqual(source));
}

// Counts the descriptors alive, so that a tree that keeps itself alive shows.
class CountedDescriptor : public LControlDescriptor
{
public:
    CountedDescriptor(const char* name, const ConstRCPtr<LControlDescriptor>& parent)
        : LControlDescriptor(W("Class"), W(name), parent)
    {
        ++alive;
    }
    ~CountedDescriptor() override { --alive; }
    static inline int alive = 0;
};

RCPtr<LControlDescriptor> AddChild(const RCPtr<LControlDescriptor>& parent, const char* name)
{
    RCPtr<LControlDescriptor> child(new CountedDescriptor(name, parent));
    parent->AddChild(child);
    return child;
}

TEST(ControlDescriptor, CopyHasANewChildrenListWithTheSameChildren)
{
    RCPtr<LControlDescriptor> root(new CountedDescriptor("root", nullptr));
    RCPtr<LControlDescriptor> source = AddChild(root, "source");
    AddChild(source, "a");
    AddChild(source, "b");
    source->SetLayout(ConstRCPtr<LLayoutDescriptor>(new LLayoutDescriptor()));
    source->CreateFunction = &FakeCreate;

    RCPtr<LControlDescriptor> copy(new LControlDescriptor(*source));
    EXPECT_EQ(copy->Class, source->Class);
    EXPECT_EQ(copy->Name, source->Name);
    EXPECT_EQ(copy->Parent.Get(), root.Get());
    EXPECT_EQ(copy->Layout.Get(), source->Layout.Get());
    EXPECT_EQ(copy->CreateFunction, source->CreateFunction);
    ASSERT_EQ(copy->Children.GetCount(), 2u);
    EXPECT_EQ(copy->Children[0].Get(), source->Children[0].Get());
    EXPECT_EQ(copy->Children[1].Get(), source->Children[1].Get());

    copy->AddChild(ConstRCPtr<LControlDescriptor>(new LControlDescriptor(W("C"), W("extra"), copy)));
    EXPECT_EQ(copy->Children.GetCount(), 3u);
    EXPECT_EQ(source->Children.GetCount(), 2u);
    LControlDescriptor::ReleaseTree(copy);
    LControlDescriptor::ReleaseTree(root);
}

TEST(ControlDescriptor, SortByLayoutOrderKeepsEqualOrdersInPlace)
{
    RCPtr<LControlDescriptor> root(new LControlDescriptor(W("P"), W("p"), nullptr));
    const std::pair<const char*, int32_t> children[] = {{"c3", 3}, {"c1a", 1}, {"c2", 2}, {"c1b", 1}};
    for (const auto& [name, order] : children) {
        RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
        layout->LayoutOrder = order;
        RCPtr<LControlDescriptor> child = AddChild(root, name);
        child->SetLayout(layout);
    }
    root->SortChildrenByLayoutOrder();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < root->Children.GetCount(); ++i)
        names.push_back(U8(root->Children[i]->Name));
    EXPECT_EQ(names, (std::vector<std::string>{"c1a", "c1b", "c2", "c3"}));
    LControlDescriptor::ReleaseTree(root);
}

TEST(ControlDescriptor, ReleaseTreeFreesTheTreeButNotWhatOthersHold)
{
    CountedDescriptor::alive = 0;
    ConstRCPtr<LControlDescriptor> held;
    {
        RCPtr<LControlDescriptor> root(new CountedDescriptor("root", nullptr));
        RCPtr<LControlDescriptor> a = AddChild(root, "a");
        RCPtr<LControlDescriptor> b = AddChild(a, "b");
        AddChild(b, "c");
        AddChild(root, "d");
        held = b;
        LControlDescriptor::ReleaseTree(root);
    }
    // b is held, and keeps a and the root it reads from; c and d are gone.
    EXPECT_EQ(CountedDescriptor::alive, 3);
    EXPECT_EQ(U8(held->Parent->Parent->Name), "root");
    held = nullptr;
    EXPECT_EQ(CountedDescriptor::alive, 0);
}

TEST(ControlDescriptor, ReleaseTreeCopesWithAVeryDeepTree)
{
    CountedDescriptor::alive = 0;
    {
        RCPtr<LControlDescriptor> root(new CountedDescriptor("root", nullptr));
        RCPtr<LControlDescriptor> node = root;
        for (int i = 0; i < 200000; ++i)
            node = AddChild(node, "n");
        node = nullptr;
        LControlDescriptor::ReleaseTree(root);
    }
    EXPECT_EQ(CountedDescriptor::alive, 0);
}

} // namespace
