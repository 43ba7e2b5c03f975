// The control factory's creation side: registered create functions and the
// controls made from descriptors.
#include <ql/Control.h>
#include <ql/ControlFactory.h>
#include <ql/Exception.h>
#include <ql/RootWindow.h>

namespace QL {

QLRESULT LControlFactory::RegisterControlCreateFunction(const WString& typeName, ControlCreateFunction function)
{
    m_createFunctions.emplace(typeName, function);
    return S_OK;
}

QLRESULT LControlFactory::GetControlCreateFunction(const WString& typeName, ControlCreateFunction& function) const
{
    const auto found = m_createFunctions.find(typeName);
    if (found == m_createFunctions.end() || found->second == nullptr)
        ThrowException(ExceptionKind::Runtime, "", "QL::LControlFactory::GetControlCreateFunction",
                       "ControlBase\\ControlFactory", 51);
    function = found->second;
    return S_OK;
}

namespace {

ControlCreateFunction CachedCreateFunction(const LControlFactory& factory, const LControlDescriptor& descriptor)
{
    if (descriptor.CreateFunction == nullptr) {
        ControlCreateFunction function = nullptr;
        factory.GetControlCreateFunction(descriptor.Class, function);
        descriptor.CreateFunction = function;
    }
    return descriptor.CreateFunction;
}

} // namespace

RCPtr<LControl> LControlFactory::CreateControlFromDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor,
                                                             const ConstRCPtr<LControl>& parent) const
{
    if (!descriptor)
        return nullptr;
    const ControlCreateFunction function = CachedCreateFunction(*this, *descriptor);
    RCPtr<LControl> control;
    return function(control, parent, descriptor);
}

RCPtr<LControl> LControlFactory::CreateControlByName(const WString& name, const RCPtr<LRootWindow>& rootWindow) const
{
    const ConstRCPtr<LControlDescriptor> descriptor = FindControlDescriptor(name);
    if (!descriptor)
        return nullptr;
    // A top-level control is always created visible, whatever its skin says.
    if (descriptor->Layout && !descriptor->Layout->IsVisible) {
        RCPtr<LLayoutDescriptor> layout = descriptor->Layout->Clone();
        layout->IsVisible = true;
        const_cast<LControlDescriptor*>(descriptor.Get())->SetLayout(layout);
    }
    const ControlCreateFunction function = CachedCreateFunction(*this, *descriptor);
    RCPtr<LControl> control;
    function(control, nullptr, descriptor);
    if (control)
        control->SetRootWindow(rootWindow);
    return control;
}

QLRESULT LControlFactory::ApplySkinToControl(const RCPtr<LControl>& control) const
{
    if (!control)
        return E_FAIL;
    const ConstRCPtr<LControlDescriptor> descriptor = FindControlDescriptor(control->GetName());
    if (!descriptor)
        return E_FAIL;
    return control->ApplyDescriptor(descriptor);
}

} // namespace QL
