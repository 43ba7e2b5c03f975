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

// The colour of look `index` of the button look list "button".
constexpr uint32_t ButtonLookColor(int32_t index)
{
    return 0xFF000000u | (static_cast<uint32_t>(index) * 0x120Bu + 0x100000u) * 0x10101u % 0xFFFFFFu;
}

// A skin document with the shared looks and one skin "Main" of `controls`.
std::string ControlsSkin(const std::string& controls);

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
