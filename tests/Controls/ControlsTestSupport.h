#pragma once
// The framework's own control types in the test application's factory, and
// a skin of small solid looks for them: a button look list of 14 colours,
// a label look with a text box, and the tool tip.
#include "ControlTestFixture.h"

#include <ql/FrameworkApp.h>

#include <string>

namespace controls_test {

using control_test::U8;
using control_test::W;
using QL::RCPtr;

// The colour of look `index` of the button look list "button": a hue for
// each base state, lighter with hover, darker when pressed.
constexpr uint32_t ButtonLookColor(int32_t index)
{
    constexpr uint32_t kColors[14] = {
        0xFF4060A0u, 0xFF5080D0u, 0xFF203060u,  // normal, hover, pressed
        0xFF40A060u, 0xFF60C080u, 0xFF206030u,  // focused
        0xFF909090u,                            // disabled
        0xFFA06040u, 0xFFD08050u, 0xFF603020u,  // checked
        0xFFA0A040u, 0xFFD0D060u, 0xFF606020u,  // checked, focused
        0xFFB0A0A0u,                            // checked, disabled
    };
    return index >= 0 && index < 14 ? kColors[index] : 0;
}

// Knob film strips: "knob" (four frames, a gap, a focus and a disabled
// look, whose pictures are of these colours, the focus one half
// transparent), "frames64" and "frames50".
constexpr uint32_t kKnobFocusColor = 0x80FF0000u, kKnobDisabledColor = 0xFFFFFF00u;
// A skin document with the shared looks and one skin "Main" of `controls`.
std::string ControlsSkin(const std::string& controls);

// Registers the framework's control types with the application's factory
// (before the fixture classes of the same name, so they win) and loads the
// skin of `controls`; the load's result.
QLRESULT LoadControlsSkin(qlharness::TestApplication& app, const std::string& controls,
                          const qlharness::StringTables& tables = {});

class ControlsTest : public control_test::ControlTest
{
protected:
    ~ControlsTest() override;

    // Loads the skin (registering the framework's control types first, so
    // they win over the fixture classes of the same name), creates the skin
    // control "top" into the window and places it at 0, 0 in w x h.
    RCPtr<QL::LControl> Build(const std::string& controls, const qlharness::StringTables& tables = {}, double w = 400,
                              double h = 300);
    // A descendant of top by name, as T.
    template <class T = QL::LControl>
    RCPtr<T> Find(const char* name) const
    {
        const RCPtr<QL::LControl> c = top ? top->FindDescendant(W(name)) : RCPtr<QL::LControl>();
        return RCPtr<T>(dynamic_cast<T*>(c.Get()));
    }

    qlharness::InputDriver input{window, services, app};
    RCPtr<QL::LControl> top;
};

} // namespace controls_test
