#pragma once
// One control as a skin describes it (or the root of a top-level skin): its
// type and name, its place in the tree, its skin, layout and creation
// parameters.
//
// A descriptor holds its parent, so a control holding any descriptor keeps
// the ancestors it reads from alive. Parents hold their children as well;
// whoever owns a tree breaks those links with ReleaseTree when it is done, or
// the tree is never freed.
#include <ql/LayoutDescriptor.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/RefCountedObject.h>
#include <ql/SkinDescriptor.h>
#include <ql/StringT.h>
#include <ql/StringTable.h>

namespace QL {

class LControl;
class LControlDescriptor;

// Makes a control of one type: the new, initialised control in `out`, which
// is returned. `parent` is null for a top-level control.
using ControlCreateFunction = RCPtr<LControl>& (*)(RCPtr<LControl>& out, const ConstRCPtr<LControl>& parent,
                                                   const ConstRCPtr<LControlDescriptor>& descriptor);

class LControlDescriptor : public virtual LRefCountedObject
{
public:
    LControlDescriptor(const WString& controlClass, const WString& name, const ConstRCPtr<LControlDescriptor>& parent);
    // Same class, name, parent, skin, layout, creation parameters and create
    // function; a new children list holding the same children.
    LControlDescriptor(const LControlDescriptor& other);
    LControlDescriptor& operator=(const LControlDescriptor&) = delete;
    ~LControlDescriptor() override;

    void SetSkin(const ConstRCPtr<LSkinDescriptor>& skin) { Skin = skin; }
    void SetLayout(const ConstRCPtr<LLayoutDescriptor>& layout) { Layout = layout; }
    void SetCreateParams(const ConstRCPtr<LStringTable>& params) { CreateParams = params; }
    // Appended at the end.
    void AddChild(const ConstRCPtr<LControlDescriptor>& child) { Children.AddItem(child); }
    // Ascending LayoutOrder; children of equal order keep their order.
    void SortChildrenByLayoutOrder();

    // Empties the children lists of the whole tree below `root`, deepest
    // first, so that the parent and child links no longer hold each other.
    // Descriptors still held elsewhere survive with their ancestors.
    static void ReleaseTree(const ConstRCPtr<LControlDescriptor>& root);

    WString Class;  // the control type; "Application" for the root of a skin
    WString Name;
    ConstRCPtr<LControlDescriptor> Parent;  // null for the root of a skin
    RCPtrArray<LControlDescriptor, 1, 0> Children;
    ConstRCPtr<LSkinDescriptor> Skin;
    ConstRCPtr<LLayoutDescriptor> Layout;  // null only for the root of a skin
    ConstRCPtr<LStringTable> CreateParams;
    mutable ControlCreateFunction CreateFunction = nullptr;  // cached on first creation
};

} // namespace QL
