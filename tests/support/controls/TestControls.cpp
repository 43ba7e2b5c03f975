#include "TestControls.h"

#include <ql/StringT.h>

#include <cstdio>
#include <string>

namespace qlharness {

QL::RCPtr<SolidLook> SolidLook::Create(uint32_t argb, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return QL::RCPtr<SolidLook>(new SolidLook(argb, left, top, right, bottom));
}

SolidLook::SolidLook(uint32_t argb, int32_t left, int32_t top, int32_t right, int32_t bottom)
    : QL::LLook(nullptr, false), m_argb(argb), m_left(left), m_top(top), m_right(right), m_bottom(bottom)
{
}

QL::RectL SolidLook::GetClientRect() const
{
    const QL::PointL size = GetSize();
    return QL::RectL{m_left, m_top, size.x - m_left - m_right, size.y - m_top - m_bottom};
}

uint32_t SolidLook::GetColorAtPoint(const QL::PointL& p) const
{
    const QL::PointL size = GetSize();
    const auto inside = [&p](const QL::RectL& r) {
        return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    };
    if (!inside(QL::RectL{0, 0, size.x, size.y}) || inside(m_hole))
        return QL::kTransparentWhite;
    return m_argb;
}

void PlaceWithRules(QL::LControl& control, double x, double y, double width, double height)
{
    if (const QL::RCPtr<QL::LLayoutDescriptor>& layout = control.GetLayout()) {
        for (QL::LPositionRules* p : {&layout->XPosition, &layout->YPosition}) {
            p->PlacementAnchor = 0;
            p->PositionToControl = QL::RefClient;
            p->PositionControlName = QL::WString();
            p->PositionRel = 0;
        }
        layout->XPosition.PositionAbs = x;
        layout->YPosition.PositionAbs = y;
        layout->XSize = QL::LSizeRules{QL::RefSelf, QL::WString(), 0, width};
        layout->YSize = QL::LSizeRules{QL::RefSelf, QL::WString(), 0, height};
    }
    control.SetRect(QL::PointD{x, y}, QL::PointD{width, height});
}

int32_t& ProbeControl::Live()
{
    static int32_t live = 0;
    return live;
}

int32_t ProbeControl::LiveCount()
{
    return Live();
}

ProbeControl::~ProbeControl() = default;

QL::RCPtr<ProbeControl> ProbeControl::Make(const QL::RCPtr<QL::LControl>& parent, const char16_t* name)
{
    QL::RCPtr<ProbeControl> control(new ProbeControl(parent, QL::WString(name)));
    control->Initialize();
    control->SetSkinned(true);
    control->log.clear();
    return control;
}

QLRESULT ProbeControl::ApplyDescriptor(const QL::ConstRCPtr<QL::LControlDescriptor>& descriptor)
{
    log.push_back("ApplyDescriptor");
    return QL::LControl::ApplyDescriptor(descriptor);
}

QLRESULT ProbeControl::CreateChildren(const QL::ConstRCPtr<QL::LControlDescriptor>& descriptor)
{
    log.push_back("CreateChildren");
    return QL::LControl::CreateChildren(descriptor);
}

QLRESULT ProbeControl::Initialize()
{
    log.push_back("Initialize");
    return QL::LControl::Initialize();
}

QLRESULT ProbeControl::OnDescriptorApplied()
{
    log.push_back("OnDescriptorApplied");
    return QL::LControl::OnDescriptorApplied();
}

void ProbeControl::OnValueChanged()
{
    log.push_back("OnValueChanged");
}

void ProbeControl::OnChildRemoved(const QL::RCPtr<QL::LControl>& child, int32_t index)
{
    log.push_back("OnChildRemoved:" + QL::ToUTF8String(child->GetName()) + "@" + std::to_string(index));
}

QLRESULT ProbeControl::OnWindowResized(int32_t width, int32_t height)
{
    log.push_back("OnWindowResized:" + std::to_string(width) + "x" + std::to_string(height));
    return QL::LControl::OnWindowResized(width, height);
}

QLRESULT ProbeControl::UpdateLayout()
{
    log.push_back("UpdateLayout");
    return followsLayoutRules ? QL::LControl::UpdateLayout() : S_FALSE;
}

void ProbeControl::OnConditionsChanged(const QL::RCPtr<QL::LConditionsParam>& param)
{
    log.push_back("OnConditionsChanged:" + std::to_string(param->CurrentConditions));
}

QLRESULT ProbeControl::SetFocus(bool first)
{
    log.push_back(std::string("SetFocus:") + (first ? "first" : "last"));
    m_hasFocus = true;
    return S_OK;
}

QLRESULT ProbeControl::ProcessTabKey(const QL::RCPtr<QL::LKeyParam>& key)
{
    char code[16];
    std::snprintf(code, sizeof code, "%X", key ? key->Code : 0u);
    log.push_back(std::string("ProcessTabKey:") + code);
    return QL::LControl::ProcessTabKey(key);
}

void ProbeControl::OnIdle()
{
    log.push_back("OnIdle");
}

} // namespace qlharness
