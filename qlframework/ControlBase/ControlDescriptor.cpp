#include <ql/ControlDescriptor.h>

#include <algorithm>
#include <vector>

namespace QL {

LControlDescriptor::LControlDescriptor(const WString& controlClass, const WString& name,
                                       const ConstRCPtr<LControlDescriptor>& parent)
    : Class(controlClass), Name(name), Parent(parent)
{
}

LControlDescriptor::LControlDescriptor(const LControlDescriptor& other)
    : LRefCountedObject(other), Class(other.Class), Name(other.Name), Parent(other.Parent), Skin(other.Skin),
      Layout(other.Layout), CreateParams(other.CreateParams), CreateFunction(other.CreateFunction)
{
    for (uint32_t i = 0; i < other.Children.GetCount(); ++i)
        Children.AddItem(ConstRCPtr<LControlDescriptor>(other.Children[i]));
}

LControlDescriptor::~LControlDescriptor() = default;

void LControlDescriptor::SortChildrenByLayoutOrder()
{
    std::vector<ConstRCPtr<LControlDescriptor>> sorted;
    sorted.reserve(Children.GetCount());
    for (uint32_t i = 0; i < Children.GetCount(); ++i)
        sorted.emplace_back(Children[i]);
    auto order = [](const ConstRCPtr<LControlDescriptor>& d) { return d && d->Layout ? d->Layout->LayoutOrder : 0; };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto& a, const auto& b) { return order(a) < order(b); });
    for (uint32_t i = 0; i < sorted.size(); ++i)
        Children[i] = RCPtr<LControlDescriptor>(sorted[i]);
}

void LControlDescriptor::ReleaseTree(const ConstRCPtr<LControlDescriptor>& root)
{
    if (!root)
        return;
    // Every descriptor of the tree, parents before their children, each held
    // here while the links are cut. Releasing them in reverse order then frees
    // children before parents, one at a time: no chain of destructors as deep
    // as the tree, and no recursion either.
    std::vector<ConstRCPtr<LControlDescriptor>> all{root};
    for (size_t i = 0; i < all.size(); ++i) {
        const LControlDescriptor* node = all[i].Get();
        for (uint32_t c = 0; c < node->Children.GetCount(); ++c)
            if (node->Children[c])
                all.emplace_back(node->Children[c]);
    }
    for (auto& node : all)
        node.GetRaw()->Children.RemoveAll();
    while (!all.empty())
        all.pop_back();
}

} // namespace QL
