#pragma once
// Hand-made skin pieces for painting tests: solid colorizers, fill parts,
// looks with docked parts and text, and a paint of a whole tree by the root
// window's passes.
#include "ControlHarness.h"
#include "TextHelpers.h"

#include <ql/Control.h>
#include <ql/Look.h>
#include <ql/RenderContextInfo.h>
#include <ql/RootWindow.h>
#include <ql/VisualPart.h>

#include <initializer_list>
#include <vector>

namespace painting_test {

using QL::ConstRCPtr;
using QL::RCPtr;

inline ConstRCPtr<QL::LColorizer> Solid(uint32_t argb)
{
    return ConstRCPtr<QL::LColorizer>(new QL::LColorizer(QL::WString(u"c"), QL::LColorizer::SolidFill,
                                                         QL::Color::FromARGB(argb), QL::Color(), 0, 0, 0, 0));
}

inline ConstRCPtr<QL::LVisualPartDescriptor> FillPart(uint32_t argb, int32_t w = 1, int32_t h = 1,
                                                      int32_t resize = QL::LVisualPartDescriptor::ResizeStretch)
{
    return ConstRCPtr<QL::LVisualPartDescriptor>(new QL::LVisualPartDescriptor(
        QL::WString(u"fill"), w, h, resize, Solid(argb), 1.0f, QL::WString(), QL::RectL{}));
}

inline ConstRCPtr<QL::LDockedPart> Client(const ConstRCPtr<QL::LVisualPartDescriptor>& part, int32_t left = 0,
                                          int32_t top = 0, int32_t right = 0, int32_t bottom = 0)
{
    return ConstRCPtr<QL::LDockedPart>(new QL::LDockedPart(part, QL::LDockedPart::AllOffsetsGiven, left, top, right,
                                                           bottom, false, 0, false, 0));
}

// A docked part: mask bits 1 left, 2 top, 4 right, 8 bottom; width or
// height 0 means "not given".
inline ConstRCPtr<QL::LDockedPart> Docked(const ConstRCPtr<QL::LVisualPartDescriptor>& part, int32_t mask,
                                          int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width = 0,
                                          int32_t height = 0)
{
    return ConstRCPtr<QL::LDockedPart>(
        new QL::LDockedPart(part, mask, left, top, right, bottom, width > 0, width, height > 0, height));
}

inline RCPtr<QL::LLookDescriptor> LookOf(const ConstRCPtr<QL::LDockedPart>& client,
                                         std::initializer_list<ConstRCPtr<QL::LDockedPart>> nonClient = {})
{
    RCPtr<QL::LLookDescriptor> look(new QL::LLookDescriptor(QL::WString(u"look")));
    look->SetClientPart(client);
    for (const auto& p : nonClient)
        look->AddNonClientPart(p);
    return look;
}

// A look filling the whole control with one colour.
inline RCPtr<QL::LLook> SolidLook(uint32_t argb, int32_t inset = 0)
{
    return QL::LLook::Create(LookOf(Client(FillPart(argb), inset, inset, -inset, -inset)), false);
}

// The effective opacity of a recorded fill, and its colour's alpha as the
// control base multiplied it in.
inline std::vector<qlharness::DrawOp> OpsOf(const std::vector<qlharness::DrawOp>& ops, qlharness::DrawOp::Kind kind,
                                            uint32_t rgb = 0xFFFFFFFFu)
{
    std::vector<qlharness::DrawOp> out;
    for (const auto& op : ops)
        if (op.kind == kind && (rgb == 0xFFFFFFFFu || (op.argb & 0xFFFFFFu) == rgb))
            out.push_back(op);
    return out;
}

// Paints the tree with the root window's own two passes (pass 0 from the
// top, then every collected unclipped control in pass 1, translated to its
// parent's content origin), from a window of the renderer's own.
inline void PaintTree(const RCPtr<QL::LRenderer>& renderer, const RCPtr<QL::LControl>& top,
                      const QL::RectRegion& invalid)
{
    const RCPtr<QL::LRootWindow> painter = QL::LRootWindow::Create(renderer, nullptr);
    painter->PaintTree(top, invalid, 0);
    painter->UnregisterAllClients();
}

inline QL::RectRegion RegionOf(std::initializer_list<QL::RectL> rects)
{
    QL::RectRegion region;
    for (const QL::RectL& r : rects)
        region.AddRect(r.x, r.y, r.x + r.width, r.y + r.height);
    return region;
}

} // namespace painting_test
